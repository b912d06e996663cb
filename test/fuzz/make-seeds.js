'use strict';
// Writes the seed inputs of the fuzz targets that take no archives: <dir>/<target>/<n>. The archive target
// is seeded from the test fixtures and the shared zip corpus by scripts/fuzz.sh instead.
// Usage: node test/fuzz/make-seeds.js <dir>
const fs = require('fs');
const path = require('path');
const { encodePayload, readScrambleTable, HEAD_SIZE } = require('../../lib/payload-encoder');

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

const seeds = { inflate: payloads, entry_names: entryNames, styled_json: texts, base64: texts, hmac_sha1: hmacCases };
for (const [target, inputs] of Object.entries(seeds)) {
  const dir = path.join(outDir, target);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  inputs.forEach((input, i) => fs.writeFileSync(path.join(dir, String(i)), input));
}
