'use strict';
// Names in a double-byte ANSI code page: under code page 932 (Japanese) many characters have 0x5C, the byte of
// `\`, as their second byte (表 95 5C, ソ 83 5C, 予 97 5C). Entry names stored without the UTF-8 flag are read in
// the host's ANSI code page, and destinations are given as text, so neither may be split at such a byte.
// Windows only, in a host whose ANSI code page is 932 (scripts/test.sh wine932 makes one under wine).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
require('./addon');
const { extract } = require('../../lib/promises');
const { treeOf } = require('./file-tree');

const archive = path.join(process.env.ADDON_FIXTURES, 'archive', 'codepage', 'cp932-names.zip');

// The system's ANSI code page as Windows keeps it; the Unicode beta setting makes it 65001.
function ansiCodePage() {
  const answer = execFileSync('reg', ['query', 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage', '/v',
    'ACP'], { encoding: 'utf8' });
  const [, codePage] = answer.match(/\bACP\s+REG_SZ\s+(\d+)/) || [];
  if (!codePage) throw new Error(`no ACP value in the answer of reg query: ${answer}`);
  return Number(codePage);
}
const codePage = process.platform === 'win32' ? ansiCodePage() : null;
const skip = codePage === null ? 'names are bytes outside Windows'
  : codePage !== 932 && `the ANSI code page is ${codePage}, not 932`;

// A run for code page 932 must not pass by skipping: the runner names the code page it set up.
const expected = process.env.ADDON_EXPECTED_CODEPAGE;
test('the host has the ANSI code page that the run set up', { skip: !expected && 'no code page set up' }, () => {
  assert.strictEqual(codePage, Number(expected));
});

// Each name and flags of the central directory, read from the archive's bytes.
function storedNames(bytes) {
  const end = bytes.lastIndexOf(Buffer.from('PK\x05\x06', 'latin1'));
  const names = [];
  for (let at = bytes.readUInt32LE(end + 16); at < end; ) {
    const [nameLength, extraLength, commentLength] = [28, 30, 32].map((offset) => bytes.readUInt16LE(at + offset));
    names.push({ flags: bytes.readUInt16LE(at + 8), name: bytes.subarray(at + 46, at + 46 + nameLength) });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return names;
}

const base64 = (text) => Buffer.from(text).toString('base64');
const expectedTree = {
  'plain.txt': base64('ascii name'),
  '表.txt': base64('table'),
  'ソフト': 'folder',
  'ソフト/readme.txt': base64('in a folder of a Japanese name'),
};
const within = (prefix, tree) => Object.fromEntries(Object.entries(tree).map(([name, what]) => [prefix + name, what]));

test('the fixture stores its Japanese names in Shift-JIS, without the UTF-8 flag', () => {
  const records = storedNames(fs.readFileSync(archive));
  assert.deepStrictEqual(records.map(({ flags }) => flags & 0x800), [0, 0, 0]);
  // Node's own decoder, not the fixture maker's encoder, says what the bytes are.
  assert.deepStrictEqual(records.map(({ name }) => new TextDecoder('shift_jis').decode(name)),
    ['plain.txt', '表.txt', 'ソフト/readme.txt']);
  assert.ok(records.slice(1).every(({ name }) => name.includes(0x5c)), 'each Japanese name holds a byte 0x5C');
});

// [row, destination below the sandbox, the sandbox's tree after the extraction]
const cases = [
  ['entries named in the code page', ['dest'], { dest: 'folder', ...within('dest/', expectedTree) }],
  ['a new destination whose name holds a byte 0x5C', ['予定', 'new'],
    { '予定': 'folder', '予定/new': 'folder', ...within('予定/new/', expectedTree) }],
];
// The report or the rejection, and the sandbox's tree, of one extraction.
async function outcomeOf(destination, threads) {
  const sandbox = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-codepage-'));
  try {
    const report = await extract(archive, path.join(sandbox, ...destination), { password: '', threads })
      .catch((error) => ({ error: error.constructor.name, code: error.code, message: error.message }));
    return { threads, report, tree: treeOf(sandbox) };
  } finally {
    fs.rmSync(sandbox, { recursive: true, force: true });
  }
}

for (const [row, destination, tree] of cases) {
  test(`code page 932: ${row}, on one thread and on eight`, { skip }, async () => {
    const ways = [];
    for (const threads of [1, 8]) ways.push(await outcomeOf(destination, threads));
    assert.deepStrictEqual(ways, [1, 8].map((threads) =>
      ({ threads, report: { entries: 3, written: 3, skipped: [] }, tree })));
  });
}
