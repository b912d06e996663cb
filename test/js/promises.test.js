'use strict';
// addon/promises against the synchronous functions of the same module: u, e and d are the reference for the
// files, times, errors and trace lines that extract and decode must give.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Worker } = require('worker_threads');
const { isDeepStrictEqual } = require('util');
const zlib = require('zlib');
const addon = require('./addon');
const { extract, decode } = require('../../lib/promises');
const { fixtures, facts, content } = require('./archive-fixtures');
const { scratchFolders } = require('./scratch-folders');
const { treeOf, treeWithTimes, temporaryFiles } = require('./file-tree');
const { encodePayload, scramble, readScrambleTable } = require('../../lib/payload-encoder');
const { wordText } = require('../fixtures/generated-text');

const root = path.join(__dirname, '..', '..');
const table = readScrambleTable(process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json'));
const archive = (name) => path.join(fixtures, name);
const passwords = facts.passwords;
const onWindows = process.platform === 'win32';

let callbackCalls = 0;
const countingCallback = () => {
  callbackCalls += 1;
  return passwords.builtinAnswer;
};
addon.i(countingCallback);

const scratch = scratchFolders('addon-promises-');

// With every own enumerable property: the code, and the archive and entry that the archive's failures name.
const describeError = (error) => ({ class: error.constructor.name, message: error.message, ...error });
function thrownBy(call) {
  try {
    call();
  } catch (error) {
    return describeError(error);
  }
  return null;
}
async function rejectionOf(promise) {
  try {
    await promise;
  } catch (error) {
    return describeError(error);
  }
  return null;
}
const treeOrNone = (dir) => (fs.existsSync(dir) ? treeWithTimes(dir) : 'no destination');
const nextTurn = () => new Promise((resolve) => setImmediate(resolve));

// The bytes of every file the fixture maker archived from `folder`.
const filesOf = (folder) => Object.fromEntries(Object.entries(treeOf(folder)).filter(([, item]) => item !== 'folder'));
const bytesOf = (files) => Object.values(files).reduce((sum, base64) => sum + Buffer.from(base64, 'base64').length, 0);
const bigFiles = filesOf(path.join(fixtures, 'big-content'));
const bigAloneFiles = { 'big.txt': bigFiles['big.txt'] };
const manyFiles = Object.fromEntries(Array.from({ length: 3000 },
  (_, i) => [`sub/f-${i}.txt`, Buffer.from(`entry ${i}`).toString('base64')]));

test('extract leaves the tree and times that u leaves, and fails where u fails, with its error', async () => {
  const cases = [
    ['Info-ZIP deflated', 'infozip-deflated.zip', passwords.nonAscii],
    ['7-Zip stored', '7zip-stored.zip', passwords.ascii],
    ['unencrypted', 'plain.zip', ''],
    ['a big entry after a small one', 'big-deflated.zip', passwords.nonAscii],
    ['a wrong password', 'infozip-deflated.zip', 'wrong password'],
    ['a CRC mismatch after a good entry', 'crc-mismatch.zip', ''],
    ['a big entry cut short after a good entry', 'big-cut.zip', passwords.nonAscii],
    ['overlapping entries', 'overlap-directory.zip', ''],
    ['no archive', 'no-such-archive.zip', ''],
  ];
  for (const [label, name, password] of cases) {
    const [reference, destination] = [path.join(scratch(), 'out'), path.join(scratch(), 'out')];
    const expected = thrownBy(() => assert.strictEqual(addon.u(archive(name), reference, password), true));
    assert.deepStrictEqual(await rejectionOf(extract(archive(name), destination, { password })), expected, label);
    assert.deepStrictEqual(treeOrNone(destination), treeOrNone(reference), label);
  }
});

test('without a password extract calls the callback once, before it returns, and does what e does', async (t) => {
  t.after(() => addon.i(countingCallback));
  const callbacks = [
    ['the right answer', () => passwords.builtinAnswer],
    ['a wrong answer', () => 'another answer'],
    ['no string', () => 5],
  ];
  for (const [label, answer] of callbacks) {
    addon.i(() => {
      callbackCalls += 1;
      return answer();
    });
    const [reference, destination] = [path.join(scratch(), 'out'), path.join(scratch(), 'out')];
    callbackCalls = 0;
    const expected = thrownBy(() => addon.e(archive('builtin.zip'), reference));
    const promise = extract(archive('builtin.zip'), destination);
    assert.strictEqual(callbackCalls, 2, `${label}: called once by e, once before extract returned`);
    assert.deepStrictEqual(await rejectionOf(promise), expected, label);
    assert.strictEqual(callbackCalls, 2, label);
    assert.deepStrictEqual(treeOrNone(destination), treeOrNone(reference), label);
  }

  const thrown = { reason: 'the application refused' };
  addon.i(() => { throw thrown; });
  const destination = path.join(scratch(), 'never');
  await assert.rejects(extract(archive('builtin.zip'), destination), (error) => error === thrown);
  assert.ok(!fs.existsSync(destination));
});

test('wrong argument types reject with "Wrong arguments"; what d refuses, decode rejects alike', async () => {
  const wrongArguments = { name: 'TypeError', message: 'Wrong arguments', code: 'ADDON_WRONG_ARGUMENTS' };
  const calls = [
    () => extract(5, 'out'),
    () => extract(archive('plain.zip'), {}),
    () => extract(archive('plain.zip'), 'out', 'options'),
    () => extract(archive('plain.zip'), 'out', null),
    () => extract(archive('plain.zip'), 'out', { password: 5 }),
    () => extract(archive('plain.zip'), 'out', { onProgress: 'every second' }),
    () => extract(archive('plain.zip'), 'out', { signal: { aborted: false } }),
    () => extract(archive('plain.zip'), 'out', { signal: Object.create(AbortSignal.prototype) }),
    () => decode(encodePayload('x', table), { signal: Object.create(AbortSignal.prototype) }),
    () => decode(encodePayload('x', table), 'options'),
    () => decode(encodePayload('x', table), { trace: 'yes' }),
  ];
  for (const call of calls) await assert.rejects(call(), wrongArguments, call.toString());
});

// A row's outcome is its report, or, for a destination refused before any entry, the error that u throws and
// extract rejects with, naming the destination.
test('the report counts the records and names each one passed over, with its reason', async (t) => {
  const plainRecords = facts.layouts['plain.zip'].records.map((record) => record.name);
  const readOnlyFiles = [];
  t.after(() => { for (const file of readOnlyFiles) fs.chmodSync(file, 0o644); });
  const readOnlyTop = (destination) => {
    fs.mkdirSync(destination);
    const file = path.join(destination, 'top.txt');
    fs.writeFileSync(file, 'read only');
    fs.chmodSync(file, 0o444);
    readOnlyFiles.push(file);
  };
  const refused = (code, refusal) => (destination) => ({ class: 'TypeError', code,
    message: `Error, the destination '${destination}' ${refusal}`, archive: archive('plain.zip') });
  const notFolder = refused('ADDON_DESTINATION_NOT_FOLDER', 'is not a folder');
  const unmade = refused('ADDON_DESTINATION_UNMADE', 'cannot be made');
  const superuser = !onWindows && process.getuid() === 0;
  const report = (entries, skipped) => ({ entries, written: entries - skipped.length, skipped });
  const cases = [
    ['unsafe names', 'unsafe-names.zip', () => {}, report(facts.unsafeNames.length + 1,
      facts.unsafeNames.map((name) => ({ name, reason: 'name leaves the destination' })))],
    ['a repeated name', 'repeated-names.zip', () => {}, report(3,
      [{ name: 'same.txt', reason: 'same name as an earlier entry' }])],
    // An empty name names the destination itself.
    ['an empty name', 'empty-name.zip', () => {}, report(3, [{ name: '', reason: 'name leaves the destination' }])],
    ['a destination that is a file', 'plain.zip', (destination) => fs.writeFileSync(destination, 'a file'),
      notFolder],
    ['a destination below a file', 'plain.zip', (destination) => {
      fs.writeFileSync(destination, 'a file');
      return path.join(destination, 'x');
    }, unmade],
    ['a destination in a read-only folder', 'plain.zip', (destination) => {
      fs.mkdirSync(destination, { mode: 0o555 });
      return path.join(destination, 'x');
    }, unmade, (onWindows && 'Windows ignores the read-only attribute of a folder') ||
      (superuser && 'the superuser may write into any folder')],
    ['an existing read-only file', 'plain.zip', readOnlyTop,
      report(plainRecords.length, [{ name: 'top.txt', reason: 'existing read-only file' }]),
      superuser && 'the superuser may write any file'],
  ];
  for (const [label, name, prepare, outcome, skip] of cases) {
    await t.test(label, { skip: skip || false }, async () => {
      // On one thread, and with the entries after the first written ahead on threads.
      for (const threads of [1, 8]) {
        const [referenceFolder, folder] = [scratch(), scratch()];
        const [reference, destination] = [referenceFolder, folder].map((base) => {
          const out = path.join(base, 'out');
          return prepare(out) ?? out;
        });
        const what = `${label}, threads ${threads}`;
        const extracted = () => extract(archive(name), destination, { password: '', threads });
        if (typeof outcome === 'function') {
          assert.deepStrictEqual(thrownBy(() => addon.u(archive(name), reference, '')), outcome(reference), what);
          assert.deepStrictEqual(await rejectionOf(extracted()), outcome(destination), what);
        } else {
          assert.strictEqual(addon.u(archive(name), reference, ''), true, what);
          assert.deepStrictEqual(await extracted(), outcome, what);
        }
        assert.deepStrictEqual(treeOf(folder), treeOf(referenceFolder), what);
      }
    });
  }
});

test('onProgress tells growing counts between turns of the event loop, and the totals at the end', async () => {
  // The records' names in the directory's order; and for a big entry, the bytes before it and its name,
  // which every report from within it gives.
  const firstBytes = Buffer.from(bigFiles['first.txt'], 'base64').length;
  const cases = [
    ['many small entries', 'many-in-sub.zip', '', manyFiles, Object.keys(manyFiles), null],
    ['a big entry after a small one', 'big-deflated.zip', passwords.nonAscii, bigFiles, ['first.txt', 'big.txt'],
      [firstBytes, 'big.txt']],
    ['files, folders and an empty file', 'infozip-deflated.zip', passwords.nonAscii, filesOf(content),
      facts.layouts['infozip-deflated.zip'].records.map((record) => record.name), null],
  ];
  for (const [label, name, password, files, names, within] of cases) {
    const calls = [];
    let [returned, settled] = [false, false];
    const onProgress = (progress) => calls.push({ ...progress, returned, settled });
    const promise = extract(archive(name), path.join(scratch(), 'out'), { password, onProgress });
    returned = true;
    promise.then(() => { settled = true; });
    const report = await promise;
    await nextTurn();
    assert.ok(calls.length > 0, label);
    const totals = { entriesTotal: report.entries, bytesTotal: bytesOf(files) };
    // entry: the name as stored of the entry being written or the last one ended, '' before any; here, with
    // no record passed over for its name, it moves on in the directory's order.
    const place = (entry) => (entry === '' ? -1 : names.indexOf(entry));
    let previous = { entriesDone: 0, bytesDone: 0, entry: '' };
    for (const call of calls) {
      assert.deepStrictEqual({ ...call, entriesDone: 0, bytesDone: 0, entry: '' },
        { ...totals, entriesDone: 0, bytesDone: 0, entry: '', returned: true, settled: false }, label);
      assert.ok(call.entriesDone >= previous.entriesDone && call.bytesDone >= previous.bytesDone, label);
      assert.ok(typeof call.entry === 'string' && place(call.entry) >= place(previous.entry) &&
        (call.entry === '' || place(call.entry) >= 0), `${label}: ${call.entry} after ${previous.entry}`);
      if (within !== null && call.bytesDone > within[0]) assert.strictEqual(call.entry, within[1], label);
      previous = call;
    }
    assert.strictEqual(previous.entry, names[names.length - 1], label);
    assert.strictEqual(previous.entriesDone, totals.entriesTotal, label);
    assert.strictEqual(previous.bytesDone, totals.bytesTotal, label);
  }
});

function assertAbortError(error, signal) {
  assert.strictEqual(error.name, 'AbortError');
  assert.strictEqual(error.code, 'ABORT_ERR');
  assert.strictEqual(error.message, 'The operation was aborted');
  assert.strictEqual(error.cause, signal.reason);
  return true;
}

test('a signal aborted before the call rejects with an AbortError and creates nothing', async () => {
  for (const reason of [new Error('not wanted'), 'a text', undefined]) {
    const signal = AbortSignal.abort(reason);
    const destination = path.join(scratch(), 'never');
    await assert.rejects(extract(archive('plain.zip'), destination, { password: '', signal }),
      (error) => assertAbortError(error, signal));
    assert.ok(!fs.existsSync(destination), String(reason));
  }
});

// The abort comes once the first entry is on disk, so that the work is under way and has committed an entry.
test('an abort during the work leaves the entries before it whole and no temporary file', async () => {
  const cases = [
    ['between many small entries', 'many-in-sub.zip', '', manyFiles, 'sub/f-0.txt'],
    ['inside a big entry', 'big-deflated.zip', passwords.nonAscii, bigFiles, 'first.txt'],
  ];
  for (const [label, name, password, files, first] of cases) {
    const destination = path.join(scratch(), 'out');
    const controller = new AbortController();
    let settled = false;
    const outcome = extract(archive(name), destination, { password, signal: controller.signal })
      .then(() => 'resolved', (error) => error).finally(() => { settled = true; });
    while (!settled && !fs.existsSync(path.join(destination, first))) await nextTurn();
    controller.abort(new Error(label));
    assertAbortError(await outcome, controller.signal);
    assert.deepStrictEqual(temporaryFiles(destination), [], label);
    const left = filesOf(destination);
    assert.ok(first in left, label);
    for (const [relative, bytes] of Object.entries(left)) assert.strictEqual(bytes, files[relative], relative);
  }
});

const payloadOf = (body) => Buffer.concat([Buffer.from([0x4c, 0x7e]), scramble(Buffer.from(body), table)]);
const decodeCases = [
  ['ASCII', encodePayload('plain text payload', table)],
  ['non-ASCII', encodePayload('grüße, 日本語, emoji 😀', table)],
  ['70 000 bytes', encodePayload('y'.repeat(70000), table)],
  ['a Uint8Array', new Uint8Array(encodePayload('in a typed array', table))],
  ['a view inside a larger buffer', Buffer.concat([Buffer.from('head'), encodePayload('offset', table)]).subarray(4)],
  ['an empty body', Buffer.from([0x12, 0x34])],
  ['a corrupt body', payloadOf([0x07, 0x00, 0x00, 0x00])],
  ['one byte', Buffer.from([1])],
  ['a string', 'abc'],
  ['an ArrayBuffer', new ArrayBuffer(4)],
];

test('decode gives what d gives, text or error, and calls the callback as d does, before it returns', async () => {
  for (const [label, payload] of decodeCases) {
    let before = callbackCalls;
    let expected;
    try {
      expected = { text: addon.d(payload) };
    } catch (error) {
      expected = { error: describeError(error) };
    }
    const callsOfD = callbackCalls - before;
    before = callbackCalls;
    const promise = decode(payload, { trace: false });
    assert.strictEqual(callbackCalls - before, callsOfD, label);
    assert.deepStrictEqual(await promise.then((text) => ({ text }), (error) => ({ error: describeError(error) })),
      expected, label);
  }
});

// Padded to whole elements: bytes after the deflate data are ignored.
test('d and decode read any typed array as the bytes it spans', async () => {
  const payload = encodePayload('in eight-byte elements', table);
  const padded = new Uint8Array(Math.ceil(payload.length / 8) * 8 + 16);
  padded.set(payload, 8);
  const views = [new Float64Array(padded.buffer, 8, padded.length / 8 - 2), new Uint16Array(padded.buffer, 8)];
  for (const view of views) {
    assert.strictEqual(addon.d(view), 'in eight-byte elements', view.constructor.name);
    assert.strictEqual(await decode(view, { trace: false }), 'in eight-byte elements', view.constructor.name);
  }
});

// A body of a mebibyte that inflates to a gibibyte: 1024 flushed pieces of 1 MiB of zeros, then an empty last block.
function gibibytePayload() {
  const piece = zlib.deflateRawSync(Buffer.alloc(1 << 20), { finishFlush: zlib.constants.Z_SYNC_FLUSH });
  return payloadOf(Buffer.concat([...Array(1024).fill(piece), Buffer.from([0x03, 0x00])]));
}

test('decode stops at its signal, before the work and during it', async () => {
  const already = AbortSignal.abort(new Error('not wanted'));
  await assert.rejects(decode(encodePayload('never decoded', table), { signal: already }),
    (error) => assertAbortError(error, already));
  const controller = new AbortController();
  const decoding = decode(gibibytePayload(), { signal: controller.signal, trace: false });
  controller.abort(new Error('too big after all'));
  await assert.rejects(decoding, (error) => assertAbortError(error, controller.signal));
});

test('decode rejects with the very value a throwing callback throws', async (t) => {
  t.after(() => addon.i(countingCallback));
  const thrown = { reason: 'the callback\'s own object' };
  addon.i(() => { throw thrown; });
  await assert.rejects(decode(encodePayload('x', table)), (error) => error === thrown);
});

// Each payload decoded by d, by decode and by decode without trace, between marker lines, in a child whose
// standard output is a file (node.exe under wine cannot write to a pipe).
test('decode writes the trace lines of d, and none with trace false', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-trace-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const payloads = [encodePayload('small', table), encodePayload('y'.repeat(70000), table), Buffer.from([0x12, 0x34]),
    payloadOf([0x07, 0x00, 0x00, 0x00])];
  const payloadsPath = path.join(folder, 'payloads.json');
  fs.writeFileSync(payloadsPath, JSON.stringify(payloads.map((payload) => payload.toString('hex'))));
  const outputPath = path.join(folder, 'stdout.txt');
  const output = fs.openSync(outputPath, 'w');
  const child = spawnSync(process.execPath, ['-e', `
    const fs = require('fs');
    const addon = require(process.argv[1]);
    const { decode } = require(process.argv[2]);
    addon.i(() => 'answer');
    (async () => {
      for (const hex of JSON.parse(fs.readFileSync(process.argv[3], 'utf8'))) {
        const payload = Buffer.from(hex, 'hex');
        fs.writeSync(1, 'd\\n');
        try { addon.d(payload); } catch {}
        fs.writeSync(1, 'decode\\n');
        await decode(payload).catch(() => {});
        fs.writeSync(1, 'silent\\n');
        await decode(payload, { trace: false }).catch(() => {});
      }
    })();`, require.resolve('./addon'), require.resolve('../../lib/promises'), payloadsPath],
  { encoding: 'utf8', stdio: ['ignore', output, 'pipe'], timeout: 120000 });
  fs.closeSync(output);
  assert.strictEqual(child.status, 0, child.stderr);
  const lines = fs.readFileSync(outputPath, 'latin1').replace(/\r\n/g, '\n').split('\n');
  assert.strictEqual(lines.pop(), '');
  const sections = [];
  for (const line of lines) {
    if (['d', 'decode', 'silent'].includes(line)) sections.push({ by: line, trace: [] });
    else sections.at(-1).trace.push(line);
  }
  assert.strictEqual(sections.length, 3 * payloads.length);
  for (let n = 0; n < payloads.length; n++) {
    const [byD, byDecode, silent] = sections.slice(3 * n, 3 * n + 3);
    assert.deepStrictEqual([byD.by, byDecode.by, silent.by], ['d', 'decode', 'silent']);
    assert.ok(byD.trace.length > 0, `payload ${n}: d wrote no trace`);
    assert.deepStrictEqual(byDecode.trace, byD.trace, `payload ${n}`);
    assert.deepStrictEqual(silent.trace, [], `payload ${n}`);
  }
});

