'use strict';
// Names and paths as Windows users have them: entry names by what the archive says of their encoding, paths
// outside the ANSI code page, paths past MAX_PATH, and a relative destination that a change of the current
// folder during the work does not move. Each on one thread and on eight, which must give the same files.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const addon = require('./addon');
const { extract } = require('../../lib/promises');
const { fixtures, content } = require('./archive-fixtures');
const { scratchFolders } = require('./scratch-folders');
const { treeOf } = require('./file-tree');

const onWindows = process.platform === 'win32';
const skip = !onWindows && 'Windows names and paths only';
const names = path.join(fixtures, 'names');
const base64 = (text) => Buffer.from(text).toString('base64');

const scratch = scratchFolders('addon-names-');

// The outcome and the tree of one extraction on each number of threads, which must agree.
async function onOneAndEight(archive, destinationIn, password = '') {
  const ways = [];
  for (const threads of [1, 8]) {
    const destination = destinationIn(scratch());
    const { written, skipped } = await extract(archive, destination, { password, threads });
    ways.push({ written, skipped, tree: treeOf(destination) });
  }
  assert.deepStrictEqual(ways[1], ways[0], path.basename(archive));
  return ways[0];
}

// The active ANSI code page as the registry gives it, and WHATWG's label of it, where Node.js reads it.
function ansiCodePage() {
  const query = spawnSync('reg', ['query', 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage', '/v', 'ACP'],
    { encoding: 'utf8' });
  const number = /ACP\s+REG_SZ\s+(\d+)/.exec(query.stdout || '');
  const labels = { 1252: 'windows-1252', 932: 'shift_jis', 936: 'gbk', 950: 'big5', 65001: 'utf-8' };
  return number && labels[number[1]];
}

const utf8Tree = {
  'Grüße.txt': base64('grüße'), 日本語: 'folder', '日本語/файл.txt': base64('файл'),
};

test('names with the UTF-8 flag, from Python\'s zipfile and from 7-Zip, are written as their characters',
  { skip }, async () => {
    for (const archive of ['python-utf8.zip', '7zip-utf8.zip']) {
      const { written, skipped, tree } = await onOneAndEight(path.join(names, archive), (dir) => dir);
      assert.deepStrictEqual(tree, utf8Tree, archive);
      assert.deepStrictEqual([written, skipped], [archive === '7zip-utf8.zip' ? 3 : 2, []], archive);
    }
  });

test('an Info-ZIP Unicode Path field names the entry where its CRC is that of the stored name', { skip },
  async () => {
    const { tree } = await onOneAndEight(path.join(names, 'unicode-path.zip'), (dir) => dir);
    assert.deepStrictEqual(tree, { 'Grüße.txt': base64('grüße'), 'stale.txt': base64('stale') });
  });

// The name that the narrow calls gave such an entry before: its bytes read in the ANSI code page.
test('a name without the flag is read in the ANSI code page', { skip }, async (t) => {
  const label = ansiCodePage();
  if (!label) {
    t.skip('the registry does not tell the ANSI code page');
    return;
  }
  const expected = new TextDecoder(label).decode(Buffer.from('Grüße.txt'));
  const { tree } = await onOneAndEight(path.join(names, 'unflagged.zip'), (dir) => dir);
  assert.deepStrictEqual(tree, { [expected]: base64('grüße') }, label);
});

test('a flagged name that is not UTF-8 is passed over with a reason of its own', { skip }, async () => {
  const { written, skipped, tree } = await onOneAndEight(path.join(names, 'invalid-utf8.zip'), (dir) => dir);
  assert.deepStrictEqual(tree, { 'good.txt': base64('good') });
  assert.strictEqual(written, 1);
  assert.deepStrictEqual(skipped.map(({ reason }) => reason), ['name not valid in its encoding']);
});

// The \\?\ prefix turns off the reading that dropped them; a step that it would leave empty, "." or ".." names
// no folder below the destination.
test('a step of dots and spaces alone is refused, a trailing dot dropped', { skip }, async () => {
  const { skipped, tree } = await onOneAndEight(path.join(names, 'dots-alone.zip'), (dir) => dir);
  assert.deepStrictEqual(skipped, ['a/.. /x.txt', '.../y.txt', 'b/ /z.txt'].map((name) =>
    ({ name, reason: 'name leaves the destination' })));
  assert.deepStrictEqual(tree, { kept: 'folder', 'kept/w.txt': base64('kept') });
});

test('a destination and an archive path outside the ANSI code page are used as they are', { skip }, () => {
  const folder = path.join(scratch(), '日本語');
  fs.mkdirSync(folder);
  const archive = path.join(folder, 'pack-日本語.zip');
  fs.copyFileSync(path.join(fixtures, 'plain.zip'), archive);
  const destination = path.join(folder, 'out-日本語');
  assert.strictEqual(addon.u(archive, destination, ''), true);
  assert.deepStrictEqual(treeOf(destination), treeOf(content));
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), ['out-日本語', 'pack-日本語.zip']);
});

// Each full path is past 300 characters: MAX_PATH limits none of them.
test('paths past MAX_PATH are written, on eight threads as on one', { skip }, async () => {
  const deep = (dir) => path.join(dir, 'd'.repeat(120), 'e'.repeat(120), 'f'.repeat(40));
  const { written, skipped, tree } = await onOneAndEight(path.join(fixtures, 'long-names.zip'), deep);
  assert.strictEqual(deep(scratch.root).length + 50 > 300, true);
  assert.deepStrictEqual([written, skipped], [12, []]);
  const expected = { l: 'folder' };
  for (let i = 0; i < 12; i++) expected[`l/${'n'.repeat(40)}-${i}.txt`] = base64(`entry ${i}`);
  assert.deepStrictEqual(tree, expected);
});

// The destination is read when the call is made: the work that follows on the pool's threads does not read it
// again against the current folder of its moment.
test('a relative destination stays where it was when the call was made, whatever process.chdir does after',
  { skip }, async () => {
    const [first, second] = [scratch(), scratch()];
    const before = process.cwd();
    process.chdir(first);
    let done;
    try {
      done = extract(path.join(fixtures, 'many-in-sub.zip'), 'rel-out', { password: '', threads: 8 });
      process.chdir(second);
      await done;
    } finally {
      process.chdir(before);
    }
    assert.deepStrictEqual(fs.readdirSync(second), []);
    assert.strictEqual(fs.readdirSync(path.join(first, 'rel-out', 'sub')).length, 3000);
  });
