'use strict';
// d against a script that descrambles the body, inflates it with zlib.inflateRawSync and decodes the text; the
// Promise surface's decode against d, and on a small payload against the same script with Node's asynchronous
// zlib.inflateRaw, which also works off the script thread.
const fs = require('fs');
const zlib = require('zlib');
const config = require('../config');
const { encodePayload, HEAD_SIZE, SCRAMBLE_TABLE_SIZE } = require('../../lib/payload-encoder');
const { wordText, MiB } = require('../inputs');

const table = Buffer.from(config.payload_scramble_table);

function scriptDecode(payload) {
  return zlib.inflateRawSync(descrambledBody(payload)).toString('utf8');
}

function descrambledBody(payload) {
  const body = Buffer.from(payload.subarray(HEAD_SIZE));
  for (let i = 0, j = 0; i < body.length; i++) {
    body[i] ^= table[j];
    if (++j === SCRAMBLE_TABLE_SIZE) j = 0;
  }
  return body;
}

const scriptDecodeAsync = (payload) => new Promise((resolve, reject) => {
  zlib.inflateRaw(descrambledBody(payload), (error, text) => (error ? reject(error) : resolve(text.toString('utf8'))));
});

const payloadOf = (size) => encodePayload(wordText(size), config.payload_scramble_table);

function rows(addon, promises) {
  const tiny = payloadOf(1024);
  const small = payloadOf(MiB);
  const large = payloadOf(64 * MiB);
  const vs = 'descramble + inflateRawSync + toString';
  return [
    { name: 'd, 1 MiB output', peerName: vs, module: () => addon.d(small), peer: () => scriptDecode(small),
      rounds: 11, batchMs: 60 },
    { name: 'd, 64 MiB output', peerName: vs, module: () => addon.d(large), peer: () => scriptDecode(large),
      rounds: 5, batchMs: 1, warmup: 1 },
    { name: 'decode, 1 KiB output', peerName: 'd', module: () => promises.decode(tiny),
      peer: () => addon.d(tiny), async: true, rounds: 11, batchMs: 60 },
    { name: 'decode, 1 KiB output', peerName: 'descramble + zlib.inflateRaw + toString',
      module: () => promises.decode(tiny, { trace: false }), peer: () => scriptDecodeAsync(tiny), async: true,
      rounds: 11, batchMs: 60 },
    { name: 'decode, 1 MiB output', peerName: 'd', module: () => promises.decode(small), peer: () => addon.d(small),
      async: true, rounds: 11, batchMs: 60 },
    { name: 'decode, 64 MiB output', peerName: 'd', module: () => promises.decode(large), peer: () => addon.d(large),
      async: true, rounds: 5, batchMs: 1, warmup: 1 },
  ];
}

// The peak-memory case: one side alone in its own process (bench/memory.js).
const memoryCases = {
  'd, 64 MiB output': {
    outputBytes: 64 * MiB,
    peerName: 'descramble + inflateRawSync + toString',
    prepare: (inputFile) => fs.writeFileSync(inputFile, payloadOf(64 * MiB)),
    load: (inputFile) => fs.readFileSync(inputFile),
    module: (addon, payload) => addon.d(payload),
    peer: (addon, payload) => scriptDecode(payload),
  },
};

module.exports = { rows, memoryCases };
