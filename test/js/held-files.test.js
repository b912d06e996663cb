'use strict';
// Files that another handle holds while an extraction replaces or removes them, as an on-access scanner, the
// search indexer or the application itself holds them on Windows. Each holder is a thread of its own that lets
// go by itself, a fixed time after the extraction has started (or once it has ended): the tests look at the
// outcome, never at a time.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { once } = require('node:events');
const { Worker } = require('node:worker_threads');
const addon = require('./addon');
const { extract } = require('../../lib/promises');
const { fixtures, content } = require('./archive-fixtures');
const { createHash } = require('node:crypto');
const { scratchFolders } = require('./scratch-folders');
const { listTree } = require('./file-tree');

const skip = process.platform !== 'win32' && 'Windows sharing modes only';
// libuv's UV_FS_O_EXLOCK, which Node.js does not name on Windows: sharing mode 0, so that nobody may open,
// rename, replace or remove the file while it is held. A plain open shares everything, as scanners do.
const sharingNothing = fs.constants.O_RDONLY | 0x10000000;
const sharingDelete = fs.constants.O_RDONLY;

// Each item under a folder: "folder", or the SHA-256 of the file's bytes.
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const digests = (dir) => listTree(dir, (full, item) => (item.isDirectory() ? 'folder' : sha256(fs.readFileSync(full))));

const scratch = scratchFolders('addon-held-');

// The holder's thread: it finds its file (the first name under `folder` that `pattern` matches, as a scanner
// finds new files), opens it with `flags`, says so, waits for gate[0], then holds it for `ms` or, without
// them, until gate[1] is set, and lets go. gate[3] ends the search for a file that has not come.
const holderSource = `
  const { workerData: { folder, pattern, flags, ms, gate }, parentPort } = require('node:worker_threads');
  const fs = require('node:fs');
  const path = require('node:path');
  const cells = new Int32Array(gate);
  const matcher = new RegExp(pattern);
  let fd;
  while (fd === undefined && Atomics.load(cells, 3) === 0) {
    const name = fs.readdirSync(folder, { recursive: true }).find((found) => matcher.test(found));
    try {
      if (name !== undefined) fd = fs.openSync(path.join(folder, name), flags);
    } catch {}
    if (fd === undefined) Atomics.wait(cells, 2, 0, 1);
  }
  parentPort.postMessage(fd === undefined ? 'not found' : 'held');
  if (fd !== undefined) {
    Atomics.wait(cells, 0, 0);
    Atomics.wait(cells, 1, 0, ms);
    fs.closeSync(fd);
  }
`;

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// The pattern of one relative path, written with "/".
const exactly = (relative) => `^${escape(path.join(...relative.split('/')))}$`;

// Starts a holder and waits until it holds its file, or until `search` settles first; started() lets its
// time run, done() lets go of a holder without a time; ended is its end.
async function hold(folder, pattern, flags, ms, search = new Promise(() => {})) {
  const gate = new Int32Array(new SharedArrayBuffer(16));
  const set = (cell) => { Atomics.store(gate, cell, 1); Atomics.notify(gate, cell); };
  const worker = new Worker(holderSource, { eval: true, workerData: { folder, pattern, flags, ms, gate: gate.buffer } });
  const ended = once(worker, 'exit');
  search.then(() => set(3), () => set(3));
  const [answer] = await once(worker, 'message');
  if (answer !== 'held') await ended;
  assert.strictEqual(answer, 'held', `no file matching ${pattern} was there to hold`);
  return { started: () => set(0), done: () => set(1), ended };
}

// Each way of extracting, with the report the Promise surface gives (u's true as a report without skips).
const ways = [
  ['u', async (archive, destination) => {
    assert.strictEqual(addon.u(archive, destination, ''), true);
    return { skipped: [] };
  }],
  ...[1, 8].map((threads) => [`extract on ${threads} thread(s)`, (archive, destination, signal) =>
    extract(archive, destination, { password: '', threads, signal })]),
];

const heldName = 'nested/a/b/deep.txt';
const oldBytes = 'the file before the update';

// plain.zip extracted once, and the held file changed since, so that the update has something to replace.
function earlierExtraction() {
  const destination = scratch();
  assert.strictEqual(addon.u(path.join(fixtures, 'plain.zip'), destination, ''), true);
  fs.writeFileSync(path.join(destination, heldName), oldBytes);
  return destination;
}

test('an update over a file held for 300 ms without delete sharing replaces it once the holder lets go',
  { skip }, async () => {
    for (const [way, run] of ways) {
      const destination = earlierExtraction();
      const holder = await hold(destination, exactly(heldName), sharingNothing, 300);
      holder.started();
      const { skipped } = await run(path.join(fixtures, 'plain.zip'), destination);
      await holder.ended;
      assert.deepStrictEqual(skipped, [], way);
      assert.deepStrictEqual(digests(destination), digests(content), way);
    }
  });

test('an update over a file held past the wait passes it over as before and leaves nothing behind', { skip },
  async () => {
    const expected = { ...digests(content), [heldName]: sha256(oldBytes) };
    for (const [way, run] of ways) {
      const destination = earlierExtraction();
      const holder = await hold(destination, exactly(heldName), sharingNothing);
      holder.started();
      let skipped;
      try {
        ({ skipped } = await run(path.join(fixtures, 'plain.zip'), destination));
      } finally {
        holder.done();
        await holder.ended;
      }
      if (way !== 'u') {
        assert.deepStrictEqual(skipped, [{ name: heldName, reason: 'file cannot be moved into place' }], way);
      }
      assert.deepStrictEqual(digests(destination), expected, way);
    }
  });

// The second entry's file is held past the wait, so the new files that follow are still new when a scanner
// takes one of them and the extraction is aborted: on eight threads a file written ahead in a folder the
// extraction made, on one the held entry's temporary file. The scanner lets go 300 ms after the abort; the
// first entry, committed before, stays.
test('an aborted update whose new files a scanner holds leaves nothing behind', { skip }, async () => {
  const archive = path.join(fixtures, 'held-update.zip');
  const cases = [];
  for (const [sharing, flags] of [['sharing delete', sharingDelete], ['sharing nothing', sharingNothing]]) {
    cases.push([`8 threads, a file written ahead, ${sharing}`, 8, exactly('sub/f-5.txt'), flags]);
    cases.push([`1 thread, the temporary file, ${sharing}`, 1, '^\\.~ax.{6}\\.tmp$', flags]);
  }
  for (const [what, threads, pattern, flags] of cases) {
    const destination = scratch();
    fs.writeFileSync(path.join(destination, 'a.txt'), oldBytes);
    const first = await hold(destination, exactly('a.txt'), sharingNothing);
    first.started();
    const controller = new AbortController();
    const done = extract(archive, destination, { password: '', threads, signal: controller.signal });
    const outcome = done.then(() => 'resolved', (error) => error.name);
    let scanner;
    try {
      scanner = await hold(destination, pattern, flags, 300, outcome);
      controller.abort();
      scanner.started();
      assert.strictEqual(await outcome, 'AbortError', what);
    } finally {
      first.done();
      await first.ended;
      if (scanner) await scanner.ended;
    }
    assert.deepStrictEqual(digests(destination), { '0.txt': sha256('written before'), 'a.txt': sha256(oldBytes) },
      what);
  }
});
