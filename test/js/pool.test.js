'use strict';
// Entries written ahead on a pool of threads end every extraction as one thread does: the same result or
// rejection, and the same files, bytes and times, for every fixture and every archive of the zip corpus.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
require('./addon');
const { extract } = require('../../lib/promises');
const { listTree } = require('./file-tree');
const { corpus, archivesUnder, passwordOf } = require('./corpus');

const fixtures = path.join(process.env.ADDON_FIXTURES, 'archive');
const fixturePassword = JSON.parse(fs.readFileSync(path.join(fixtures, 'archives.json'), 'utf8')).passwords.nonAscii;

// A file whose entry has an impossible date keeps the time of its writing, which no two runs share.
const treeWithTimes = (dir, runsBegan) => listTree(dir, (full, item) => {
  if (item.isDirectory()) return 'folder';
  const { mtimeMs } = fs.statSync(full);
  return { bytes: fs.readFileSync(full).toString('base64'), time: mtimeMs >= runsBegan ? 'time of writing' : mtimeMs };
});

async function outcomeOf(archive, destination, password, threads) {
  try {
    const { entries, written, skipped } = await extract(archive, destination, { password, threads });
    return { entries, written, skipped };
  } catch (error) {
    return { error: error.constructor.name, message: error.message, code: error.code };
  }
}

// Both ways write to the same path, so that messages naming it compare as they stand. With `over`, each way
// first extracts the archive `over` into the destination, so that the entries replace files already there;
// `prepare` is given the destination's path to put something there first; `destinationName` names it in
// the sandbox, from the sandbox's path.
async function expectSameWays(archive, password, { over, prepare, destinationName = () => 'dest' } = {}) {
  const sandbox = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-pool-'));
  const destination = path.join(sandbox, destinationName(sandbox));
  const runsBegan = Date.now() - 2000;
  try {
    const ways = [];
    for (const threads of [1, 8]) {
      if (over) await outcomeOf(over, destination, password, 1);
      if (prepare) prepare(destination);
      const outcome = await outcomeOf(archive, destination, password, threads);
      const tree = fs.existsSync(destination) ? treeWithTimes(destination, runsBegan) : null;
      ways.push({ outcome, tree });
      fs.rmSync(destination, { recursive: true, force: true });
    }
    assert.deepStrictEqual(ways[1], ways[0], path.basename(archive));
    return ways[0];
  } finally {
    fs.rmSync(sandbox, { recursive: true, force: true });
  }
}

test('every fixture extracts on eight threads as on one', async () => {
  for (const name of fs.readdirSync(fixtures).filter((file) => file.endsWith('.zip')).sort()) {
    await expectSameWays(path.join(fixtures, name), fixturePassword);
  }
});

test('every corpus archive extracts on eight threads as on one', { skip: !fs.existsSync(corpus) && 'no corpus' },
  async () => {
    for (const archive of archivesUnder(corpus).sort()) {
      await expectSameWays(archive, passwordOf(path.relative(corpus, archive).split(path.sep).join('/')));
    }
  });

test('entries over an earlier extraction replace its files on eight threads as on one', async () => {
  for (const name of ['many-in-sub.zip', 'paths-meet.zip', 'failure-midway.zip', 'failure-in-folders.zip']) {
    const archive = path.join(fixtures, name);
    await expectSameWays(archive, fixturePassword, { over: archive });
  }
});

// Windows moves the files written ahead through their handles: paths across MAX_PATH, a read-only file and a
// folder in the way end as the moves by name end them.
test('long paths and files in the way end on eight threads as on one', async () => {
  const name = (i) => `${'n'.repeat(40)}-${i}.txt`;
  await expectSameWays(path.join(fixtures, 'long-names.zip'), fixturePassword, {
    // Full paths of 258 characters for entries 0 to 9, and of 259 from entry 10 on.
    destinationName: (sandbox) => 'd'.repeat(209 - sandbox.length - 1),
    prepare: (destination) => {
      fs.mkdirSync(path.join(destination, 'l', name(4)), { recursive: true });
      fs.writeFileSync(path.join(destination, 'l', name(3)), 'read-only');
      fs.chmodSync(path.join(destination, 'l', name(3)), 0o444);
      fs.writeFileSync(path.join(destination, 'l', name(11)), 'read-only');
      fs.chmodSync(path.join(destination, 'l', name(11)), 0o444);
    },
  });
});

// Near MAX_PATH, where the narrow calls made folders that nothing could be written in, the wide calls write
// every entry, on every number of threads alike.
test('entries whose folders cross MAX_PATH end on eight threads as on one, each written',
  { skip: process.platform !== 'win32' && 'Windows path limit' }, async () => {
    for (const length of [236, 240]) {
      const { outcome, tree } = await expectSameWays(path.join(fixtures, 'deep-near-limit.zip'), fixturePassword, {
        destinationName: (sandbox) => 'd'.repeat(length - sandbox.length - 1),
      });
      assert.deepStrictEqual([outcome.written, outcome.skipped], [16, []], `destination of ${length}`);
      const files = Object.keys(tree).filter((name) => tree[name] !== 'folder');
      assert.strictEqual(files.length, 16, `destination of ${length}`);
    }
  });

// Threads that opened the archive again by its path would read a file renamed over it while the call runs, or
// put at its path after its folder was renamed, and write its data under the first one's names. The renames come
// with the first report, while the big first entry is written, before the threads start. Windows refuses a
// rename over the archive while the call holds it; wine, as Linux, lets its folder be renamed.
test('an archive renamed over during the extraction is read as it was opened', async () => {
  const digests = (dir) => listTree(dir, (full, item) =>
    (item.isDirectory() ? 'folder' : crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex')));
  const older = path.join(fixtures, 'renamed', 'older.zip');
  const newer = path.join(fixtures, 'renamed', 'newer.zip');
  const ways = [
    ['over the archive', process.platform === 'win32' ? 'EPERM' : 'renamed', (folder, archive) => {
      fs.copyFileSync(newer, path.join(folder, 'newer.zip'));
      return () => fs.renameSync(path.join(folder, 'newer.zip'), archive);
    }],
    ['its folder away', 'renamed', (folder, archive) => () => {
      fs.renameSync(folder, `${folder}-moved`);
      fs.mkdirSync(folder);
      fs.copyFileSync(newer, archive);
    }],
  ];
  for (const [what, outcome, prepare] of ways) {
    const sandbox = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-pool-'));
    try {
      const folder = path.join(sandbox, 'in');
      const archive = path.join(folder, 'archive.zip');
      fs.mkdirSync(folder);
      fs.copyFileSync(older, archive);
      const rename = prepare(folder, archive);
      let renamed;
      const onProgress = ({ entriesDone }) => {
        if (renamed !== undefined) return;
        try {
          rename();
          renamed = { entriesDone, outcome: 'renamed' };
        } catch (error) {
          renamed = { entriesDone, outcome: error.code };
        }
      };
      const password = fixturePassword;
      await extract(archive, path.join(sandbox, 'threads'), { password, threads: 8, onProgress });
      await extract(older, path.join(sandbox, 'one'), { password, threads: 1 });
      assert.deepStrictEqual(renamed, { entriesDone: 0, outcome }, what);
      assert.deepStrictEqual(digests(path.join(sandbox, 'threads')), digests(path.join(sandbox, 'one')), what);
    } finally {
      fs.rmSync(sandbox, { recursive: true, force: true });
    }
  }
});
