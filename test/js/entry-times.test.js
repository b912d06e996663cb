'use strict';
// Entry times at a change of offset, through the whole extraction: an archive made here by Python's zipfile,
// extracted by extract with u's password in a child process whose zone is Europe/Berlin, on one thread and on
// eight. A time that the clocks repeat is its first occurrence whatever the entries before it, on every thread.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
require('./addon'); // names the module under test in ADDON_MODULE, which the child inherits

const root = path.join(__dirname, '..', '..');
const onWindows = process.platform === 'win32';

// Each kind of entry time, as Berlin's clocks read it, and the instant that it names. 02:30 on 2021-10-31 came
// twice, first in summer time (00:30Z), then an hour later; 02:30 on 2021-03-28 never came, and is read as
// 03:30 in summer time, as mktime reads it. The times on either side of the changes sit within two days of
// them, where the conversion looks closer.
const kinds = [
  { kind: 'summer', local: [2021, 10, 30, 12, 0, 0], utc: Date.UTC(2021, 9, 30, 10, 0, 0) },
  { kind: 'repeated', local: [2021, 10, 31, 2, 30, 0], utc: Date.UTC(2021, 9, 31, 0, 30, 0) },
  { kind: 'winter', local: [2021, 11, 1, 12, 0, 0], utc: Date.UTC(2021, 10, 1, 11, 0, 0) },
  { kind: 'repeated', local: [2021, 10, 31, 2, 30, 0], utc: Date.UTC(2021, 9, 31, 0, 30, 0) },
  { kind: 'skipped', local: [2021, 3, 28, 2, 30, 0], utc: Date.UTC(2021, 2, 28, 1, 30, 0) },
];
const entries = Array.from({ length: 40 }, (_, n) => ({ name: `${String(n).padStart(2, '0')}-${kinds[n % 5].kind}`,
  ...kinds[n % 5] }));

// The wall clock of an instant in Berlin, by the host's own time-zone data, to check the table's instants.
const berlinClock = (instant) => new Intl.DateTimeFormat('sv-SE', { timeZone: 'Europe/Berlin', dateStyle: 'short',
  timeStyle: 'medium' }).format(new Date(instant));
const clockOf = ([y, mo, d, h, mi, s]) => `${y}-${String(mo).padStart(2, '0')}-${String(d).padStart(2, '0')} ` +
  [h, mi, s].map((n) => String(n).padStart(2, '0')).join(':');

test('an entry time at a change of offset names one instant, the earlier of a repeated time, on 1 and 8 threads',
  { skip: onWindows && 'Windows converts an entry time with the offset in force when the file is written ' +
    '(LocalFileTimeToFileTime), not by the zone\'s rules at its date: the instants would be those of the day ' +
    'the test runs' }, () => {
    for (const { kind, local, utc } of kinds) {
      if (kind !== 'skipped') assert.strictEqual(berlinClock(utc), clockOf(local), kind);
    }
    assert.strictEqual(berlinClock(Date.UTC(2021, 9, 31, 0, 30) + 3600000), '2021-10-31 02:30:00');
    assert.strictEqual(berlinClock(Date.UTC(2021, 2, 28, 1, 30)), '2021-03-28 03:30:00');

    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-entry-times-'));
    try {
      const archive = path.join(folder, 'times.zip');
      execFileSync('python3', [path.join(root, 'test', 'fixtures', 'zip-recipe.py'), archive, JSON.stringify({
        entries: entries.map(({ name, local }) => ({ name, text: name, method: 'deflated', date: local })) })]);
      for (const threads of [1, 8]) {
        const destination = path.join(folder, `out-${threads}`);
        fs.mkdirSync(destination);
        const child = spawnSync(process.execPath, ['-e', `
          const fs = require('fs');
          const path = require('path');
          const [promises, archive, destination, threads] = process.argv.slice(1);
          require(promises).extract(archive, destination, { password: 'unused', threads: Number(threads) })
            .then(() => {
              const times = Object.fromEntries(fs.readdirSync(destination)
                .map((name) => [name, fs.statSync(path.join(destination, name)).mtimeMs]));
              process.stdout.write(JSON.stringify(times));
            });`, path.join(root, 'lib', 'promises'), archive, destination, String(threads)],
        { encoding: 'utf8', env: { ...process.env, TZ: 'Europe/Berlin' }, timeout: 60000 });
        assert.strictEqual(child.status, 0, child.stderr);
        const times = JSON.parse(child.stdout);
        assert.deepStrictEqual(times, Object.fromEntries(entries.map(({ name, utc }) => [name, utc])),
          `${threads} thread(s)`);
      }
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
