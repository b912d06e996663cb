'use strict';
// Builds payloads in the form that the module's `d` decodes: a two-byte head, then raw deflate data
// XORed byte by byte with the payload scramble table, the table index being the position modulo 255.
const zlib = require('zlib');
const { readConfiguration, isScrambleTable } = require('./configuration-rules');

const SCRAMBLE_TABLE_SIZE = 255;
const HEAD_SIZE = 2;

function checkTable(table) {
  if (!(Array.isArray(table) || ArrayBuffer.isView(table)) || !isScrambleTable(Array.from(table))) {
    throw new TypeError(`the payload scramble table must hold ${SCRAMBLE_TABLE_SIZE} integers from 0 to 255`);
  }
}

// XOR is its own inverse, so the same function scrambles and descrambles.
function scramble(data, table) {
  checkTable(table);
  const out = Buffer.from(data);
  for (let i = 0; i < out.length; i++) out[i] ^= table[i % SCRAMBLE_TABLE_SIZE];
  return out;
}

// input: a string (taken as UTF-8) or bytes. options.head: the two head bytes, which the receiver ignores.
function encodePayload(input, table, { head = [0, 0] } = {}) {
  if (typeof input !== 'string' && !ArrayBuffer.isView(input)) {
    throw new TypeError('the payload input must be a string or a Buffer');
  }
  if (head.length !== HEAD_SIZE) throw new TypeError(`the payload head must be ${HEAD_SIZE} bytes`);
  const body = zlib.deflateRawSync(typeof input === 'string' ? Buffer.from(input, 'utf8') : input);
  return Buffer.concat([Buffer.from(head), scramble(body, table)]);
}

// The table (the JSON key payload_scramble_table) of a build configuration file, which must pass the build's
// own validation: a file the build would refuse makes no payload either.
function readScrambleTable(configPath) {
  return readConfiguration(configPath).payload_scramble_table;
}

module.exports = { encodePayload, scramble, readScrambleTable, HEAD_SIZE, SCRAMBLE_TABLE_SIZE };
