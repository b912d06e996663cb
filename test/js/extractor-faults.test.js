'use strict';
// The extractor under faults: a full file system, a read-only destination, archives cut short and central
// directories with a changed byte. Each extraction runs in a child process with a timeout and must end in true
// or a TypeError, write nothing outside its destination, and leave an existing file either as it was or
// replaced whole.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const { fixtures, facts, content } = require('./archive-fixtures');
const { mountTmpfs } = require('./tmpfs');
const existing = Buffer.from('existing content, to be kept or replaced whole\n');

// [relative name, full path, directory entry] of every non-folder under dir. Paths stay bytes, since a changed
// name need not be UTF-8.
function filesUnder(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true, encoding: 'buffer' }).flatMap((item) => {
    const full = Buffer.concat([Buffer.from(dir), Buffer.from(path.sep), item.name]);
    const relative = prefix + item.name.toString('latin1');
    if (item.isDirectory()) return filesUnder(full, relative + '/');
    return [[relative, full, item]];
  });
}
// A changed name may put an entry's data under another name, so any file may hold any entry's bytes.
const knownContents = new Set(filesUnder(content).map(([, full]) => fs.readFileSync(full).toString('base64')));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-faults-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
let caseCount = 0;

// A case folder holding only dest, with an existing top.txt that the archives also hold.
function makeCase(folder = path.join(scratch, 'case-' + caseCount++)) {
  fs.mkdirSync(path.join(folder, 'dest'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'dest', 'top.txt'), existing);
  return folder;
}

function extractInChild(jobs) {
  const jobFile = path.join(scratch, `jobs-${caseCount++}.json`);
  fs.writeFileSync(jobFile, JSON.stringify(jobs.map(({ archive, folder, password }) =>
    [archive, path.join(folder, 'dest'), password])));
  const child = spawnSync(process.execPath, [path.join(__dirname, 'extractor-faults-run.js'), jobFile],
    { encoding: 'utf8', timeout: 300000, maxBuffer: 1 << 24 });
  assert.strictEqual(child.error, undefined, `child: ${child.error}`);
  assert.strictEqual(child.signal, null, `child ended by ${child.signal}: ${child.stderr}`);
  assert.strictEqual(child.status, 0, child.stderr);
  const outcomes = child.stdout.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
  assert.strictEqual(outcomes.length, jobs.length);
  return outcomes;
}

// Checks one finished case and returns the names of the files written under dest.
function checkCase(folder, outcome, label) {
  assert.ok(outcome === 'true' || outcome === 'TypeError', `${label}: ended in ${outcome}`);
  assert.deepStrictEqual(fs.readdirSync(folder), ['dest'], `${label}: written outside the destination`);
  const files = filesUnder(path.join(folder, 'dest'));
  for (const [name, full, item] of files) {
    assert.ok(item.isFile(), `${label}: ${name} is not a regular file`);
    assert.doesNotMatch(path.basename(name), /^\.extracting-/, `${label}: temporary file ${name} left behind`);
    const bytes = fs.readFileSync(full);
    const whole = knownContents.has(bytes.toString('base64')) || (name === 'top.txt' && bytes.equals(existing));
    assert.ok(whole, `${label}: ${name} holds ${bytes.length} bytes that no entry has`);
  }
  assert.ok(files.some(([name]) => name === 'top.txt'), `${label}: the existing top.txt is lost`);
  return files.map(([name]) => name);
}

function tally(outcomes) {
  return outcomes.reduce((counts, outcome) => ({ ...counts, [outcome]: (counts[outcome] || 0) + 1 }), {});
}

// Runs each variant of the archive bytes in one child and checks every case; the variant equal to the whole
// archive must write exactly its file entries, which shows that the checks see a real extraction.
function runVariants(t, archiveName, password, entries, variants) {
  const whole = fs.readFileSync(path.join(fixtures, archiveName));
  const jobs = variants(whole).map(([label, bytes]) => {
    const archive = path.join(scratch, `variant-${caseCount++}.zip`);
    fs.writeFileSync(archive, bytes);
    return { label, archive, folder: makeCase(), password, intact: bytes.equals(whole) };
  });
  const outcomes = extractInChild(jobs);
  jobs.forEach((job, i) => {
    const written = checkCase(job.folder, outcomes[i], job.label);
    if (job.intact) {
      assert.strictEqual(outcomes[i], 'true', job.label);
      assert.deepStrictEqual(written.sort(), [...entries].sort(), job.label);
      for (const name of entries) {
        assert.ok(fs.readFileSync(path.join(job.folder, 'dest', name)).equals(fs.readFileSync(path.join(content, name))),
          `${job.label}: ${name}`);
      }
    }
  });
  const kept = jobs.filter((job) => fs.readFileSync(path.join(job.folder, 'dest', 'top.txt')).equals(existing)).length;
  t.diagnostic(`${jobs.length} archives: ${JSON.stringify(tally(outcomes))}; the existing top.txt kept in ${kept}, ` +
    `replaced whole in ${jobs.length - kept}`);
  return outcomes;
}

