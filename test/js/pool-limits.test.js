'use strict';
// The pool of threads under the limits of a real machine ends as one thread does: on a full disk, with no free
// inode, with few descriptors left, in a folder whose files inherit a group and an ACL, and after a killed
// extraction. Each extraction runs in a child process (pool-limits-run.js) on a tmpfs of the test's own, into
// the same path, so that messages naming it compare as they stand; the archives are made by Info-ZIP zip.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { isDeepStrictEqual } = require('node:util');
const { spawnSync } = require('node:child_process');
const { canMount, mountTmpfs } = require('./tmpfs');
const { listTree, temporaryFiles } = require('./file-tree');

const MiB = 1024 * 1024;
const runner = path.join(__dirname, 'pool-limits-run.js');
const hasTool = (name) => process.platform === 'linux' && spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;
const skip = (process.platform !== 'linux' && 'Linux only: the limits are tmpfs mounts and ulimit') ||
  (!canMount && 'needs root to mount a tmpfs') || (!hasTool('zip') && 'needs Info-ZIP zip');

const scratch = skip ? null : fs.mkdtempSync(path.join(os.tmpdir(), 'addon-pool-limits-'));
const unmounts = [];
test.after(() => {
  unmounts.forEach((unmount) => unmount());
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});
let jobCount = 0;

// A tmpfs under the scratch folder, unmounted when the tests end.
function mounted(name, size, options) {
  const folder = path.join(scratch, name);
  const unmount = mountTmpfs(folder, size, options);
  assert.ok(unmount, `tmpfs on ${folder} (size=${size}${options || ''}) could not be mounted`);
  unmounts.push(unmount);
  return folder;
}

// An archive of Info-ZIP zip holding, in this order, the files that write(content) makes and returns the
// relative names of; file entries only, stored when `stored`. Returns the archive's path and its content folder.
function zipOf(name, write, { stored = false } = {}) {
  const content = path.join(scratch, `${name}.content`);
  fs.mkdirSync(content);
  const names = write((relative, bytes) => {
    fs.mkdirSync(path.dirname(path.join(content, relative)), { recursive: true });
    fs.writeFileSync(path.join(content, relative), bytes);
    return relative;
  });
  const archive = path.join(scratch, `${name}.zip`);
  const zipped = spawnSync('zip', ['-q', '-X', '-D', ...(stored ? ['-0'] : []), archive, '-@'],
    { cwd: content, input: names.join('\n') + '\n', encoding: 'utf8' });
  assert.strictEqual(zipped.status, 0, `zip ${name}: ${zipped.stderr}`);
  return { archive, content };
}

// Runs one job of pool-limits-run.js; with `limit`, under that many descriptors (ulimit -n).
function runInChild(job, { limit } = {}) {
  const jobFile = path.join(scratch, `job-${jobCount}.json`);
  const outcomeFile = path.join(scratch, `outcome-${jobCount++}.json`);
  fs.writeFileSync(jobFile, JSON.stringify(job));
  const command = [process.execPath, runner, jobFile, outcomeFile];
  const options = { encoding: 'utf8', timeout: 180000, killSignal: 'SIGKILL' };
  const child = limit ? spawnSync('sh', ['-c', `ulimit -n ${limit} && exec "$0" "$@"`, ...command], options)
    : spawnSync(command[0], command.slice(1), options);
  assert.strictEqual(child.error, undefined, `child: ${child.error}`);
  return { child, outcome: () => JSON.parse(fs.readFileSync(outcomeFile, 'utf8')) };
}

function outcomeInChild(job, limits) {
  const { child, outcome } = runInChild(job, limits);
  assert.strictEqual(child.signal, null, `child ended by ${child.signal}: ${child.stderr}`);
  assert.strictEqual(child.status, 0, child.stderr);
  return outcome();
}

// Size and SHA-256 of each file, so that trees of hundreds of MiB compare cheaply.
const digest = (full) => {
  const bytes = fs.readFileSync(full);
  return `${bytes.length} ${crypto.createHash('sha256').update(bytes).digest('hex')}`;
};
const digestTree = (dir, describe = digest) =>
  listTree(dir, (full, item) => (item.isDirectory() ? 'folder' : describe(full)));

// Short forms for the failure messages: the lists themselves are compared whole.
const few = (items) => (items.length <= 6 ? items.join(', ') : `${items.slice(0, 6).join(', ')} … (${items.length})`);
function told(outcome) {
  if (outcome === true) return 'true';
  if (outcome.error) return `${outcome.error} "${outcome.message}" (${outcome.code})`;
  return `{entries ${outcome.entries}, written ${outcome.written}, skipped [${
    few(outcome.skipped.map(({ name, reason }) => `${name}: ${reason}`))}]}`;
}
function treeDifference(expected = {}, actual = {}) {
  const shown = (name) => ` (${name}: ${JSON.stringify(actual[name])} where ${JSON.stringify(expected[name])})`;
  return [
    ['missing', Object.keys(expected).filter((name) => !(name in actual))],
    ['extra', Object.keys(actual).filter((name) => !(name in expected))],
    ['different', Object.keys(expected).filter((name) => name in actual &&
      !isDeepStrictEqual(expected[name], actual[name]))],
  ].filter(([, list]) => list.length)
    .map(([what, list]) => `${what}: ${few(list)}${what === 'different' ? shown(list[0]) : ''}`).join('; ');
}

