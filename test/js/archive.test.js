'use strict';
// e and u against archives made by Info-ZIP, 7-Zip and Python (test/fixtures/make-fixtures.js, run on the
// Linux side before both hosts), and against the shared zip corpus.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const addon = require('./addon');
const { extract } = require('../../lib/promises');
const { checkByteFits, entryOutcome } = require('../fixtures/encrypted-entry-outcome');

const root = path.join(__dirname, '..', '..');
const { fixtures, facts, content } = require('./archive-fixtures');
const { listTree, treeOf } = require('./file-tree');
const { scratchFolders } = require('./scratch-folders');
const archive = (name) => path.join(fixtures, name);
const onWindows = process.platform === 'win32';

let callbackCalls = 0;
let callbackAnswer = facts.passwords.builtinAnswer;
const countingCallback = () => {
  callbackCalls += 1;
  return callbackAnswer;
};
addon.i(countingCallback);

const scratch = scratchFolders('addon-archive-');

// The entry's date is the source file's local time at two-second resolution (tools round odd seconds either
// way). Windows converts it with the offset in force now, other hosts with the one at the date, so either
// reading of the same local time is accepted.
function assertDateOfEntry(file, name) {
  const [y, mo, d, h, mi, s] = facts.contentDates[name];
  const local = new Date(y, mo - 1, d, h, mi, s);
  const offsetNow = new Date().getTimezoneOffset() - local.getTimezoneOffset();
  const written = fs.statSync(file).mtime.getTime();
  assert.strictEqual(written % 2000, 0, `${name}: ${new Date(written).toISOString()} is not on two seconds`);
  assert.ok([0, offsetNow * 60000].some((shift) => Math.abs(written - local.getTime() - shift) <= 1000),
    `${name}: modified ${new Date(written).toISOString()}, expected local ${local.toString()}`);
}

function assertExtractedContent(destination) {
  assert.deepStrictEqual(treeOf(destination), treeOf(content));
  for (const name of Object.keys(facts.contentDates)) assertDateOfEntry(path.join(destination, name), name);
}

