'use strict';
// Inputs of the entry_name_decoding fuzz target: a selector byte (bits 0-2 the destination, bit 3 the UTF-8
// flag, bits 4-7 other flag bits), the length of the extra fields, the extra fields, the stored name. seeds()
// are the cases of the decoding; inputs(count) adds mutations of them made by a seeded generator, the same on
// every run, for the Windows build that replays saved inputs (scripts/test.sh wine932).
// Usage: node test/fuzz/name-decoding-inputs.js <dir> <count>
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const UTF8_FLAG = 0x08;

function input(selector, extra, name) {
  if (extra.length > 255) throw new Error(`extra fields of ${extra.length} bytes do not fit the length byte`);
  return Buffer.concat([Buffer.from([selector, extra.length]), extra, name]);
}

function field(id, data) {
  const head = Buffer.alloc(4);
  head.writeUInt16LE(id, 0);
  head.writeUInt16LE(data.length, 2);
  return Buffer.concat([head, data]);
}

// An Info-ZIP Unicode Path field for the stored name; Node's zlib gives the CRC.
function unicodePath(stored, name, { crc = zlib.crc32(stored), version = 1 } = {}) {
  const head = Buffer.alloc(5);
  head.writeUInt8(version, 0);
  head.writeUInt32LE(crc >>> 0, 1);
  return field(0x7075, Buffer.concat([head, Buffer.from(name)]));
}

const bytes = (...values) => Buffer.from(values);
const text = (value) => Buffer.from(value, 'latin1');
const none = Buffer.alloc(0);
const timestamp = field(0x5455, bytes(1, 0, 0, 0, 0));

// Shift-JIS (code page 932) names; 表 (95 5C) and ソ (83 5C) end in the byte of '\'.
const sjis = {
  table: bytes(0x95, 0x5c),
  so: bytes(0x83, 0x5c),
  soft: bytes(0x83, 0x5c, 0x83, 0x74, 0x83, 0x67),
  yotei: bytes(0x97, 0x5c, 0x92, 0xe8),
  halfwidth: bytes(0xb1, 0xb2),
};
const join = (...parts) => Buffer.concat(parts.map((part) => (typeof part === 'string' ? text(part) : part)));

function seeds() {
  const grusse = Buffer.from('Grüße.txt');
  return [
    // The flag: UTF-8 as it is, valid or not (a cut sequence, an overlong '/', an encoded surrogate).
    input(UTF8_FLAG, none, Buffer.from('Grüße/日本語.txt')),
    input(UTF8_FLAG | 1, none, bytes(0x62, 0x61, 0x64, 0xc3, 0x28)),
    input(UTF8_FLAG | 2, none, join('a', bytes(0xc0, 0xaf), '..', bytes(0xc0, 0xaf), 'up')),
    input(UTF8_FLAG, none, join(bytes(0xed, 0xa0, 0x80), '.txt')),
    input(UTF8_FLAG | 0x10, none, join('x', bytes(0xe6, 0x97))),
    // The flag wins over a field.
    input(UTF8_FLAG, unicodePath(text('plain.txt'), '../other.txt'), text('plain.txt')),
    // Unicode Path fields: the CRC of the stored name, after another field, of another name, version 2, not
    // valid UTF-8, naming a way out.
    input(0, unicodePath(text('Grusse.txt'), grusse), text('Grusse.txt')),
    input(1, Buffer.concat([timestamp, unicodePath(text('Grusse.txt'), grusse)]), text('Grusse.txt')),
    input(2, unicodePath(text('Grusse.txt'), '../evil.txt', { crc: zlib.crc32('Grusse.txt') ^ 1 }), text('Grusse.txt')),
    input(3, unicodePath(text('Grusse.txt'), grusse, { version: 2 }), text('Grusse.txt')),
    input(4, unicodePath(sjis.table, bytes(0xff, 0x2e)), sjis.table),
    input(5, unicodePath(text('safe.txt'), 'a/../../up.txt'), text('safe.txt')),
    input(0, unicodePath(join(sjis.soft, '/readme.txt'), '\u30bd\u30d5\u30c8/readme.txt'),
      join(sjis.soft, '/readme.txt')),
    // A field cut short, and the header of one longer than the fields.
    input(1, unicodePath(text('a.txt'), 'b.txt').subarray(0, 9), text('a.txt')),
    input(2, field(0x7075, text('x')).subarray(0, 3), text('a.txt')),
    // Code page names: 0x5C as a trail byte, before dots and separators, a lead byte at the end, a lead byte
    // before a byte that no character has, single high bytes.
    input(0, none, join(sjis.table, '.txt')),
    input(1, none, join(sjis.soft, '/readme.txt')),
    input(2, none, join(sjis.yotei, '\\new\\', sjis.table, '.txt')),
    input(3, none, join(sjis.so, '..\\', sjis.so, '..\\up.txt')),
    input(4, none, join('a', sjis.table, '\\..\\', sjis.table)),
    input(5, none, join('cut', bytes(0x95))),
    input(0, none, join(bytes(0x81, 0x20), 'x')),
    input(1, none, join(sjis.halfwidth, bytes(0x80, 0xa0, 0xfd), '.txt')),
    input(2, none, join('..', sjis.table)),
    input(3, none, text('../plain.txt')),
    input(4, none, none),
  ];
}