// What u answers where extract gives `outcome`: true for any report, else the same error.
const asU = (outcome) => (outcome.error ? outcome : true);

// Runs each way of `runs` in turn into folder/dest (made afresh, then `prepare`d) and checks that every way
// ends as the first, one thread: the same outcome and the same tree. With `content`, the folder the archive was
// made from, every file of the first way must hold what the archive holds under its name. Returns the first
// way's result.
function expectSerialEnding(t, { folder, archive, content, runs, limit, holdOpen, prepare, describe }) {
  const destination = path.join(folder, 'dest');
  const results = runs.map(({ label, way = 'extract', threads }) => {
    fs.rmSync(destination, { recursive: true, force: true });
    if (prepare) prepare(destination);
    const outcome = outcomeInChild({ way, threads, archive, destination, holdOpen }, { limit });
    const tree = fs.existsSync(destination) ? digestTree(destination, describe) : null;
    return { label, way, outcome, tree };
  });
  fs.rmSync(destination, { recursive: true, force: true });
  const [serial, ...others] = results;
  const files = (tree) => Object.values(tree || {}).filter((item) => item !== 'folder').length;
  t.diagnostic(`${serial.label}: ${told(serial.outcome)}, ${files(serial.tree)} files`);
  const differing = others.filter(({ way, outcome, tree }) => !isDeepStrictEqual({ outcome, tree },
    { outcome: way === 'u' ? asU(serial.outcome) : serial.outcome, tree: serial.tree }));
  for (const { label, outcome, tree } of others) t.diagnostic(`${label}: ${told(outcome)}, ${files(tree)} files`);
  if (content) {
    const archived = digestTree(content);
    const unlike = Object.keys(serial.tree || {}).filter((name) => serial.tree[name] !== archived[name]);
    assert.deepStrictEqual(unlike, [], `${serial.label} wrote what the archive does not hold`);
  }
  assert.deepStrictEqual(differing.map(({ label, outcome, tree }) =>
    `${label}: ${told(outcome)}, ${files(tree)} files; ${treeDifference(serial.tree ?? undefined, tree ?? undefined) ||
      'same tree'}`), [],
  `the ways that end otherwise than ${serial.label}`);
  return serial;
}

// One thread first, then eight threads `pooled` times, then u (which takes the default pool) where asked.
const ways = (pooled, { u = false } = {}) => [
  { label: 'threads 1', threads: 1 },
  ...Array.from({ length: pooled }, (_, run) => ({ label: `threads 8, run ${run + 1}`, threads: 8 })),
  ...(u ? [{ label: 'u', way: 'u' }] : []),
];

const archives = {
  // 250 MiB of random bytes, stored: the 21st entry finds no room.
  tenMiB: () => zipOf('ten-mib', (add) => Array.from({ length: 25 }, (_, i) =>
    add(`f${String(i + 1).padStart(2, '0')}.bin`, crypto.randomBytes(10 * MiB))), { stored: true }),
  tiny: () => zipOf('tiny', (add) => Array.from({ length: 100 }, (_, i) => {
    const name = `n${String(i).padStart(3, '0')}`;
    return add(name, `${name}\n`);
  })),
  // Each entry in another folder than the one before, so that the pool goes through all 256 at once.
  folders: () => zipOf('folders', (add) => Array.from({ length: 4000 }, (_, i) =>
    add(`d${String(i % 256).padStart(3, '0')}/e${String(i).padStart(4, '0')}.txt`, `entry ${i}\n`))),
};
const made = {};
const archive = (name) => (made[name] ??= archives[name]());

const limitCases = [
  { name: 'a file system that fills up', archive: 'tenMiB', size: '200m', runs: ways(3) },
  { name: 'a file system out of inodes', archive: 'tiny', size: '16m', options: ',nr_inodes=60',
    runs: ways(3, { u: true }) },
  { name: 'a process limited to 128 descriptors', archive: 'folders', size: '64m', limit: 128,
    runs: ways(1, { u: true }) },
  { name: 'a process holding 900 of its 1024 descriptors', archive: 'folders', size: '64m', limit: 1024, holdOpen: 900,
    runs: ways(1, { u: true }) },
];

for (const { name, archive: archiveName, size, options, runs, limit, holdOpen } of limitCases) {
  test(`${name}: eight threads end as one`, { skip }, (t) => {
    const folder = mounted(`fs-${unmounts.length}`, size, options);
    expectSerialEnding(t, { folder, ...archive(archiveName), runs, limit, holdOpen });
  });
}