test('eight extractions at once into eight folders each leave the tree of u', async () => {
  const cases = [
    ['infozip-deflated.zip', passwords.nonAscii], ['big-deflated.zip', passwords.nonAscii], ['many-in-sub.zip', ''],
    ['7zip-deflated.zip', passwords.ascii],
  ];
  const runs = [...cases, ...cases].map(([name, password]) => {
    const reference = path.join(scratch(), 'out');
    assert.strictEqual(addon.u(archive(name), reference, password), true);
    return { name, password, reference, destination: path.join(scratch(), 'out') };
  });
  await Promise.all(runs.map((run) => extract(archive(run.name), run.destination, { password: run.password })));
  for (const run of runs) {
    assert.deepStrictEqual(treeWithTimes(run.destination), treeWithTimes(run.reference), run.name);
  }
});

test('two extractions at once into one folder leave every entry whole', async () => {
  for (const [name, password] of [['big-deflated.zip', passwords.nonAscii], ['many-in-sub.zip', '']]) {
    const reference = path.join(scratch(), 'out');
    assert.strictEqual(addon.u(archive(name), reference, password), true);
    const destination = path.join(scratch(), 'out');
    await Promise.allSettled([1, 2].map(() => extract(archive(name), destination, { password })));
    assert.deepStrictEqual(treeOf(destination), treeOf(reference), name);
  }
});

