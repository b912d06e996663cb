'use strict';
// list and read of addon/promises against independent oracles: the files that Info-ZIP and 7-Zip archived
// (their bytes, sizes and zlib's CRC-32 of them) and what extract writes for the same archive.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const addon = require('./addon');
const { extract, list, read } = require('../../lib/promises');
const { fixtures, facts, content } = require('./archive-fixtures');
const { treeOf } = require('./file-tree');
const { spawnSync } = require('child_process');

const archive = (name) => path.join(fixtures, name);
const passwords = facts.passwords;
let callbackAnswer = passwords.builtinAnswer;
addon.i(() => callbackAnswer);

const scratchRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-list-read-'));
test.after(() => fs.rmSync(scratchRoot, { recursive: true, force: true }));
let scratchCount = 0;
const scratch = () => path.join(scratchRoot, String(scratchCount++));

// The archives the tools made from the content folder, with their passwords.
const toolArchives = [
  ['infozip-deflated.zip', passwords.nonAscii],
  ['infozip-stored.zip', passwords.nonAscii],
  ['7zip-deflated.zip', passwords.ascii],
  ['7zip-stored.zip', passwords.ascii],
  ['plain.zip', undefined],
];
// name -> 'folder' or the file's bytes in base64, as the tools found them.
const contentTree = treeOf(content);

test('list gives every entry the tools archived: names, sizes, CRC-32, method, encryption, folders, times',
  async () => {
    for (const [name, password] of toolArchives) {
      const { entries } = await list(archive(name));
      const names = entries.map((entry) => entry.name.replace(/\/$/, ''));
      assert.deepStrictEqual([...names].sort(), Object.keys(contentTree).sort(), name);
      // The central directory's order.
      assert.deepStrictEqual(entries.map((entry) => entry.name),
        facts.layouts[name].records.map((record) => record.name), name);
      const destination = scratch();
      await extract(archive(name), destination, { password: password ?? '' });
      for (const entry of entries) {
        const item = contentTree[entry.name.replace(/\/$/, '')];
        const at = `${name}: ${entry.name}`;
        assert.strictEqual(entry.folder, item === 'folder', at);
        assert.strictEqual(entry.encrypted, password !== undefined && item !== 'folder', at);
        assert.strictEqual(entry.time instanceof Date, true, at);
        if (item === 'folder') continue;
        const bytes = Buffer.from(item, 'base64');
        assert.strictEqual(entry.size, bytes.length, at);
        assert.strictEqual(entry.crc32, zlib.crc32(bytes), at);
        const deflated = !name.includes('stored') && bytes.length > 0;
        assert.strictEqual(entry.method, deflated ? 8 : 0, at);
        // Encryption adds its 12-byte header to the data.
        if (!deflated) assert.strictEqual(entry.compressedSize, bytes.length + (entry.encrypted ? 12 : 0), at);
        // The time that extraction gives the file, and the file's own time within the format's two seconds.
        assert.strictEqual(entry.time.getTime(), fs.statSync(path.join(destination, entry.name)).mtimeMs, at);
        const [y, mo, d, h, mi, s] = facts.contentDates[entry.name];
        assert.ok(Math.abs(entry.time.getTime() - new Date(y, mo - 1, d, h, mi, s).getTime()) <= 2000, at);
      }
    }
  });

test('list: every record, an impossible date as null, no entries, and extraction\'s refusals', async () => {
  const listed = async (name) => (await list(archive(name))).entries.map((entry) => [entry.name, entry.time]);
  assert.deepStrictEqual(await listed('repeated-names.zip'),
    [['same.txt', new Date(1980, 0, 1)], ['other.txt', new Date(1980, 0, 1)], ['same.txt', new Date(1980, 0, 1)]]);
  assert.deepStrictEqual(await listed('invalid-date.zip'), [['zero-date.txt', null], ['bad-time.txt', null]]);
  assert.deepStrictEqual(await listed('empty.zip'), []);
  for (const name of ['not-a-zip.zip', 'missing.zip', 'cut-end-record-12.zip']) {
    await assert.rejects(list(archive(name)), { name: 'TypeError', message: 'Error loading zip file!',
      code: 'ADDON_ARCHIVE_UNREADABLE', archive: archive(name) }, name);
  }
});

