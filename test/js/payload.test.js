'use strict';
// d and the payload encoder, checked against Node's own zlib. Trace lines are read from child processes,
// because they go to the C runtime's standard output rather than through process.stdout.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const zlib = require('zlib');
const fs = require('fs');
const os = require('os');
const crypto = require('crypto');
const { spawnSync } = require('child_process');
const addon = require('./addon');
const { runBigResult } = require('./big-results');
const { generatedBytes } = require('../fixtures/generated-text');
const { encodePayload, scramble, readScrambleTable } = require('../../lib/payload-encoder');

const root = path.join(__dirname, '..', '..');
const configPath = process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json');
const table = readScrambleTable(configPath);

let callbackCalls = 0;
const countingCallback = () => {
  callbackCalls += 1;
  return 'known to the application';
};
addon.i(countingCallback);

// Text that deflate cannot shrink much, so that it needs many steps and a cut lands inside the data.
// Printable ASCII that deflates a little: every step of the stage is a full one.
const variedText = (length) => generatedBytes(length, 7, 0x20, 95).toString('latin1');

const payloadOf = (body) => Buffer.concat([Buffer.from([0x4c, 0x7e]), scramble(body, table)]);
const emptyBody = Buffer.from([0x12, 0x34]);
const truncated = (() => {
  const body = zlib.deflateRawSync(Buffer.from(variedText(70000)));
  return payloadOf(body.subarray(0, body.length >> 1));
})();
const corrupt = payloadOf(Buffer.from([0x07, 0x00, 0x00, 0x00]));  // a final block of the reserved type 3

const texts = [
  ['ASCII', 'plain text payload'],
  ['non-ASCII', 'grüße, 日本語, emoji 😀'],
  ['zero bytes', 'before\0middle\0\0after'],
  ['empty text', ''],
  ['70 000 bytes', 'x'.repeat(70000)],
  ['several MiB', variedText(3 * 1024 * 1024 + 17)],
];

test('the encoder makes a two-byte head and raw deflate data scrambled by position', () => {
  for (const [name, text] of texts) {
    const payload = encodePayload(text, table);
    const body = Buffer.from(payload.subarray(2));
    for (let i = 0; i < body.length; i++) body[i] ^= table[i % 255];
    assert.strictEqual(zlib.inflateRawSync(body).toString('utf8'), text, name);
  }
  const bytes = Buffer.from([0, 1, 2, 255, 0]);
  assert.deepStrictEqual(zlib.inflateRawSync(scramble(encodePayload(bytes, table).subarray(2), table)), bytes);
  assert.deepStrictEqual([...encodePayload('a', table, { head: [9, 8] }).subarray(0, 2)], [9, 8]);
});

test('d decodes payloads to the text they were made from', () => {
  for (const [name, text] of texts) {
    const before = callbackCalls;
    const decoded = addon.d(encodePayload(text, table));
    assert.strictEqual(decoded.length, text.length, name);
    assert.strictEqual(decoded, text, name);
    assert.strictEqual(callbackCalls, before + 1, `${name}: the callback is called once`);
  }
});

// Texts that are ASCII but for one byte, at either end, and bytes that are not UTF-8 at all: the result is
// the host's UTF-8 decoding of the bytes (Buffer's decoding as the oracle), whichever way it is made.
test('d returns what the host decodes from the bytes, ASCII or not, valid UTF-8 or not', () => {
  const cases = [
    ['DEL, the last ASCII byte', Buffer.from('abc\x7f', 'latin1')],
    ['one two-byte character at the end', Buffer.concat([Buffer.from('x'.repeat(4096)), Buffer.from('é')])],
    ['one two-byte character at the start', Buffer.concat([Buffer.from('é'), Buffer.from('y'.repeat(4096))])],
    ['a lone continuation byte', Buffer.from([0x61, 0x80, 0x62])],
    ['a cut two-byte sequence at the end', Buffer.from([0x61, 0x62, 0xc3])],
    ['bytes 0xfe and 0xff', Buffer.from([0xfe, 0xff, 0x41])],
  ];
  for (const [name, bytes] of cases) {
    const decoded = addon.d(payloadOf(zlib.deflateRawSync(bytes)));
    assert.strictEqual(decoded, bytes.toString('utf8'), name);
  }
});