test('an archive cut at every 64th of its length', (t) => {
  const entries = ['top.txt', 'nested/a/b/deep.txt', 'nested/mixed.bin', 'empty.txt'];
  runVariants(t, 'infozip-deflated.zip', facts.passwords.nonAscii, entries, (whole) =>
    Array.from({ length: 65 }, (_, k) => [`cut at ${k}/64`, whole.subarray(0, Math.floor((whole.length * k) / 64))]));
});

test('every byte of the central directory changed in turn', (t) => {
  runVariants(t, 'small.zip', '', ['top.txt', 'nested/a/b/deep.txt'], (whole) => {
    const { directory: start, end } = facts.layouts['small.zip'];
    assert.ok(start > 0 && start < end, 'central directory found');
    const variants = [['intact', whole]];
    for (let at = start; at < whole.length; at++) {
      const bytes = Buffer.from(whole);
      bytes[at] ^= 0xff;
      variants.push([`byte ${at} of ${whole.length} inverted`, bytes]);
    }
    return variants;
  });
});

test('a destination on a full file system', (t) => {
  const folder = path.join(scratch, 'full');
  const unmount = mountTmpfs(folder, '16k');
  if (!unmount) return t.skip('needs root and a tmpfs mount');
  try {
    makeCase(folder);
    const [outcome] = extractInChild([{ archive: path.join(fixtures, 'infozip-deflated.zip'), folder,
      password: facts.passwords.nonAscii }]);
    const written = checkCase(folder, outcome, 'full file system');
    assert.ok(!written.includes('nested/mixed.bin'), 'the 40000-byte entry cannot fit in 16 KiB');
    const top = fs.readFileSync(path.join(folder, 'dest', 'top.txt')).equals(existing) ? 'kept' : 'replaced';
    t.diagnostic(`outcome ${outcome}; files: ${written.join(', ')}; the existing top.txt ${top}`);
  } finally {
    unmount();
  }
});

test('a read-only destination', (t) => {
  const folder = path.join(scratch, 'read-only');
  // Root writes through permission bits, so it gets a file system mounted read-only instead.
  const unmount = mountTmpfs(folder, '1m');
  makeCase(folder);
  const dest = path.join(folder, 'dest');
  if (unmount) {
    spawnSync('mount', ['-o', 'remount,ro', folder]);
  } else {
    fs.chmodSync(path.join(dest, 'top.txt'), 0o444);
    fs.chmodSync(dest, 0o555);
  }
  try {
    try {
      fs.writeFileSync(path.join(dest, 'probe'), '');
      fs.rmSync(path.join(dest, 'probe'));
      return t.skip('the destination cannot be made read-only here');
    } catch {
      // read-only, as wanted
    }
    const [outcome] = extractInChild([{ archive: path.join(fixtures, 'infozip-deflated.zip'), folder,
      password: facts.passwords.nonAscii }]);
    assert.deepStrictEqual(checkCase(folder, outcome, 'read-only destination'), ['top.txt']);
    assert.ok(fs.readFileSync(path.join(dest, 'top.txt')).equals(existing), 'the existing file is unchanged');
    t.diagnostic(`outcome ${outcome}`);
  } finally {
    if (unmount) {
      unmount();
    } else {
      fs.chmodSync(dest, 0o755);
      fs.chmodSync(path.join(dest, 'top.txt'), 0o644);
    }
  }
});

// With no free inode, no temporary file can be made anywhere: an existing file must then be passed over, never
// opened and written in place, and a link at an output path must not lead the entry to the file it names.
test('a destination without a free inode keeps its files and what its links point at', (t) => {
  const folder = path.join(scratch, 'no-inode');
  const unmount = mountTmpfs(folder, '1m', ',nr_inodes=64');
  if (!unmount) return t.skip('needs root and a tmpfs mount');
  try {
    makeCase(folder);
    fs.writeFileSync(path.join(folder, 'outside.txt'), existing);
    fs.symlinkSync('../outside.txt', path.join(folder, 'dest', 'empty.txt'));
    for (let i = 0; ; i++) {
      try {
        fs.writeFileSync(path.join(folder, `fill-${i}`), '');
      } catch (error) {
        assert.strictEqual(error.code, 'ENOSPC');
        break;
      }
    }
    const jobs = [facts.passwords.nonAscii, 'wrong password'].map((password) =>
      ({ archive: path.join(fixtures, 'infozip-deflated.zip'), folder, password }));
    t.diagnostic(`outcomes: ${extractInChild(jobs).join(', ')}`);
    assert.ok(fs.readFileSync(path.join(folder, 'dest', 'top.txt')).equals(existing), 'top.txt was changed');
    assert.ok(fs.readFileSync(path.join(folder, 'outside.txt')).equals(existing), 'written through the link');
    assert.ok(fs.lstatSync(path.join(folder, 'dest', 'empty.txt')).isSymbolicLink());
    assert.deepStrictEqual(fs.readdirSync(path.join(folder, 'dest')).sort(), ['empty.txt', 'top.txt']);
  } finally {
    unmount();
  }
});
