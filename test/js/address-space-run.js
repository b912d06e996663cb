'use strict';
// A 32-bit host whose address space the script's own live data nearly fills, leaving room for one payload's
// zlib.inflateRawSync and its text: the script inflates the payload itself, then asks d for the same text.
// The outcome goes to a file as JSON, since node.exe under wine cannot write to a pipe, and is written as each
// part begins, so that a child that the host ends (its own heap may find no room while the space is full)
// tells where. d's trace lines go to standard output. Only the module and node:fs are loaded before the work,
// so that the room left is the script's alone.
// Run: node --expose-gc address-space-run.js MODULE PAYLOAD_FILE TABLE_FILE FREE_MIB OUTCOME_FILE
const fs = require('node:fs');
const zlib = require('node:zlib');

const ballastBlock = 16 << 20;

// What d does, in script: the body descrambled in a copy of its own, inflated and decoded.
function decodedInScript(payload, table) {
  const body = Buffer.from(payload.subarray(2));
  for (let i = 0; i < body.length; i++) body[i] ^= table[i % table.length];
  return zlib.inflateRawSync(body).toString();
}

function run([modulePath, payloadFile, tableFile, freeMiB, outcomeFile]) {
  const outcome = {};
  const report = (part) => fs.writeFileSync(outcomeFile, JSON.stringify({ ...outcome, part }));
  report('filling');
  const addon = require(modulePath);
  addon.i(() => 'x');
  const table = fs.readFileSync(tableFile);
  const payload = fs.readFileSync(payloadFile);
  const ballast = [];
  try {
    for (;;) ballast.push(new ArrayBuffer(ballastBlock));
  } catch {
    // the address space is full
  }
  ballast.length -= Math.ceil((Number(freeMiB) << 20) / ballastBlock);
  global.gc();
  outcome.ballastMiB = (ballast.length * ballastBlock) >> 20;
  report('zlib');
  try {
    outcome.zlib = decodedInScript(payload, table).length;
  } catch (error) {
    outcome.zlib = error.message;
  }
  report('d');
  try {
    const text = addon.d(payload);
    outcome.d = { length: text.length, sha1: require('./big-results').sha1OfText(text) };
  } catch (error) {
    outcome.d = { code: error.code, message: error.message };
  }
  report('done');
}

if (require.main === module) run(process.argv.slice(2));