test('d ignores the head and any bytes after the deflate data', () => {
  const text = variedText(5000);
  const body = zlib.deflateRawSync(Buffer.from(text));
  const variants = [
    Buffer.concat([Buffer.from([0, 0]), scramble(body, table)]),
    Buffer.concat([Buffer.from([0xff, 0x01]), scramble(body, table)]),
    payloadOf(Buffer.concat([body, Buffer.from('\x07 trailing bytes\0')])),
  ];
  for (const payload of variants) assert.strictEqual(addon.d(payload), text);
});

test('d leaves the caller\'s buffer unchanged', () => {
  const payload = encodePayload('unchanged', table);
  const copy = Buffer.from(payload);
  addon.d(payload);
  assert.deepStrictEqual(payload, copy);
});

test('inflate failures reach script as a TypeError with the stage\'s message', () => {
  const cases = [
    ['empty body', emptyBody, 'Exception during zlib decompression: (-5) '],
    ['truncated body', truncated, 'Exception during zlib decompression: (-5) '],
    ['corrupt body', corrupt, 'Exception during zlib decompression: (-3) invalid block type'],
    // A block header whose repeat of code lengths runs past the last length, which zlib refuses (Node's own
    // zlib says the same) and a faster inflater would read on.
    ['repeat past the last code length', payloadOf(Buffer.from('edc7c901c0100000b09594bac641d97f840ee19be41d9e98' +
      'de5c6aeb63ae6f9fe0eeeeeeeeeeeeeeee10eeeeeeeeeeeeeeeeeeee834c0faf5d18931db143693fe73cef92a0e5214f3176b2bb97',
    'hex')), 'Exception during zlib decompression: (-3) invalid bit length repeat'],
  ];
  for (const [name, payload, message] of cases) {
    const before = callbackCalls;
    assert.throws(() => addon.d(payload), (error) => {
      assert.ok(error instanceof TypeError, name);
      assert.strictEqual(error.message, message, name);
      return true;
    });
    assert.strictEqual(callbackCalls, before + 1, `${name}: the callback runs before the inflate`);
  }
});

test('d refuses a non-buffer without calling the callback, and a too short payload with an Error', () => {
  const before = callbackCalls;
  for (const args of [[], [undefined], ['text'], [42], [{}], [[1, 2, 3]], [null], [new ArrayBuffer(4)]]) {
    assert.throws(() => addon.d(...args), Error, `d(${args.map(String)})`);
  }
  for (const payload of [Buffer.alloc(0), Buffer.from([1])]) {
    assert.throws(() => addon.d(payload), (error) => error instanceof Error && !(error instanceof TypeError));
  }
  assert.strictEqual(callbackCalls, before);
});

test('the callback\'s failures stop d', (t) => {
  t.after(() => addon.i(countingCallback));
  const thrown = { reason: 'the callback\'s own object' };
  addon.i(() => {
    throw thrown;
  });
  assert.throws(() => addon.d(encodePayload('x', table)), (error) => error === thrown);
  addon.i(() => 42);
  assert.throws(() => addon.d(encodePayload('x', table)), TypeError);
  addon.i(() => '');
  assert.strictEqual(addon.d(encodePayload('an empty answer is fine', table)), 'an empty answer is fine');
});

// Runs d once in a child process; the child reports the outcome on standard error as JSON.
const childScript = `
const addon = require(process.argv[1]);
const thrown = { marker: 1 };
addon.i(process.argv[2] === 'throwing' ? () => { throw thrown; } : () => 'answer');
let outcome;
try {
  outcome = { text: addon.d(Buffer.from(process.argv[3], 'hex')) };
} catch (error) {
  outcome = { error: error === thrown ? 'the callback object' : error.message };
}
process.stderr.write(JSON.stringify(outcome));
`;

function decodeInChild(payload, mode = 'answering') {
  const child = spawnSync(process.execPath, ['-e', childScript, require.resolve('./addon'), mode, payload.toString('hex')],
    { encoding: 'utf8' });
  assert.strictEqual(child.status, 0, child.stderr);
  // A Windows C runtime in text mode may end lines with CR LF.
  return { stdout: child.stdout.replace(/\r\n/g, '\n'), outcome: JSON.parse(child.stderr) };
}

