'use strict';
// Writes the seed inputs of the fuzz targets: <dir>/<target>/<n>. The archive targets are also seeded from the
// test fixtures and the shared zip corpus by scripts/fuzz.sh.
// Usage: node test/fuzz/make-seeds.js <dir>
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { encodePayload, readScrambleTable, HEAD_SIZE } = require('../../lib/payload-encoder');
const { generatedBytes } = require('../fixtures/generated-text');
const nameDecoding = require('./name-decoding-inputs');

const root = path.join(__dirname, '..', '..');
const outDir = path.resolve(process.argv[2]);
const table = readScrambleTable(process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json'));

const body = (input) => encodePayload(input, table).subarray(HEAD_SIZE);
const longText = Buffer.from('0123456789abcdef'.repeat(4375));  // 70000 bytes: three inflate steps
const payloads = [body(''), body('plain text'), body(longText), body(Buffer.from([0, 1, 0, 255, 0])),
  body('cut short').subarray(0, 5), Buffer.concat([body('trailing bytes'), Buffer.from('after the end')])];

// The first byte picks the destination in entry_names.cpp.
const names = ['good.txt', 'a/b/c.txt', 'docs/', 'a/./c/b.txt', '../up.txt', 'a/../../up2.txt', '/abs.txt',
  '\\back.txt', 'C:/drive.txt', 'c:relative.txt', 'a\\..\\..\\up3.txt', '..', 'a/..', 'x/..\\..', 'ok\0../x'];
const entryNames = names.map((name, i) => Buffer.concat([Buffer.from([i]), Buffer.from(name)]));

const texts = ['', 'f', 'fo', 'foo', 'foob', 'fooba', 'foobar', 'déjà vu "quoted" \\ \n\t\0 end'].map(
  (text) => Buffer.from(text));
// Key length (halved), key, text: RFC 2202 cases 1, 2 and 6.
const hmacCases = [[10, Buffer.alloc(20, 0x0b), 'Hi There'], [2, Buffer.from('Jefe'), 'what do ya want for nothing?'],
  [40, Buffer.alloc(80, 0xaa), 'Test Using Larger Than Block-Size Key - Hash Key First']].map(
  ([half, key, text]) => Buffer.concat([Buffer.from([half]), key, Buffer.from(text)]));

// Bytes of four bits each, which deflate halves.
const nibbles = (length, seed) => generatedBytes(length, seed, 0, 16);

// Small ZipCrypto archives made by Info-ZIP under the password of the archive targets, each within the 64 KiB
// they are given: entries of none to three pieces of 16 KiB, stored and deflated, beside plain entries, with a
// data descriptor (zip writing to a pipe), and under another password.
function zipCryptoArchives() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-seeds-'));
  const files = { 'deflated.bin': nibbles(60000, 1), 'stored.bin': nibbles(40000, 2), 'small.txt': 'a small entry\n',
    'empty.txt': '', 'plain.txt': 'not encrypted\n' };
  for (let i = 0; i < 6; i++) files[`many/${i}.txt`] = `entry ${i}\n`.repeat(i * 60);
  for (const [name, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(work, name)), { recursive: true });
    fs.writeFileSync(path.join(work, name), bytes);
  }
  const zip = (...args) => execFileSync('zip', ['-q', '-X', ...args], { cwd: work, stdio: ['ignore', 'pipe', 'inherit'] });
  const made = (name) => fs.readFileSync(path.join(work, name));
  zip('-P', 'secret', 'deflated.zip', 'deflated.bin', 'small.txt');
  zip('-0', '-P', 'secret', 'stored.zip', 'stored.bin', 'empty.txt');
  zip('-r', '-P', 'secret', 'many.zip', 'many');
  zip('-P', 'secret', 'mixed.zip', 'small.txt');
  zip('mixed.zip', 'plain.txt');
  zip('-P', 'other', 'other.zip', 'small.txt', 'deflated.bin');
  const archives = ['deflated.zip', 'stored.zip', 'many.zip', 'mixed.zip', 'other.zip'].map(made);
  archives.push(zip('-P', 'secret', '-', 'small.txt', 'stored.bin'));
  fs.rmSync(work, { recursive: true, force: true });
  return archives;
}

// The first byte sets the output bound (255: none, 254: nothing; see inflate_paths.cpp); the rest is raw
// deflate data, the bodies above descrambled: none to three steps, exact multiples of a step, an empty
// last block after a full step, trailing bytes, a cut-off stream.
const zlib = require('zlib');
const step = 32768;
const raw = [Buffer.alloc(0), Buffer.from('plain text'), nibbles(step, 3), nibbles(2 * step, 4), nibbles(70000, 5),
  longText, Buffer.alloc(3 * step, 'a')].map((input) => zlib.deflateRawSync(input));
raw.push(Buffer.concat([zlib.deflateRawSync(nibbles(step, 6), { finishFlush: zlib.constants.Z_SYNC_FLUSH }),
  Buffer.from([0x03, 0x00])]));
raw.push(Buffer.concat([raw[3], Buffer.from('after the end')]), raw[4].subarray(0, raw[4].length - 9));
const rawPayloads = [255, 254, 0, 1, 2, 3].flatMap((bound) => raw.map((input) => Buffer.concat([Buffer.from([bound]), input])));

const seeds = { inflate: payloads, inflate_paths: rawPayloads, entry_names: entryNames,
  entry_name_decoding: nameDecoding.seeds(), styled_json: texts, base64: texts, hmac_sha1: hmacCases,
  extraction_ways: zipCryptoArchives() };
for (const [target, inputs] of Object.entries(seeds)) {
  const dir = path.join(outDir, target);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  inputs.forEach((input, i) => fs.writeFileSync(path.join(dir, String(i)), input));
}
