'use strict';
// Child process of soak.test.js: calls every function in a loop on good and bad inputs and writes the
// resident memory and the open descriptor count, sampled after a garbage collection, to the report file.
// Usage: node --expose-gc soak-run.js <report file> <archive fixtures dir> <scratch dir>
const fs = require('fs');
const path = require('path');
const assert = require('assert');
const addon = require('./addon');
const { encodePayload, readScrambleTable } = require('../../lib/payload-encoder');

const [reportPath, fixtures, scratch] = process.argv.slice(2);
const root = path.join(__dirname, '..', '..');
const table = readScrambleTable(process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json'));
const WARM_UP_ROUNDS = 300;
const ROUNDS_PER_SAMPLE = 300;
const SAMPLES = 5;

const text = 'soak text, déjà vu\n'.repeat(200);
const goodPayload = encodePayload(text, table);
const corruptPayload = Buffer.concat([goodPayload.subarray(0, 2), Buffer.from('\xff\xfe not deflate data', 'latin1')]);
const archive = path.join(fixtures, 'plain.zip');
const missingArchive = path.join(scratch, 'missing.zip');
const destination = path.join(scratch, 'out');
const callback = () => 'soak answer';

function throwsTypeError(call) {
  assert.throws(call, TypeError);
  return 'TypeError';
}

// Each call's result must stay what it was in the first round.
const calls = {
  h: () => addon.h('https://example.test/path?q=1'),
  'h without arguments': () => throwsTypeError(() => addon.h()),
  g: () => addon.g('https://example.test/', 'user', true, 'token', 7, -3, 'campaign').length,
  pwd: () => addon.pwd('pässwörd'),
  'pwd of a number': () => throwsTypeError(() => addon.pwd(42)),
  'd good': () => addon.d(goodPayload) === text,
  'd corrupt': () => throwsTypeError(() => addon.d(corruptPayload)),
  'u small archive': () => addon.u(archive, destination, 'unused'),
  'u missing archive': () => throwsTypeError(() => addon.u(missingArchive, destination, 'unused')),
  i: () => addon.i(callback),
};
addon.i(callback);
const expected = Object.fromEntries(Object.entries(calls).map(([name, call]) => [name, call()]));
assert.strictEqual(expected['d good'], true);
assert.strictEqual(expected['u small archive'], true);

function round() {
  for (const [name, call] of Object.entries(calls)) assert.strictEqual(call(), expected[name], name);
}

// Windows has no cheap count of a process's handles, so descriptors are counted on Linux only.
function sample() {
  global.gc();
  const fds = process.platform === 'linux' ? fs.readdirSync('/proc/self/fd').length : null;
  return { rss: process.memoryUsage().rss, fds };
}

for (let i = 0; i < WARM_UP_ROUNDS; i++) round();
const samples = [sample()];
for (let s = 0; s < SAMPLES; s++) {
  for (let i = 0; i < ROUNDS_PER_SAMPLE; i++) round();
  samples.push(sample());
}
fs.writeFileSync(reportPath, JSON.stringify({ rounds: SAMPLES * ROUNDS_PER_SAMPLE, calls: Object.keys(calls), samples }));