test('d writes one trace line per inflate step on standard output', () => {
  const cases = [
    ['small payload', encodePayload('small', table), '4444:1\n', { text: 'small' }],
    ['70 000 bytes', encodePayload('y'.repeat(70000), table), '4444:0\n4444:0\n4444:1\n', { text: 'y'.repeat(70000) }],
    ['empty body', emptyBody, '4444:-5\n', { error: 'Exception during zlib decompression: (-5) ' }],
    ['corrupt body', corrupt, '4444:-3\n', { error: 'Exception during zlib decompression: (-3) invalid block type' }],
  ];
  for (const [name, payload, trace, outcome] of cases) {
    const child = decodeInChild(payload);
    assert.deepStrictEqual(child.outcome, outcome, name);
    assert.strictEqual(child.stdout, trace, name);
  }
});

test('a throwing callback stops d before any trace line', () => {
  const child = decodeInChild(encodePayload('never decoded', table), 'throwing');
  assert.deepStrictEqual(child.outcome, { error: 'the callback object' });
  assert.strictEqual(child.stdout, '');
});

test('the encode-payload tool writes a payload that d decodes', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'payload-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const tool = path.join(root, 'bin', 'encode-payload.js');
  const source = path.join(folder, 'source.txt');
  fs.writeFileSync(source, 'from a file: é\0ü');
  const runs = [
    [['--config', configPath, '--text', 'from the command line'], 'from the command line'],
    [['--config', configPath, source], 'from a file: é\0ü'],
  ];
  for (const [args, text] of runs) {
    const output = path.join(folder, 'payload.bin');
    const run = spawnSync(process.execPath, [tool, ...args, output], { encoding: 'utf8' });
    assert.strictEqual(run.status, 0, run.stderr);
    assert.strictEqual(addon.d(fs.readFileSync(output)), text);
  }
  const missing = spawnSync(process.execPath, [tool, '--config', path.join(folder, 'none.json'), '--text', 'x',
    path.join(folder, 'never.bin')], { encoding: 'utf8' });
  assert.strictEqual(missing.status, 1);
  assert.match(missing.stderr, /none\.json: cannot read the configuration/);
});

test('trace lines reach standard output whole while another thread writes there too', (t) => {
  // A file, since a pipe would refuse the main thread's writes once it is full.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'trace-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const outputPath = path.join(folder, 'stdout.txt');
  const output = fs.openSync(outputPath, 'w');
  // 300 000 varied bytes take ten steps: nine lines "4444:0" and one "4444:1" per decoding.
  // Handed over in a file: its hex form would pass the longest argument a command line takes.
  const payloadPath = path.join(folder, 'payload.bin');
  fs.writeFileSync(payloadPath, encodePayload(variedText(300000), table));
  const decodings = 40;
  const child = spawnSync(process.execPath, ['-e', `
    const fs = require('node:fs');
    const { Worker } = require('node:worker_threads');
    const source = 'const { workerData } = require("node:worker_threads");' +
      'const addon = require(workerData.module); addon.i(() => "x");' +
      'const payload = require("node:fs").readFileSync(workerData.payload);' +
      'for (let n = 0; n < ${decodings}; n++) addon.d(payload);' +
      'Atomics.store(new Int32Array(workerData.done), 0, 1);';
    const done = new SharedArrayBuffer(4);
    new Worker(source, { eval: true, workerData: { module: process.argv[1], payload: process.argv[2], done } });
    // The main thread writes its own lines straight to the same descriptor until the worker is done.
    const flag = new Int32Array(done);
    for (let n = 0; n < 200000 && Atomics.load(flag, 0) === 0; n++) fs.writeSync(1, 'main\\n');`,
  require.resolve('./addon'), payloadPath], { encoding: 'utf8', stdio: ['ignore', output, 'pipe'] });
  fs.closeSync(output);
  assert.strictEqual(child.status, 0, child.stderr);
  const lines = fs.readFileSync(outputPath, 'latin1').replace(/\r\n/g, '\n').split('\n');
  assert.strictEqual(lines.pop(), '');
  const trace = lines.filter((line) => line !== 'main');
  assert.deepStrictEqual(trace.filter((line) => line !== '4444:0' && line !== '4444:1').slice(0, 5), []);
  assert.strictEqual(trace.filter((line) => line === '4444:1').length, decodings);
  assert.strictEqual(trace.length, decodings * 10);
});