// A file takes its group from a setgid folder and its ACL (and so its mode) from the folder's default ACL when
// it is made there; a file made elsewhere and moved in keeps what it got where it was made.
test('files in a setgid folder with a default ACL get its group, mode and ACL on eight threads as on one',
  { skip }, (t) => {
    const group = ['nogroup', 'users'].map((g) => spawnSync('getent', ['group', g], { encoding: 'utf8' }).stdout)
      .find(Boolean);
    if (!group) return t.skip('no group nogroup or users to give the folder');
    const gid = Number(group.split(':')[2]);
    const acl = hasTool('setfacl') && hasTool('getfacl');
    if (!acl) t.diagnostic('setfacl/getfacl absent (Debian package acl): group and mode only');
    const folder = mounted('inherit', '16m');
    const { archive: inheriting } = zipOf('inherit', (add) => Array.from({ length: 40 }, (_, i) =>
      add(`shared/f${String(i).padStart(2, '0')}.txt`, `file ${i}\n`)));
    const prepare = (destination) => {
      const shared = path.join(destination, 'shared');
      fs.mkdirSync(shared, { recursive: true });
      fs.chownSync(shared, 0, gid);
      fs.chmodSync(shared, 0o2775);
      if (acl) assert.strictEqual(spawnSync('setfacl', ['-d', '-m', 'u:nobody:rwx', shared]).status, 0, 'setfacl');
    };
    const inherited = (full) => {
      const { gid: fileGid, mode } = fs.statSync(full);
      const entries = acl ? spawnSync('getfacl', ['-c', '-p', full.toString()], { encoding: 'utf8' }).stdout : null;
      return { gid: fileGid, mode: (mode & 0o7777).toString(8), acl: entries };
    };
    // The oracle: what a file that Node.js writes there gets.
    const probe = path.join(folder, 'probe');
    prepare(probe);
    fs.writeFileSync(path.join(probe, 'shared', 'oracle.txt'), '');
    const expected = inherited(path.join(probe, 'shared', 'oracle.txt'));
    fs.rmSync(probe, { recursive: true });
    assert.strictEqual(expected.gid, gid, 'a file made in the setgid folder takes its group');
    t.diagnostic(`a file written there: group ${expected.gid}, mode ${expected.mode}` +
      (acl ? `, ACL ${expected.acl.trim().replace(/\s+/g, ' ')}` : ''));
    const serial = expectSerialEnding(t, { folder, archive: inheriting, runs: ways(3), prepare,
      describe: (full) => ({ data: digest(full), ...inherited(full) }) });
    const attributes = Object.entries(serial.tree).filter(([, item]) => item !== 'folder')
      .map(([name, { gid: fileGid, mode, acl: entries }]) => [name, { gid: fileGid, mode, acl: entries }]);
    assert.strictEqual(attributes.length, 40);
    assert.deepStrictEqual(attributes, attributes.map(([name]) => [name, expected]),
      'one thread gives each file what a file written there gets');
  });

// The kill lands where the child's progress first shows records dealt with, while entries are still being
// written ahead; whatever it left, a whole extraction afterwards leaves exactly the archive's tree.
test('an extraction killed midway leaves nothing behind once another has run', { skip }, (t) => {
  const folder = mounted('killed', '256m');
  const { archive: many, content } = zipOf('killed', (add) => Array.from({ length: 3000 }, (_, i) => [
    add(`k${String(i % 30).padStart(2, '0')}/e${String(i).padStart(4, '0')}.txt`, `entry ${i}\n`.repeat(1 + (i % 50))),
    ...(i % 750 === 749 ? [add(`big/b${i}.bin`, crypto.randomBytes(16 * MiB))] : []),
  ]).flat(), { stored: true });
  const destination = path.join(folder, 'dest');
  const progressFile = path.join(scratch, 'killed-progress.json');
  const { child } = runInChild({ way: 'extract', threads: 8, archive: many, destination, killAfter: 0, progressFile });
  assert.strictEqual(child.signal, 'SIGKILL', `the child was to kill itself midway; it ended with ${child.status}: ` +
    child.stderr);
  const { entriesDone, entriesTotal } = JSON.parse(fs.readFileSync(progressFile, 'utf8'));
  t.diagnostic(`killed at ${entriesDone} of ${entriesTotal} records; left ${temporaryFiles(destination).length} ` +
    'temporary files and folders');
  const outcome = outcomeInChild({ way: 'extract', threads: 8, archive: many, destination });
  assert.deepStrictEqual(outcome, { entries: 3004, written: 3004, skipped: [] }, 'the second extraction');
  assert.deepStrictEqual(temporaryFiles(destination), [], 'temporary files and folders left under the destination');
  const expected = digestTree(content);
  const left = digestTree(destination);
  assert.ok(isDeepStrictEqual(left, expected),
    `the destination is not the archive's tree: ${treeDifference(expected, left)}`);
});