// mulberry32: small, and the same sequence for a seed everywhere.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Bytes that the decoding and the name rules turn on: separators, dots, spaces, colons, zero, Shift-JIS lead
// and trail bytes, UTF-8 lead and continuation bytes.
const telling = [0x5c, 0x2f, 0x2e, 0x20, 0x3a, 0x00, 0x81, 0x83, 0x95, 0x9f, 0xe0, 0xfc, 0x40, 0x7e, 0x80, 0xa1,
  0xdf, 0xfd, 0xc3, 0xe6, 0xed, 0xf4, 0xbf];
// Pieces of names: Shift-JIS characters, UTF-8 characters, and what leaves a folder.
const pieces = [sjis.table, sjis.so, sjis.soft, sjis.yotei, sjis.halfwidth, text('..'), text('.'), text('/'),
  text('\\'), text('a'), text('C:'), text('CON'), text(' '), Buffer.from('日本'), Buffer.from('ü')];

function mutated(random, seed) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  let out = Buffer.from(seed);
  for (let step = 1 + Math.floor(random() * 4); step > 0; step--) {
    const at = Math.floor(random() * (out.length + 1));
    switch (Math.floor(random() * 5)) {
      case 0: if (out.length > 0) out[at % out.length] ^= 1 << Math.floor(random() * 8); break;
      case 1: out = Buffer.concat([out.subarray(0, at), bytes(pick(telling)), out.subarray(at)]); break;
      case 2: out = Buffer.concat([out.subarray(0, at), out.subarray(at + 1)]); break;
      case 3: if (out.length > 2) out[2 + (at % (out.length - 2))] = pick(telling); break;
      default: out = Buffer.concat([out, pick(pieces)]);
    }
  }
  return out;
}

// A name of pieces with its own Unicode Path field, of its CRC or another, or none: byte mutations alone
// would seldom keep a field's CRC that of its name.
function composed(random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const parts = [];
  for (let count = 1 + Math.floor(random() * 6); count > 0; count--) parts.push(pick(pieces));
  const name = Buffer.concat(parts);
  const selector = Math.floor(random() * 256);
  const utf8 = Buffer.concat([pick(pieces), text('/'), pick(pieces)]);
  const extra = [none, unicodePath(name, utf8), unicodePath(name, utf8, { crc: zlib.crc32(name) ^ 0x80 }),
    Buffer.concat([timestamp, unicodePath(name, utf8)])][Math.floor(random() * 4)];
  return input(selector, extra, name);
}

function inputs(count) {
  const random = generator(932);
  const all = seeds();
  const base = all.slice();
  while (all.length < count) {
    all.push(random() < 0.5 ? mutated(random, base[Math.floor(random() * base.length)]) : composed(random));
  }
  return all;
}

module.exports = { seeds, inputs };

if (require.main === module) {
  const [dir, count] = process.argv.slice(2);
  if (!dir || !(Number(count) > 0)) throw new Error('usage: node test/fuzz/name-decoding-inputs.js <dir> <count>');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  inputs(Number(count)).forEach((bytes, i) => fs.writeFileSync(path.join(dir, String(i).padStart(5, '0')), bytes));
}