// Payloads near the host's longest string, decoded in children (big-results.js).
const limit = require('node:buffer').constants.MAX_STRING_LENGTH;
const stepBytes = 32768;  // what the stage takes from zlib a step

// `count` times the bytes of `unit`, then `tail`, in pieces of about a mebibyte.
function repeatedPieces(unit, count, tail) {
  const perPiece = Math.floor((1 << 20) / unit.length);
  const piece = Buffer.alloc(perPiece * unit.length, unit);
  const whole = Math.floor(count / perPiece);
  return { piece, whole, rest: Buffer.concat([piece.subarray(0, (count - whole * perPiece) * unit.length), tail]) };
}

// The payload of those bytes, written to `file`. Node's zlib deflates the piece once; every piece but the last
// ends on a sync flush, so that copies of it join into one stream and no buffer of the whole is made.
function writeRepeatedPayload(file, unit, count, tail = Buffer.alloc(0)) {
  const { piece, whole, rest } = repeatedPieces(unit, count, tail);
  const deflatedPiece = zlib.deflateRawSync(piece, { finishFlush: zlib.constants.Z_SYNC_FLUSH });
  fs.writeFileSync(file, payloadOf(Buffer.concat([...Array(whole).fill(deflatedPiece), zlib.deflateRawSync(rest)])));
}

function sha1OfRepeated(unit, count, tail = Buffer.alloc(0)) {
  const { piece, whole, rest } = repeatedPieces(unit, count, tail);
  const hash = crypto.createHash('sha1');
  for (let n = 0; n < whole; n++) hash.update(piece);
  return hash.update(rest).digest('hex');
}

// `atLeast`: the stage stopped short, and the bytes are those it made.
const tooLong = (bytes, characters, atLeast = false) => ({
  name: 'TypeError',
  code: 'ADDON_RESULT_TOO_LONG',
  message: `The result of ${atLeast ? 'at least ' : ''}${bytes} bytes would be a string of ${characters} ` +
    `characters, more than the host's longest string of ${limit} characters`,
});

// Past three bytes a character no string of the output fits: the stage stops after the step that passes that
// bound, and reports what it made so far as at least the result's size. No size here lies within a step of the
// bound. The sizes around 2^30 are where a 32-bit host ran out of memory or refused a string's room; past 2^32
// a 64-bit Windows count of the output wrapped.
test('a payload whose text no string can hold is a TypeError with its size; inflating stops past the bound', (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-longest-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const bound = 3 * limit;
  const madeWhenStopped = (Math.floor(bound / stepBytes) + 1) * stepBytes;
  for (const size of [limit + 1, 2 ** 30 - 1, 2 ** 30, 2 ** 31, 2 ** 32 + 1]) {
    const file = path.join(scratch, `${size}.bin`);
    writeRepeatedPayload(file, Buffer.from('a'), size);
    const { outcome, trace } = runBigResult('d', file);
    fs.rmSync(file);
    const made = size <= bound ? size : madeWhenStopped;
    assert.deepStrictEqual(outcome, tooLong(made, made, size > bound), `${size} bytes`);
    const steps = Math.ceil(made / stepBytes);
    if (size <= bound) {
      // The step that fills the last chunk may end the stream, or leave that to one step more.
      assert.ok(trace.length === steps || trace.length === steps + 1, `${size} bytes: ${trace.length} steps`);
      assert.deepStrictEqual([...new Set(trace.slice(0, -1))], ['4444:0'], `${size} bytes`);
      assert.strictEqual(trace.at(-1), '4444:1', `${size} bytes`);
    } else {
      assert.strictEqual(trace.length, steps, `${size} bytes: stopped after the step past the bound`);
      assert.deepStrictEqual([...new Set(trace)], ['4444:0'], `${size} bytes`);
    }
  }
});