// The code of each extraction message; a message of none of these kinds has no code here, and fails.
const extractionCodes = [
  [/^Error loading zip file!$/, 'ADDON_ARCHIVE_UNREADABLE'],
  [/^Error -?\d+ openinginternal file /, 'ADDON_ENTRY_CHECK'],
  [/^Error 4294967191 opening internal file /, 'ADDON_WRONG_PASSWORD'],
  [/^Error -?\d+ (reading|opening) internal file /, 'ADDON_ENTRY_UNREADABLE'],
  [/^Error overlapping internal file /, 'ADDON_ENTRY_OVERLAP'],
  [/^Error, couln't get the current entry info$/, 'ADDON_DIRECTORY_UNREADABLE'],
  [/^Error writing internal file /, 'ADDON_WRITE_FAILED'],
  [/^Error, the destination '.*' is a device path$/, 'ADDON_DEVICE_PATH'],
  [/^Error, the destination '.*' is not a folder$/, 'ADDON_DESTINATION_NOT_FOLDER'],
  [/^Error, the destination '.*' cannot be made$/, 'ADDON_DESTINATION_UNMADE'],
  [/^Could not convert arguments to utf8\.$/, 'ADDON_PATH_CONVERSION'],
  [/^Wrong (number of )?arguments$/, (message) => (message === 'Wrong arguments' ? 'ADDON_WRONG_ARGUMENTS'
    : 'ADDON_WRONG_ARGUMENT_COUNT')],
];
const extractionCode = (message) => {
  const [, code] = extractionCodes.find(([pattern]) => pattern.test(message)) ?? [];
  return typeof code === 'function' ? code(message) : code;
};

function assertTypeError(call, message) {
  let result = 'not thrown';
  assert.throws(() => { result = call(); }, (error) => {
    assert.ok(error instanceof TypeError, `${error} is not a TypeError`);
    if (message instanceof RegExp) assert.match(error.message, message);
    else assert.strictEqual(error.message, message);
    assert.strictEqual(error.code, extractionCode(error.message) ?? 'a coded extraction message', error.message);
    return true;
  });
  assert.strictEqual(result, 'not thrown');
}

// Method and encryption flag of every entry in the central directory, as the fixture maker read them.
function entriesOf(name) {
  const { records } = facts.layouts[name];
  assert.ok(records.length > 0, `${name}: no records`);
  return records.map((record) => ({ encrypted: (record.flags & 1) === 1, method: record.method }));
}

const encryptedArchives = [
  ['Info-ZIP deflated', 'infozip-deflated.zip', facts.passwords.nonAscii, 8],
  ['Info-ZIP stored', 'infozip-stored.zip', facts.passwords.nonAscii, 0],
  ['7-Zip deflated', '7zip-deflated.zip', facts.passwords.ascii, 8],
  ['7-Zip stored', '7zip-stored.zip', facts.passwords.ascii, 0],
];

test('u extracts ZipCrypto archives with their bytes, folders, empty entries and dates', () => {
  for (const [label, name, password, method] of encryptedArchives) {
    const entries = entriesOf(name);
    assert.ok(entries.some((e) => e.encrypted && e.method === method), `${label}: no encrypted entry of method ${method}`);
    const destination = path.join(scratch(), 'out');
    assert.strictEqual(addon.u(archive(name), destination, password), true, label);
    assertExtractedContent(destination);
  }
});

test('an unencrypted archive extracts the same whatever password is given', () => {
  assert.ok(entriesOf('plain.zip').every((e) => !e.encrypted));
  for (const password of ['', 'some password', facts.passwords.nonAscii]) {
    const destination = path.join(scratch(), 'out');
    assert.strictEqual(addon.u(archive('plain.zip'), destination, password), true);
    assertExtractedContent(destination);
  }
});

test('e completes the built-in password with the answer of the callback', () => {
  const destination = path.join(scratch(), 'out');
  callbackCalls = 0;
  assert.strictEqual(addon.e(archive('builtin.zip'), destination), true);
  assert.strictEqual(callbackCalls, 1);
  assertExtractedContent(destination);

  callbackAnswer = 'another answer';
  try {
    assertTypeError(() => addon.e(archive('builtin.zip'), path.join(scratch(), 'out')),
      /^Error (-?\d+ (reading internal|openinginternal)|4294967191 opening internal) file 'top\.txt' in zip$/);
  } finally {
    callbackAnswer = facts.passwords.builtinAnswer;
  }
  assert.strictEqual(callbackCalls, 2);

  callbackAnswer = '';
  try {
    const fixedTextsOnly = path.join(scratch(), 'out');
    assert.strictEqual(addon.e(archive('builtin-fixed-texts.zip'), fixedTextsOnly), true);
    assertExtractedContent(fixedTextsOnly);
  } finally {
    callbackAnswer = facts.passwords.builtinAnswer;
  }
});

test('a failing callback stops e before the archive is opened', () => {
  const destination = path.join(scratch(), 'out');
  const thrown = { reason: 'the application refused' };
  const failures = [
    [() => { throw thrown; }, (error) => error === thrown],
    [() => 5, TypeError],
    [() => undefined, TypeError],
  ];
  try {
    for (const [callback, expected] of failures) {
      addon.i(callback);
      assert.throws(() => addon.e(archive('builtin.zip'), destination), expected);
      assert.ok(!fs.existsSync(destination));
    }
  } finally {
    addon.i(countingCallback);
  }
});

test('a wrong password raises a TypeError and leaves an existing file as it was', () => {
  for (const name of ['infozip-deflated.zip', 'infozip-stored.zip']) {
    const destination = scratch();
    fs.writeFileSync(path.join(destination, 'top.txt'), 'existing');
    assertTypeError(() => addon.u(archive(name), destination, 'wrong password'),
      /^Error (-?\d+ (reading internal|openinginternal)|4294967191 opening internal) file 'top\.txt' in zip$/);
    assert.deepStrictEqual(treeOf(destination), { 'top.txt': Buffer.from('existing').toString('base64') }, name);
  }
});

// The archives of real tools by how they check a password: by the high byte of the CRC (7-Zip, which knows the
// CRC before it writes the data) or of the time (bit 3 set: Info-ZIP always, 7-Zip from a pipe); stored and
// deflated, small, big (read ahead on a second thread) and huge (64 MiB stored, which a wrong password had
// decrypted whole before its CRC failed).
const checkedArchives = [
  ['Info-ZIP deflated', 'infozip-deflated.zip', facts.passwords.nonAscii, 8, 'time'],
  ['Info-ZIP stored', 'infozip-stored.zip', facts.passwords.nonAscii, 0, 'time'],
  ['Info-ZIP from a pipe', 'infozip-pipe.zip', facts.passwords.nonAscii, 8, 'time'],
  ['7-Zip deflated', '7zip-deflated.zip', facts.passwords.ascii, 8, 'CRC'],
  ['7-Zip stored', '7zip-stored.zip', facts.passwords.ascii, 0, 'CRC'],
  ['7-Zip from a pipe', '7zip-pipe.zip', facts.passwords.ascii, 8, 'time'],
  ['a big deflated entry', 'big-alone.zip', facts.passwords.nonAscii, 8, 'time'],
  ['a huge stored entry', 'huge-stored.zip', facts.passwords.nonAscii, 0, 'time'],
];
const wrongPasswordMessage = (name) => `Error 4294967191 opening internal file '${name}' in zip`;
// The records before the first encrypted one are folders, made before it fails: the tree they leave.
function foldersBefore(records, label) {
  const first = records.findIndex((record) => record.flags & 1);
  return Object.fromEntries(records.slice(0, first).map((record) => {
    assert.ok(record.name.endsWith('/'), `${label}: ${record.name} before the first encrypted entry`);
    return [record.name.slice(0, -1), 'folder'];
  }));
}
// Bytes the process has read from files, where the system counts them.
const bytesRead = () => (process.platform === 'linux'
  ? Number(/^rchar: (\d+)$/m.exec(fs.readFileSync('/proc/self/io', 'utf8'))[1]) : null);

test('a password that the check byte refuses fails at opening the first encrypted entry, before its data', async (t) => {
  const ways = [
    ['u', (file, destination, password) => addon.u(file, destination, password)],
    ['extract on one thread', (file, destination, password) => extract(file, destination, { password, threads: 1 })],
    ['extract on 8 threads', (file, destination, password) => extract(file, destination, { password, threads: 8 })],
  ];
  for (const [label, name, password, method, checkedBy] of checkedArchives) {
    const bytes = fs.readFileSync(archive(name));
    const { records } = facts.layouts[name];
    const encrypted = records.filter((record) => record.flags & 1);
    assert.ok(encrypted.some((record) => record.method === method), `${label}: no encrypted entry of method ${method}`);
    assert.ok(encrypted.every((record) => (record.flags & 8 ? 'time' : 'CRC') === checkedBy), `${label}: bit 3`);
    assert.ok(encrypted.every((record) => checkByteFits(bytes, record, password)), `${label}: the oracle`);
    const wrong = Array.from({ length: 1000 }, (_, i) => `wrong-${i}`)
      .find((candidate) => encrypted.every((record) => !checkByteFits(bytes, record, candidate)));
    assert.ok(wrong, `${label}: no wrong password found`);
    const before = foldersBefore(records, label);
    for (const [way, call] of ways) {
      // The right password extracts as before; the sizes are those of the records, the bytes checked by the CRC.
      const right = path.join(scratch(), 'out');
      const report = await call(archive(name), right, password);
      assert.deepStrictEqual(way === 'u' ? report : report.skipped, way === 'u' ? true : [], `${label} by ${way}`);
      for (const record of encrypted) {
        assert.strictEqual(fs.statSync(path.join(right, record.name)).size, record.uncompressed, record.name);
      }
      fs.rmSync(right, { recursive: true });
      const destination = path.join(scratch(), 'out');
      const readBefore = bytesRead();
      await assert.rejects(async () => call(archive(name), destination, wrong), (error) => {
        assert.ok(error instanceof TypeError, `${label} by ${way}: ${error}`);
        assert.strictEqual(error.message, wrongPasswordMessage(encrypted[0].name), `${label} by ${way}`);
        assert.strictEqual(error.code, 'ADDON_WRONG_PASSWORD', `${label} by ${way}`);
        return true;
      });
      // Nothing of the entry, no temporary file either; and of the archive little more than its headers read.
      assert.deepStrictEqual(treeOf(destination), before, `${label} by ${way} with ${wrong}`);
      if (readBefore !== null) {
        const read = bytesRead() - readBefore;
        t.diagnostic(`${label} by ${way}: ${read} bytes read of ${bytes.length}`);
        if (bytes.length > 16 << 20) assert.ok(read < bytes.length / 4, `${label} by ${way}: ${read} bytes read`);
      }
    }
  }
});

test('e with an answer that the check byte refuses fails at opening, as u does', () => {
  const { records } = facts.layouts['builtin.zip'];
  const first = records.find((record) => record.flags & 1);
  callbackAnswer = facts.passwords.refusedAnswer;
  try {
    const destination = path.join(scratch(), 'out');
    assertTypeError(() => addon.e(archive('builtin.zip'), destination), wrongPasswordMessage(first.name));
    assert.deepStrictEqual(treeOf(destination), foldersBefore(records, 'builtin.zip'));
  } finally {
    callbackAnswer = facts.passwords.builtinAnswer;
  }
});

test('unsafe entry names are written nowhere, not even outside the destination', () => {
  const sandbox = scratch();
  const destination = path.join(sandbox, 'one', 'two', 'dest');
  assert.strictEqual(addon.u(archive('unsafe-names.zip'), destination, ''), true);
  assert.deepStrictEqual(treeOf(sandbox), {
    one: 'folder', 'one/two': 'folder', 'one/two/dest': 'folder',
    'one/two/dest/good.txt': Buffer.from('good').toString('base64'),
  });
  const driveRoot = path.parse(process.cwd()).root;
  for (const name of ['addon-test-abs.txt', 'addon-test-back.txt', 'addon-test-drive.txt']) {
    assert.ok(!fs.existsSync(path.join(driveRoot, name)), name);
  }
  assert.ok(!fs.existsSync(path.join(process.cwd(), 'addon-test-relative.txt')));
});

test('device names and alternate streams are refused where Windows would open them', () => {
  const destination = path.join(scratch(), 'out');
  assert.strictEqual(addon.u(archive('windows-names.zip'), destination, ''), true);
  const written = Object.keys(treeOf(destination)).sort();
  const expected = onWindows ? ['good.txt'] : ['CON', 'Lpt9', 'NUL.txt', 'ads.txt:hidden', 'aux', 'aux/evil.txt',
    'com1.log', 'good.txt'];
  assert.deepStrictEqual(written, expected);
});

test('names with trailing dots or spaces are written where the host puts them, over a file already there', () => {
  const destination = scratch();
  fs.writeFileSync(path.join(destination, 'a'), 'before');
  assert.strictEqual(addon.u(archive('trailing-dots.zip'), destination, ''), true);
  const bytes = (text) => Buffer.from(text).toString('base64');
  const expected = onWindows ? { a: bytes('dot'), b: bytes('space'), d: 'folder', 'd/c.txt': bytes('in a dotted folder') }
    : { a: bytes('before'), 'a.': bytes('dot'), 'b ': bytes('space'), 'd.': 'folder',
      'd./c.txt': bytes('in a dotted folder') };
  assert.deepStrictEqual(treeOf(destination), expected);
});

test('a damaged or unsupported entry stops the extraction with its message after the entries before it', () => {
  const cases = [
    ['crc-mismatch.zip', "Error -105 openinginternal file 'c.txt' in zip"],
    ['method-bzip2.zip', "Error 4294967193 opening internal file 'b.txt' in zip"],
    ['bad-local-header.zip', "Error 4294967193 opening internal file 'second.txt' in zip"],
  ];
  for (const [name, message] of cases) {
    const destination = path.join(scratch(), 'out');
    assertTypeError(() => addon.u(archive(name), destination, ''), message);
    assert.deepStrictEqual(treeOf(destination), { 'a.txt': Buffer.from('first entry').toString('base64') }, name);
  }
});

// A wrong password that the big entry's check byte lets through, whose noise reads with the outcome given.
function passingPassword(name, outcome) {
  const bytes = fs.readFileSync(archive(name));
  const [big] = facts.layouts[name].records;
  for (let i = 0; i < 100000; i++) {
    const candidate = `passing-${i}`;
    if (checkByteFits(bytes, big, candidate) && entryOutcome(bytes, big, candidate) === outcome) return candidate;
  }
  throw new Error(`${name}: no wrong password passes the check byte`);
}

// Big encrypted entries are decrypted on a second thread while they inflate; the outcome must be the one of
// the reading on one thread, whose messages these are, failing at the same entry and leaving the same files.
test('a big ZipCrypto entry extracts to its bytes, or fails with the message and files of a serial reading', () => {
  const bigContent = path.join(fixtures, 'big-content');
  const pw = facts.passwords.nonAscii;
  const bigTree = treeOf(bigContent);
  const firstOnly = { 'first.txt': bigTree['first.txt'] };
  const cases = [
    ['big-deflated.zip', pw, null, bigTree],
    ['big-stored.zip', pw, null, bigTree],
    ['big-alone.zip', pw, null, { 'big.txt': bigTree['big.txt'] }],
    ['big-corrupt-late.zip', pw, "Error -3 reading internal file 'big.txt' in zip", firstOnly],
    ['big-cut.zip', pw, "Error -5 reading internal file 'big.txt' in zip", firstOnly],
    // Wrong passwords that the check byte lets through, as one in 256 does: they fail as before it was looked at.
    ['big-alone.zip', passingPassword('big-alone.zip', 'Z_DATA_ERROR'),
      "Error -3 reading internal file 'big.txt' in zip", {}],
    ['big-alone-stored.zip', passingPassword('big-alone-stored.zip', 'whole'),
      "Error -105 openinginternal file 'big.txt' in zip", {}],
  ];
  for (const [name, password, message, tree] of cases) {
    // The archive is nearly all the big entry's data, which must pass the 1 MiB from which it is read ahead.
    assert.ok(fs.statSync(archive(name)).size > 1 << 20, name);
    const destination = scratch();
    if (message === null) assert.strictEqual(addon.u(archive(name), destination, password), true, name);
    else assertTypeError(() => addon.u(archive(name), destination, password), message);
    assert.deepStrictEqual(treeOf(destination), tree, `${name} with ${password}`);
  }
});

test('a missing or non-zip archive gives "Error loading zip file!" and creates no destination', () => {
  for (const name of ['no-such-archive.zip', 'not-a-zip.zip']) {
    const destination = path.join(scratch(), 'never');
    assertTypeError(() => addon.u(archive(name), destination, 'pw'), 'Error loading zip file!');
    callbackCalls = 0;
    let destinationAtCallback = null;
    addon.i(() => {
      callbackCalls += 1;
      destinationAtCallback = fs.existsSync(destination);
      return callbackAnswer;
    });
    try {
      assertTypeError(() => addon.e(archive(name), destination), 'Error loading zip file!');
    } finally {
      addon.i(countingCallback);
    }
    assert.strictEqual(callbackCalls, 1, name);
    assert.strictEqual(destinationAtCallback, false);
    assert.ok(!fs.existsSync(destination), name);
  }
});

test('an archive without entries extracts nothing and returns true', () => {
  const destination = path.join(scratch(), 'out');
  assert.strictEqual(addon.u(archive('empty.zip'), destination, 'pw'), true);
  assert.ok(!fs.existsSync(destination));
});

test('destinations with a trailing separator, missing parent folders or a link to a folder', () => {
  const base = scratch();
  const destinations = [base + path.sep, base + '/', path.join(scratch(), 'x', 'y', 'z')];
  // The caller's own path may lead through a link; only the folders below the destination may not.
  if (!onWindows) {
    const link = path.join(scratch(), 'link');
    fs.symlinkSync(scratch(), link);
    destinations.push(link);
  }
  for (const destination of destinations) {
    assert.strictEqual(addon.u(archive('plain.zip'), destination, ''), true, destination);
    assertExtractedContent(destination);
  }
});

// A call that would write nothing answers no true: the destination is refused before any entry. It is made
// where the first entry made it, after the archive is opened and its entries checked, so that those failures
// still come first and leave nothing made.
const unusableDestinations = [
  ['that is a file', (out) => fs.writeFileSync(out, 'a file'), 'is not a folder'],
  ['that is a link to a file', (out) => {
    fs.writeFileSync(`${out}.txt`, 'a file');
    fs.symlinkSync(`${out}.txt`, out);
  }, 'is not a folder', onWindows && 'links need a privilege on Windows'],
  ['that is a link to nothing', (out) => fs.symlinkSync(`${out}.none`, out), 'cannot be made',
    onWindows && 'links need a privilege on Windows'],
  ['below a file', (out) => {
    fs.writeFileSync(out, 'a file');
    return path.join(out, 'x');
  }, 'cannot be made'],
  ['in a read-only folder', (out) => {
    fs.mkdirSync(out, { mode: 0o555 });
    return path.join(out, 'x');
  }, 'cannot be made', (onWindows && 'Windows ignores the read-only attribute of a folder') ||
    (process.getuid() === 0 && 'the superuser may write into any folder')],
];
// As treeOf, with each link as its target, so that a link to nothing is listed and a link stays one.
const layoutOf = (dir) => listTree(dir, (full, item) => {
  if (item.isSymbolicLink()) return { link: fs.readlinkSync(full).toString() };
  return item.isDirectory() ? 'folder' : fs.readFileSync(full).toString('base64');
});
for (const [label, prepare, refusal, skip] of unusableDestinations) {
  test(`a destination ${label} is refused before any entry, after the archive's own failures`, { skip }, () => {
    const folder = scratch();
    const out = path.join(folder, 'out');
    const destination = prepare(out) ?? out;
    const before = layoutOf(folder);
    const failures = [
      ['no-such-archive.zip', 'Error loading zip file!'],
      ['overlap-directory.zip', "Error overlapping internal file 'c.txt' in zip"],
      ['plain.zip', `Error, the destination '${destination}' ${refusal}`],
    ];
    for (const [name, message] of failures) {
      assertTypeError(() => addon.u(archive(name), destination, ''), message);
      assertTypeError(() => addon.e(archive(name), destination), message);
      assert.deepStrictEqual(layoutOf(folder), before, name);
    }
  });
}

test('a file where a folder is needed passes over the entries below it and stays as it was', () => {
  const destination = scratch();
  fs.writeFileSync(path.join(destination, 'nested'), 'in the way');
  assert.strictEqual(addon.u(archive('plain.zip'), destination, ''), true);
  const expected = treeOf(content);
  for (const name of Object.keys(expected)) if (name.startsWith('nested')) delete expected[name];
  expected.nested = Buffer.from('in the way').toString('base64');
  assert.deepStrictEqual(treeOf(destination), expected);
});

test('a read-only file at an output path is passed over and the others are written',
  { skip: !onWindows && process.getuid() === 0 && 'the superuser may write any file' }, () => {
    const destination = scratch();
    const readOnly = path.join(destination, 'top.txt');
    fs.writeFileSync(readOnly, 'read only');
    fs.chmodSync(readOnly, 0o444);
    try {
      assert.strictEqual(addon.u(archive('plain.zip'), destination, ''), true);
      const expected = treeOf(content);
      expected['top.txt'] = Buffer.from('read only').toString('base64');
      assert.deepStrictEqual(treeOf(destination), expected);
    } finally {
      fs.chmodSync(readOnly, 0o644);
    }
  });

test('an impossible MS-DOS date leaves the file with the time of its writing', () => {
  const destination = path.join(scratch(), 'out');
  const before = Date.now() - 24 * 3600 * 1000;
  assert.strictEqual(addon.u(archive('invalid-date.zip'), destination, ''), true);
  for (const [name, text] of [['zero-date.txt', 'date 0'], ['bad-time.txt', 'time 0xFFFF']]) {
    assert.strictEqual(fs.readFileSync(path.join(destination, name), 'utf8'), text);
    assert.ok(fs.statSync(path.join(destination, name)).mtimeMs > before, name);
  }
});

test('destinations with characters outside ASCII', () => {
  const accented = path.join(scratch(), 'café é');
  assert.strictEqual(addon.u(archive('plain.zip'), accented, ''), true);
  assertExtractedContent(accented);

  // Not in the ANSI code page of a Western Windows, which the wide calls do not need.
  const cjk = path.join(scratch(), '世界');
  assert.strictEqual(addon.u(archive('plain.zip'), cjk, ''), true);
  assertExtractedContent(cjk);
});

test('entries that share bytes with another entry or the central directory are refused before anything is written',
  () => {
    for (const name of ['overlap-one-header.zip', 'overlap-other-header.zip', 'overlap-directory.zip']) {
      const destination = path.join(scratch(), 'never');
      assertTypeError(() => addon.u(archive(name), destination, ''), "Error overlapping internal file 'c.txt' in zip");
      assert.ok(!fs.existsSync(destination), name);
    }
  });

// The facts a UI shows beside the message, so that nobody parses them out of it: own, enumerable data
// properties, defined rather than assigned (the setters put on Object.prototype here would throw).
function archiveFactsOf(error) {
  const found = [];
  for (const key of ['archive', 'entry']) {
    const descriptor = Object.getOwnPropertyDescriptor(error, key);
    if (descriptor === undefined) continue;
    assert.deepStrictEqual(descriptor, { value: descriptor.value, writable: true, enumerable: true,
      configurable: true }, key);
    found.push([key, descriptor.value]);
  }
  return Object.fromEntries(found);
}
const failureOf = (call) => {
  try {
    call();
  } catch (error) {
    return error;
  }
  return assert.fail('no failure');
};
const rejectionOf = (promise) => promise.then(() => assert.fail('no rejection'), (error) => error);

test('the failures of u, e and extract name the archive as given and the entry at fault; others name nothing',
  async (t) => {
    t.after(() => addon.i(countingCallback));
    const thrown = { reason: 'the application refused' };
    const throwing = () => { throw thrown; };
    const withCallback = (callback, call) => {
      addon.i(callback);
      try {
        return call();
      } finally {
        addon.i(countingCallback);
      }
    };
    const relative = path.relative(process.cwd(), archive('crc-mismatch.zip'));
    const missing = archive('no-such-archive.zip');
    const crc = archive('crc-mismatch.zip');
    const overlap = archive('overlap-directory.zip');
    // Each row: what u or e does, what extract does, and the facts both give.
    const cases = [
      ['a missing archive', (out) => addon.u(missing, out, ''), (out) => extract(missing, out, { password: '' }),
        { archive: missing }],
      ['a CRC mismatch', (out) => addon.u(crc, out, ''), (out) => extract(crc, out, { password: '' }),
        { archive: crc, entry: 'c.txt' }],
      ['a relative path, as given', (out) => addon.u(relative, out, ''),
        (out) => extract(relative, out, { password: '' }), { archive: relative, entry: 'c.txt' }],
      ['e on overlapping entries', (out) => addon.e(overlap, out), (out) => extract(overlap, out),
        { archive: overlap, entry: 'c.txt' }],
      ['an archive path that is no string', (out) => addon.u(5, out, ''), (out) => extract(5, out), {}],
      ['a payload shorter than its head', () => addon.d(Buffer.from([1])), null, {}],
      ['a callback that throws', (out) => withCallback(throwing, () => addon.e(missing, out)),
        (out) => withCallback(throwing, () => extract(missing, out)), {}],
    ];
    const traps = ['archive', 'entry'];
    for (const key of traps) {
      Object.defineProperty(Object.prototype, key, { set() { throw new Error(`${key} assigned`); }, configurable: true });
    }
    try {
      for (const [label, synchronous, promised, expected] of cases) {
        const error = failureOf(() => synchronous(path.join(scratch(), 'out')));
        assert.deepStrictEqual(archiveFactsOf(error), expected, label);
        if (promised !== null) {
          const rejection = await rejectionOf(promised(path.join(scratch(), 'out')));
          assert.deepStrictEqual(archiveFactsOf(rejection), expected, `${label}, extract`);
        }
      }
    } finally {
      for (const key of traps) delete Object.prototype[key];
    }
    assert.deepStrictEqual(Object.getOwnPropertyNames(thrown), ['reason']);
  });

// By u and by e: these archives are not encrypted, so e's password changes nothing.
test('every record of the central directory is listed, whatever the end record counts or a name holds', () => {
  const bytes = (text) => Buffer.from(text).toString('base64');
  const forty = bytes('b'.repeat(40));
  const cases = [
    ['count-one-short.zip', { 'a.txt': bytes('first'), 'b.txt': forty, 'c.txt': forty }],
    // The empty name is passed over, and the entry after it is written.
    ['empty-name.zip', { 'a.txt': bytes('first entry'), 'b.txt': bytes('after the empty name') }],
  ];
  const ways = [['u', (name, to) => addon.u(archive(name), to, '')], ['e', (name, to) => addon.e(archive(name), to)]];
  for (const [name, expected] of cases) {
    for (const [way, extract] of ways) {
      const destination = path.join(scratch(), 'out');
      assert.strictEqual(extract(name, destination), true, `${way}: ${name}`);
      assert.deepStrictEqual(treeOf(destination), expected, `${way}: ${name}`);
    }
  }
});

test('an archive cut inside its end record gives "Error loading zip file!"', () => {
  for (const kept of facts.endRecordCuts) {
    const destination = path.join(scratch(), 'never');
    assertTypeError(() => addon.u(archive(`cut-end-record-${kept}.zip`), destination, ''), 'Error loading zip file!');
    assert.ok(!fs.existsSync(destination), `${kept} bytes kept`);
  }
});

test('names taken in advance by entries or by files in the destination never stop an entry', () => {
  const destination = path.join(scratch(), 'out');
  assert.strictEqual(addon.u(archive('temporary-names.zip'), destination, ''), true);
  assert.strictEqual(fs.readFileSync(path.join(destination, 'late.txt'), 'utf8'), 'written after them');
  assert.strictEqual(fs.readdirSync(destination).length, 101);

  const crowded = scratch();
  const taken = {};
  for (let i = 0; i < 100; i++) {
    fs.writeFileSync(path.join(crowded, `.extracting-${i}.tmp`), 'taken');
    taken[`.extracting-${i}.tmp`] = Buffer.from('taken').toString('base64');
  }
  assert.strictEqual(addon.u(archive('plain.zip'), crowded, ''), true);
  assert.deepStrictEqual(treeOf(crowded), { ...treeOf(content), ...taken });
});

// A temporary name beside a final path that just fits must not push it over: on Linux at 4095 bytes; on Windows,
// whose wide calls take far longer paths, at MAX_PATH, where the narrow calls stopped.
test('entries whose paths just fit the longest path are written', () => {
  const longest = onWindows ? 259 : 4095;
  let destination = scratch();
  const finalLength = longest - 1;  // of the longest output path, <destination>/b/c.txt
  while (destination.length + 1 + 200 + 8 < finalLength) destination = path.join(destination, 'f'.repeat(200));
  destination = path.join(destination, 'g'.repeat(finalLength - 8 - destination.length - 1));
  assert.strictEqual((destination + '/b/c.txt').length, finalLength);
  assert.strictEqual(addon.u(archive('short-names.zip'), destination, ''), true);
  assert.deepStrictEqual(treeOf(destination), {
    'a.txt': Buffer.from('a').toString('base64'), b: 'folder', 'b/c.txt': Buffer.from('c').toString('base64'),
  });
});

// "\\.\" names devices, and "\\?\GLOBALROOT" and volume names name volumes by names that no folder of the
// user's has: such a destination is refused before the archive is opened, rather than answering true with
// nothing written. "\\?\C:\..." is the folder of a drive, as the module gives every path to the system.
test('a Windows device path as the destination is refused', { skip: !onWindows && 'Windows paths only' }, () => {
  const destination = path.join(scratch(), 'out');
  const volume = '\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\out';
  for (const refused of ['\\\\.\\' + destination, '//?/' + destination, '\\\\?\\GLOBALROOT\\Device\\out', volume]) {
    assertTypeError(() => addon.u(archive('plain.zip'), refused, ''),
      `Error, the destination '${refused}' is a device path`);
    assert.deepStrictEqual(archiveFactsOf(failureOf(() => addon.u(archive('plain.zip'), refused, ''))),
      { archive: archive('plain.zip') }, refused);
    assert.ok(!fs.existsSync(destination), refused);
  }
  assert.strictEqual(addon.u(archive('plain.zip'), '\\\\?\\' + destination, ''), true);
  assertExtractedContent(destination);
});

// Beside a destination this long no temporary name fitted MAX_PATH, where the narrow calls stopped; the wide
// calls take it, and an existing file is replaced there as anywhere.
test('beside a destination near MAX_PATH, an existing file is replaced', { skip: !onWindows && 'Windows path limit' },
  () => {
    let destination = scratch();
    destination = path.join(destination, 'g'.repeat(248 - destination.length - 1));
    fs.mkdirSync(destination);
    fs.writeFileSync(path.join(destination, 'a.txt'), 'existing');
    assert.strictEqual(addon.u(archive('short-names.zip'), destination, ''), true);
    assert.deepStrictEqual(treeOf(destination), {
      'a.txt': Buffer.from('a').toString('base64'), b: 'folder',
      'b/c.txt': Buffer.from('c').toString('base64'),
    });
  });

// Another process moves the folder that entries go into and puts a link to a folder outside in its place,
// as soon as the first entry is there. No entry may follow the link: on Linux the entries go on into the
// folder that was opened, under its new name; Windows refuses to move a folder the extraction holds.
test('a folder swapped for a link during the extraction sends no entry outside', async (t) => {
  const base = scratch();
  const [destination, outside] = [path.join(base, 'dest'), path.join(base, 'outside')];
  fs.mkdirSync(outside);
  const racer = require('child_process').spawn(process.execPath, ['-e', `
    const fs = require('fs'), path = require('path');
    const [dest, outside] = process.argv.slice(1);
    fs.writeFileSync(path.join(dest, '..', 'ready'), '');
    const deadline = Date.now() + 120000;
    while (!fs.existsSync(path.join(dest, 'sub', 'f-0.txt'))) if (Date.now() > deadline) process.exit(3);
    let outcome;
    try {
      fs.renameSync(path.join(dest, 'sub'), path.join(dest, 'moved'));
      fs.symlinkSync(outside, path.join(dest, 'sub'), 'junction');
      outcome = 'swapped with ' + fs.readdirSync(path.join(dest, 'moved')).length + ' entries written';
    } catch (error) {
      outcome = 'refused: ' + error.code;
    }
    console.log(outcome);`, destination, outside], { stdio: ['ignore', 'pipe', 'inherit'] });
  let said = '';
  racer.stdout.on('data', (chunk) => { said += chunk; });
  const ended = new Promise((resolve) => racer.on('exit', resolve));
  fs.mkdirSync(destination);
  const ready = path.join(base, 'ready');
  while (!fs.existsSync(ready)) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
  assert.strictEqual(addon.u(archive('many-in-sub.zip'), destination, ''), true);
  assert.strictEqual(await ended, 0);
  t.diagnostic(said.trim());
  assert.deepStrictEqual(fs.readdirSync(outside), []);
  const folder = said.startsWith('swapped') ? path.join(destination, 'moved') : path.join(destination, 'sub');
  const expected = Object.fromEntries(Array.from({ length: 3000 },
    (_, i) => [`f-${i}.txt`, Buffer.from(`entry ${i}`).toString('base64')]));
  assert.deepStrictEqual(treeOf(folder), expected);
  assert.deepStrictEqual(fs.readdirSync(destination).sort(), said.startsWith('swapped') ? ['moved', 'sub'] : ['sub']);
});

// Runs u in a child, where a hang or a crash ends only the child; the destination gets `depth` more folders
// named `level` (made there, as a command line cannot hold them). The time limit only stops a hang: the calls
// take a second or two.
function extractInChild(archivePath, destination, depth = 0, level = 'd') {
  const script = 'const a = require(process.argv[1]);' +
    'const to = process.argv[3] + (require("path").sep + process.argv[5]).repeat(Number(process.argv[4]));' +
    'try { console.log(JSON.stringify(a.u(process.argv[2], to, ""))) }' +
    'catch (e) { console.log(JSON.stringify(e.constructor.name + ": " + e.message)) }';
  const modulePath = require.resolve(path.join(__dirname, 'addon.js'));
  const child = spawnSync(process.execPath, ['-e', script, modulePath, archivePath, destination, String(depth), level],
    { encoding: 'utf8', timeout: 120000, env: process.env });
  return { status: child.status, signal: child.signal, output: (child.stdout || '').trim() };
}

test('only a regular file is opened as an archive: a FIFO or a device fails at once', () => {
  const destination = path.join(scratch(), 'never');
  let sources;
  if (onWindows) {
    sources = ['COM1', 'NUL', 'CONIN$', '\\\\.\\pipe\\addon-test-no-such-pipe'];
  } else {
    const fifo = path.join(scratch(), 'archive.zip');
    execFileSync('mkfifo', [fifo]);
    sources = [fifo, '/dev/null', '/dev/zero'];
  }
  for (const source of sources) {
    assert.deepStrictEqual(extractInChild(source, destination),
      { status: 0, signal: null, output: JSON.stringify('TypeError: Error loading zip file!') }, source);
    assert.ok(!fs.existsSync(destination), source);
  }
});

// Windows takes paths of 32767 characters, which folders of one letter would fill with 16 000 levels, each made
// and looked up from the volume's root: names of 200 characters reach it in some hundred levels. The path is as
// long, 400 000 characters, on both.
const [farLevel, farDepth] = onWindows ? ['d'.repeat(199), 2000] : ['d', 200000];
test(`a destination of ${farDepth} levels, far past the longest path, cannot be made, without a crash`, () => {
  const base = scratch();
  const level = farLevel;
  const destination = base + (path.sep + level).repeat(farDepth);
  const refusal = `TypeError: Error, the destination '${destination}' cannot be made`;
  assert.deepStrictEqual(extractInChild(archive('short-names.zip'), base, farDepth, level),
    { status: 0, signal: null, output: JSON.stringify(refusal) });
  const made = [base];
  while (fs.existsSync(path.join(made[made.length - 1], level))) made.push(path.join(made[made.length - 1], level));
  assert.ok(made.length > 1, 'no folder was made');
  assert.deepStrictEqual(fs.readdirSync(made[made.length - 1]), []);
  // Too deep for the recursive removal at the end of the tests.
  for (const folder of made.slice(1).reverse()) fs.rmdirSync(folder);
});

const { corpus } = require('./corpus');
test('every corpus archive ends in true or a TypeError and writes only under its destination',
  { skip: !fs.existsSync(corpus) && `no corpus at ${corpus}` }, () => {
    const sandbox = scratch();
    const child = spawnSync(process.execPath, [path.join(__dirname, 'archive-corpus-run.js'), corpus, sandbox],
      { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, env: process.env });
    assert.strictEqual(child.status, 0, `corpus run ended with ${child.status} ${child.signal}: ${child.stderr}`);
    const outcomes = child.stdout.trim().split('\n').map((line) => JSON.parse(line));
    assert.ok(outcomes.length > 150, `only ${outcomes.length} archives`);
    for (const outcome of outcomes) {
      assert.ok(outcome.result === true || outcome.error === 'TypeError', JSON.stringify(outcome));
    }
    // Each archive had the folder <index>/dest; nothing may exist beside it.
    for (const item of fs.readdirSync(sandbox)) {
      assert.ok(/^\d+$/.test(item), `written outside the destinations: ${item}`);
      for (const inner of fs.readdirSync(path.join(sandbox, item))) assert.strictEqual(inner, 'dest', item);
    }
    for (const escaped of ['evil.txt', 'evil-target']) {
      assert.ok(!fs.existsSync(path.join(path.parse(sandbox).root, escaped)), escaped);
    }
    // Every hostile-name archive still writes its harmless first entry.
    for (const outcome of outcomes.filter((o) => /^crafted\/path-/.test(o.name))) {
      assert.strictEqual(outcome.result, true, outcome.name);
      const good = path.join(sandbox, String(outcome.index), 'dest', 'good.txt');
      assert.strictEqual(fs.readFileSync(good, 'utf8'), 'good\n', outcome.name);
    }
  });