test('the exports of the module still list the seven functions, each as it was', () => {
  const seven = ['e', 'u', 'g', 'h', 'd', 'pwd', 'i'];
  for (const exports of [addon, require('../../index.js')]) {
    assert.deepStrictEqual(Object.keys(exports), seven);
    const listed = [];
    for (const key in exports) listed.push(key);
    assert.deepStrictEqual(listed, seven);
    for (const key of seven) {
      assert.deepStrictEqual(Object.getOwnPropertyDescriptor(exports, key),
        { value: exports[key], writable: true, enumerable: true, configurable: true }, key);
    }
  }
});

// The worker first calls both before it registers a callback, which must not find the main thread's.
test('a worker with its own callback extracts without a password and decodes', async () => {
  const reference = path.join(scratch(), 'out');
  assert.strictEqual(addon.e(archive('builtin.zip'), reference), true);
  const workerData = {
    addon: require.resolve('./addon'), promises: require.resolve('../../lib/promises'),
    archive: archive('builtin.zip'), destination: path.join(scratch(), 'out'), never: path.join(scratch(), 'never'),
    answer: passwords.builtinAnswer, payload: encodePayload('decoded in a worker', table).toString('hex'),
  };
  const before = callbackCalls;
  const worker = new Worker(`
    const { parentPort, workerData } = require('worker_threads');
    const addon = require(workerData.addon);
    const { extract, decode } = require(workerData.promises);
    const payload = Buffer.from(workerData.payload, 'hex');
    (async () => {
      const unregistered = await Promise.allSettled([extract(workerData.archive, workerData.never), decode(payload)]);
      let calls = 0;
      addon.i(() => { calls += 1; return workerData.answer; });
      let progressCalls = 0;
      const onProgress = () => { progressCalls += 1; };
      const report = await extract(workerData.archive, workerData.destination, { onProgress });
      const text = await decode(payload, { trace: false });
      parentPort.postMessage({ unregistered: unregistered.map((r) => r.reason.code), report, text, calls,
        progressCalls: progressCalls > 0 });
    })();`, { eval: true, workerData });
  const message = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  // builtin.zip holds the files and folders of plain.zip, archived by the same command.
  const entries = facts.layouts['plain.zip'].records.length;
  assert.deepStrictEqual(message, {
    unregistered: ['ADDON_NO_CALLBACK', 'ADDON_NO_CALLBACK'], report: { entries, written: entries, skipped: [] },
    text: 'decoded in a worker', calls: 2, progressCalls: true,
  });
  assert.strictEqual(callbackCalls, before);
  assert.ok(!fs.existsSync(workerData.never));
  assert.deepStrictEqual(treeWithTimes(workerData.destination), treeWithTimes(reference));
});