// The host reads no more UTF-8 bytes at once than its longest string has characters, though its string of
// them may be short enough: such texts come back whole, as Latin-1 or as UTF-16 units.
test('a text of more bytes than the host\'s longest string but no more characters comes back whole', (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-longest-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const cases = [
    ['the longest string, of ASCII and one two-byte character', Buffer.from('a'), limit - 1, Buffer.from('é'), limit],
    ['three-byte characters, a third of the longest string', Buffer.from('日'), Math.floor(limit / 3) + 1,
      Buffer.alloc(0), Math.floor(limit / 3) + 1],
  ];
  for (const [name, unit, count, tail, characters] of cases) {
    const file = path.join(scratch, 'payload.bin');
    writeRepeatedPayload(file, unit, count, tail);
    assert.ok(count * unit.length + tail.length > limit, `${name}: more bytes than the longest string`);
    const { outcome, trace } = runBigResult('d', file);
    assert.deepStrictEqual(outcome, { length: characters, sha1: sha1OfRepeated(unit, count, tail) }, name);
    assert.strictEqual(trace.at(-1), '4444:1', name);
  }
});

// A 32-bit host can run short of address space where a 64-bit one never does. There, with the script's live
// data leaving only the room that the script's own decoding of a payload needs (a descrambled copy,
// zlib.inflateRawSync and the text's string), d must decode what the script has just decoded. That work's
// garbage holds much of the room until the collector runs, which the host's own allocations make it do, and an
// output gathered in pieces needs one block of its size beside them. Each run is a child of its own
// (address-space-run.js). A run shows nothing when zlib itself found no room, or the host ended the child before
// d (its heap may find no room while the ballast fills the space); at least three runs must show something.
test('in a 32-bit host with room for zlib\'s inflate of a payload and no more, d decodes the payload too', {
  skip: process.arch !== 'ia32' && 'only a 32-bit host runs out of address space',
}, (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-room-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const { wordText } = require('../fixtures/generated-text');
  const text = wordText(64 << 20);
  const payloadFile = path.join(scratch, 'payload.bin');
  fs.writeFileSync(payloadFile, encodePayload(text, table));
  const tableFile = path.join(scratch, 'table.bin');
  fs.writeFileSync(tableFile, Buffer.from(table));
  const expected = { length: text.length, sha1: crypto.createHash('sha1').update(text).digest('hex') };
  const runs = 10;
  // Room for zlib's chunks, its 64 MiB buffer and the 64 MiB string, with a little to spare.
  const roomMiB = 320;
  const outcomes = [];
  for (let run = 0; run < runs; run++) {
    const outcomeFile = path.join(scratch, `outcome-${run}.json`);
    const errorFile = path.join(scratch, `stderr-${run}.txt`);
    const errors = fs.openSync(errorFile, 'w');
    const child = spawnSync(process.execPath, ['--expose-gc', path.join(__dirname, 'address-space-run.js'),
      process.env.ADDON_MODULE, payloadFile, tableFile, String(roomMiB), outcomeFile],
    { stdio: ['ignore', 'ignore', errors] });
    fs.closeSync(errors);
    const outcome = JSON.parse(fs.readFileSync(outcomeFile, 'utf8'));
    const ended = child.status === 0 ? outcome.part : `${outcome.part}, ended with ${child.status ?? child.signal}`;
    assert.ok(ended === 'done' || outcome.part === 'filling' || outcome.part === 'zlib',
      `run ${run}: ${ended}: ${fs.readFileSync(errorFile, 'latin1')}`);
    outcomes.push(child.status === 0 ? outcome : { ended });
  }
  const shown = outcomes.filter((outcome) => outcome.zlib === text.length);
  t.diagnostic(`runs in which zlib found room: ${shown.length} of ${runs}; d decoded the payload in ` +
    `${shown.filter((outcome) => outcome.d?.sha1 === expected.sha1).length} of them`);
  // zlib found room in 6 to 10 of the 10 runs, in each of six tests measured.
  assert.ok(shown.length >= 3, `zlib found room in ${shown.length} of ${runs}: ${JSON.stringify(outcomes)}`);
  assert.deepStrictEqual(shown.map((outcome) => outcome.d), shown.map(() => expected), JSON.stringify(outcomes));
});