test('read gives the bytes of the file the tools archived and that extract writes', async () => {
  for (const [name, password] of toolArchives) {
    const destination = scratch();
    await extract(archive(name), destination, { password: password ?? '' });
    for (const [entry, item] of Object.entries(contentTree)) {
      if (item === 'folder') continue;
      const bytes = await read(archive(name), entry, { password: password ?? '' });
      assert.ok(Buffer.isBuffer(bytes), `${name}: ${entry}`);
      assert.deepStrictEqual(bytes, Buffer.from(item, 'base64'), `${name}: ${entry}`);
      assert.deepStrictEqual(bytes, fs.readFileSync(path.join(destination, entry)), `${name}: ${entry}`);
    }
  }
  // Without a password, e's: the built-in texts and the callback's answer.
  assert.deepStrictEqual(await read(archive('builtin.zip'), 'top.txt'), fs.readFileSync(path.join(content, 'top.txt')));
  // A piped entry (a data descriptor), and a big one decrypted on a second thread.
  assert.deepStrictEqual(await read(archive('infozip-pipe.zip'), '-', { password: passwords.nonAscii }),
    fs.readFileSync(path.join(content, 'top.txt')));
  const big = await read(archive('big-deflated.zip'), 'big.txt', { password: passwords.nonAscii });
  assert.strictEqual(big.length, 10 << 20);
  assert.strictEqual(zlib.crc32(big), facts.layouts['big-alone.zip'].records[0].crc);
  assert.deepStrictEqual(await read(archive('declared-huge.zip'), 'manifest.json'),
    Buffer.from('{"pack":"declared-huge"}'));
});

test('read refuses, each with its code, and names the archive and the entry', async (t) => {
  t.after(() => { callbackAnswer = passwords.builtinAnswer; });
  const longName = 'n'.repeat(300);
  const top = fs.statSync(path.join(content, 'top.txt')).size;
  const nonAscii = { password: passwords.nonAscii };
  // [case, archive, entry, options, code, message, the callback's answer]
  const cases = [
    ['no such entry', 'plain.zip', 'missing.txt', {}, 'ADDON_ENTRY_NOT_FOUND',
      "Error, no internal file 'missing.txt' in zip"],
    ['names are exact', 'plain.zip', 'TOP.TXT', {}, 'ADDON_ENTRY_NOT_FOUND', "Error, no internal file 'TOP.TXT' in zip"],
    ['an archive without entries', 'empty.zip', 'top.txt', {}, 'ADDON_ENTRY_NOT_FOUND',
      "Error, no internal file 'top.txt' in zip"],
    ['a folder entry', 'plain.zip', 'nested/', {}, 'ADDON_ENTRY_IS_FOLDER',
      "Error, the internal file 'nested/' in zip is a folder"],
    ['a name leaving the destination', 'unsafe-names.zip', '../up.txt', {}, 'ADDON_ENTRY_NAME_REFUSED',
      "Error, the internal file '../up.txt' in zip has a name that is not extracted"],
    ['a name too long to be looked up', 'plain.zip', longName, {}, 'ADDON_ENTRY_NAME_REFUSED',
      `Error, the internal file '${longName}' in zip has a name that is not extracted`],
    ['a bomb: an entry declaring 3 GiB', 'declared-huge.zip', 'bomb.bin', {}, 'ADDON_ENTRY_TOO_BIG',
      "Error, the internal file 'bomb.bin' in zip holds 3221226472 bytes, more than 67108864"],
    ['one byte over maxBytes', 'infozip-deflated.zip', 'top.txt', { ...nonAscii, maxBytes: top - 1 },
      'ADDON_ENTRY_TOO_BIG', `Error, the internal file 'top.txt' in zip holds ${top} bytes, more than ${top - 1}`],
    // Refused before the entry is opened: the wrong password is never looked at.
    ['64 MiB over maxBytes, with a wrong password', 'huge-stored.zip', 'huge.bin',
      { password: 'wrong', maxBytes: 1 << 20 }, 'ADDON_ENTRY_TOO_BIG',
      `Error, the internal file 'huge.bin' in zip holds ${64 << 20} bytes, more than ${1 << 20}`],
    ['a password that the check byte refuses', 'builtin.zip', 'top.txt', {}, 'ADDON_WRONG_PASSWORD',
      "Error 4294967191 opening internal file 'top.txt' in zip", passwords.refusedAnswer],
    ['a CRC mismatch', 'crc-mismatch.zip', 'c.txt', {}, 'ADDON_ENTRY_CHECK',
      "Error -105 openinginternal file 'c.txt' in zip"],
    ['a method other than stored and deflated', 'method-bzip2.zip', 'b.txt', {}, 'ADDON_ENTRY_UNREADABLE',
      "Error 4294967193 opening internal file 'b.txt' in zip"],
  ];
  for (const [what, name, entry, options, code, message, answer = passwords.builtinAnswer] of cases) {
    callbackAnswer = answer;
    await assert.rejects(read(archive(name), entry, options),
      (error) => {
        assert.deepStrictEqual({ class: error.constructor.name, message: error.message, ...error },
          { class: 'TypeError', message, code, archive: archive(name), entry }, what);
        return true;
      }, what);
  }
  // maxBytes is the most the entry may declare: exactly its size passes.
  assert.strictEqual((await read(archive('infozip-deflated.zip'), 'top.txt', { ...nonAscii, maxBytes: top })).length,
    top);
  await assert.rejects(read(archive('not-a-zip.zip'), 'top.txt'), { message: 'Error loading zip file!',
    code: 'ADDON_ARCHIVE_UNREADABLE', archive: archive('not-a-zip.zip') });
});