// A child of this host that loads the module and addon/promises, runs `code` (which ends by calling
// report(value)) and must end by itself, status 0 and nothing on standard error; its report is returned.
// Its standard output is a file: node.exe under wine cannot write to a pipe.
function reportOfChild(code) {
  const folder = fs.mkdtempSync(path.join(scratch.root, 'child-'));
  const reportPath = path.join(folder, 'report.json');
  const child = spawnSync(process.execPath, ['-e', `
    const fs = require('fs');
    const addon = require(${JSON.stringify(require.resolve('./addon'))});
    const { extract, decode } = require(${JSON.stringify(require.resolve('../../lib/promises'))});
    const report = (value) => fs.writeFileSync(${JSON.stringify(reportPath)}, JSON.stringify(value));
    ${code}`], { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'], timeout: 120000 });
  assert.strictEqual(child.signal, null, child.stderr);
  assert.deepStrictEqual({ status: child.status, stderr: child.stderr }, { status: 0, stderr: '' });
  return JSON.parse(fs.readFileSync(reportPath, 'utf8'));
}

test('setters a script puts on the prototypes are never run for the progress and the report', () => {
  const names = ['entriesDone', 'entriesTotal', 'bytesDone', 'bytesTotal', 'entry', 'entries', 'written', 'skipped',
    'name', 'reason', '0', '1'];
  const destination = path.join(scratch(), 'out');
  const outcome = reportOfChild(`
    for (const name of ${JSON.stringify(names)}) {
      Object.defineProperty(Object.prototype, name, { set() { throw new Error('setter of ' + name); },
        configurable: true });
    }
    let progress = null;
    extract(${JSON.stringify(archive('unsafe-names.zip'))}, ${JSON.stringify(destination)},
      { password: '', onProgress: (p) => { progress = p; } })
      .then((result) => report({ result, progress, own: Object.getOwnPropertyNames(progress) }),
        (error) => report({ failed: String(error) }));`);
  const skipped = facts.unsafeNames.map((name) => ({ name, reason: 'name leaves the destination' }));
  const entries = facts.unsafeNames.length + 1;
  assert.deepStrictEqual(outcome.result, { entries, written: 1, skipped });
  assert.deepStrictEqual(outcome.own, ['entriesDone', 'entriesTotal', 'bytesDone', 'bytesTotal', 'entry']);
  assert.strictEqual(outcome.progress.entriesDone, entries);
});

// Were the work started, it would make the destination and its failure would reject a Promise nobody holds,
// which ends the child.
test('a signal that refuses the listener rejects with its error, and nothing starts', () => {
  const destination = path.join(scratch(), 'never');
  const outcome = reportOfChild(`
    const refusal = new Error('no listeners here');
    const signal = new AbortController().signal;
    signal.addEventListener = () => { throw refusal; };
    extract(${JSON.stringify(archive('crc-mismatch.zip'))}, ${JSON.stringify(destination)}, { password: '', signal })
      .then(() => 'resolved', (error) => error === refusal)
      .then((refused) => setTimeout(() => report({ refused, made: fs.existsSync(${JSON.stringify(destination)}) }),
        500));`);
  assert.deepStrictEqual(outcome, { refused: true, made: false });
});

test('an abort made while the call runs the callback starts nothing', async (t) => {
  t.after(() => addon.i(countingCallback));
  const calls = [
    ['extract', (signal, destination) => extract(archive('builtin.zip'), destination, { signal })],
    ['decode', (signal) => decode(encodePayload('never decoded', table), { signal, trace: false })],
  ];
  for (const [label, call] of calls) {
    const controller = new AbortController();
    addon.i(() => {
      controller.abort(new Error(`aborted in ${label}'s callback`));
      return passwords.builtinAnswer;
    });
    const destination = path.join(scratch(), 'never');
    await assert.rejects(call(controller.signal, destination), (error) => assertAbortError(error, controller.signal),
      label);
    assert.ok(!fs.existsSync(destination), label);
  }
});

test('what onProgress throws is the rejection itself, with a signal or without', async () => {
  const coded = Object.assign(new Error('mine'), { code: 'ABORT_ERR' });
  const { proxy: revoked, revoke } = Proxy.revocable({}, {});
  revoke();
  for (const [label, thrown] of [['an Error coded ABORT_ERR', coded], ['a revoked Proxy', revoked], ['a text', 'x']]) {
    for (const signal of [undefined, new AbortController().signal]) {
      const onProgress = () => { throw thrown; };
      const promise = extract(archive('plain.zip'), path.join(scratch(), 'out'), { password: '', onProgress, signal });
      // Held in an array and compared alone: asking a revoked Proxy anything, its `then` too, throws.
      const [rejection] = await promise.then(() => ['resolved'], (error) => [error]);
      assert.ok(rejection === thrown, `${label}, signal: ${Boolean(signal)}`);
    }
  }
});

// The threads of this process, where /proc tells them; else null.
function threadCount() {
  try {
    return Number(/^Threads:\s*(\d+)$/m.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]);
  } catch {
    return null;
  }
}

// Far more than the threads and the host could take at once, each with its own outcome: a thousand
// extractions, a thousand decodes that fail after 1 MiB of output, eight thousand decodes of 64 KiB, and last,
// so that they still run when the threads are counted, twenty extractions of a big entry.
test('ten thousand calls and more at once each settle with their own outcome', async () => {
  const reference = path.join(scratch(), 'out');
  assert.strictEqual(addon.u(archive('plain.zip'), reference, ''), true);
  const expectedTree = treeOf(reference);
  const entries = facts.layouts['plain.zip'].records.length;
  const long = encodePayload(wordText(1 << 20), table);
  const cut = long.subarray(0, long.length - 64);
  const text = (n) => `payload ${n} `.padEnd(65536, 'x');
  const threadsBefore = threadCount();
  const calls = Array.from({ length: 10020 }, (_, n) => {
    if (n % 10 === 0) {
      const destination = path.join(scratch(), 'out');
      return extract(archive('plain.zip'), destination, { password: '' }).then((report) =>
        isDeepStrictEqual(report, { entries, written: entries, skipped: [] }) &&
        isDeepStrictEqual(treeOf(destination), expectedTree), (error) => error.message);
    }
    if (n >= 10000) {
      const destination = path.join(scratch(), 'out');
      return extract(archive('big-alone.zip'), destination, { password: passwords.nonAscii }).then(() =>
        isDeepStrictEqual(filesOf(destination), bigAloneFiles), (error) => error.message);
    }
    if (n % 10 === 5) {
      return decode(cut, { trace: false }).then(() => 'resolved', (error) => error.code === 'ADDON_INFLATE' ||
        error.message);
    }
    return decode(encodePayload(text(n), table), { trace: false }).then((decoded) => decoded === text(n),
      (error) => error.message);
  });
  // Where the system tells a process's threads: the module's own, at most four, are all that the calls added.
  const threadsNow = threadCount();
  const outcomes = await Promise.all(calls);
  assert.deepStrictEqual(outcomes.flatMap((outcome, n) => (outcome === true ? [] : [[n, outcome]])), []);
  if (threadsBefore !== null) {
    assert.ok(threadsNow <= threadsBefore + 4, `${threadsBefore} threads, then ${threadsNow}`);
  }
});