test('wrong arguments reject with "Wrong arguments"', async () => {
  const wrongArguments = { name: 'TypeError', message: 'Wrong arguments', code: 'ADDON_WRONG_ARGUMENTS' };
  const plain = archive('plain.zip');
  const calls = [
    () => list(5),
    () => list(plain, 'options'),
    () => list(plain, { signal: {} }),
    () => read(plain),
    () => read(plain, 5),
    () => read(plain, 'top.txt', { password: 5 }),
    () => read(plain, 'top.txt', { maxBytes: -1 }),
    () => read(plain, 'top.txt', { maxBytes: 1.5 }),
    () => read(plain, 'top.txt', { maxBytes: '1024' }),
    () => read(plain, 'top.txt', { maxBytes: 2 ** 53 }),
    () => read(plain, 'top.txt', { signal: Object.create(AbortSignal.prototype) }),
  ];
  for (const call of calls) await assert.rejects(call(), wrongArguments, call.toString());
});

test('an AbortSignal stops list and read with an AbortError', async () => {
  const abortError = { name: 'AbortError', code: 'ABORT_ERR' };
  const aborted = AbortSignal.abort();
  await assert.rejects(list(archive('plain.zip'), { signal: aborted }), abortError);
  await assert.rejects(read(archive('plain.zip'), 'top.txt', { signal: aborted }), abortError);
  // Aborted while it runs: before the next piece of a 10 MiB entry.
  const controller = new AbortController();
  const reading = read(archive('big-alone.zip'), 'big.txt', { password: passwords.nonAscii, signal: controller.signal });
  controller.abort();
  await assert.rejects(reading, abortError);
  // The signal's reason is the cause.
  const reason = new Error('stop');
  await assert.rejects(list(archive('plain.zip'), { signal: AbortSignal.abort(reason) }), { cause: reason });
});

// In a child, whose prototypes the setters would spoil for the tests that follow.
test('setters a script puts on the prototypes are never run for the listing', () => {
  // Under wine, node.exe fails on a piped standard output: the child reports through a file.
  const reportPath = path.join(scratchRoot, 'listing.json');
  const keys = ['entries', 'name', 'size', 'compressedSize', 'method', 'encrypted', 'time', 'crc32', 'folder', '0',
    '1'];
  const child = spawnSync(process.execPath, ['-e', `
    const [promises, archive, keys, reportPath] = process.argv.slice(1);
    const { list } = require(promises);
    const fs = require('fs');
    for (const key of JSON.parse(keys)) {
      for (const prototype of [Object.prototype, Array.prototype]) {
        Object.defineProperty(prototype, key, { set() { throw new Error('setter of ' + key); }, configurable: true });
      }
    }
    list(archive).then(({ entries }) =>
      fs.writeFileSync(reportPath, JSON.stringify(entries.map((entry) => Object.keys(entry).concat(entry.name)))));`,
  path.join(__dirname, '..', '..', 'lib', 'promises'), archive('small.zip'), JSON.stringify(keys), reportPath],
  { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'], timeout: 60000 });
  assert.strictEqual(child.status, 0, child.stderr);
  const fields = ['name', 'size', 'compressedSize', 'method', 'encrypted', 'time', 'crc32', 'folder'];
  assert.deepStrictEqual(JSON.parse(fs.readFileSync(reportPath, 'utf8')),
    [[...fields, 'top.txt'], [...fields, 'nested/a/b/deep.txt']]);
});
