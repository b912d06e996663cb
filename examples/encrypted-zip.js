'use strict';
// Makes a small zip archive with traditional PKWARE encryption (ZipCrypto), for the examples to unpack
// wherever they run, with no zip tool at hand. Entries: { name, data } (data a Buffer or text; a name
// ending in "/" is a folder, stored unencrypted and empty, as zip tools store folders).
const crypto = require('crypto');
const zlib = require('zlib');

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crcByte = (crc, byte) => (CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8)) >>> 0;
const crc32 = (bytes) => (bytes.reduce(crcByte, 0xffffffff) ^ 0xffffffff) >>> 0;

// The stream cipher of the zip format's traditional encryption: three keys, updated with each plain byte.
function zipCrypto(password) {
  const keys = [0x12345678, 0x23456789, 0x34567890];
  const update = (byte) => {
    keys[0] = crcByte(keys[0], byte);
    keys[1] = (Math.imul(keys[1] + (keys[0] & 0xff), 134775813) + 1) >>> 0;
    keys[2] = crcByte(keys[2], keys[1] >>> 24);
  };
  for (const byte of Buffer.from(password, 'utf8')) update(byte);
  return (plain) => {
    const out = Buffer.alloc(plain.length);
    for (let n = 0; n < plain.length; n += 1) {
      const t = (keys[2] | 2) & 0xffff;
      out[n] = plain[n] ^ ((Math.imul(t, t ^ 1) >>> 8) & 0xff);
      update(plain[n]);
    }
    return out;
  };
}

// 1 May 2024, 12:00, in MS-DOS form.
const DOS_TIME = 12 << 11;
const DOS_DATE = ((2024 - 1980) << 9) | (5 << 5) | 1;

function record(entry, password) {
  const name = Buffer.from(entry.name, 'utf8');
  const plain = Buffer.from(entry.data ?? '');
  const folder = entry.name.endsWith('/');
  const crc = crc32(plain);
  let data = folder ? plain : zlib.deflateRawSync(plain);
  if (!folder) {
    // The 12-byte encryption header ends in the CRC's high byte, the check that unzip tools test the password by.
    const header = crypto.randomBytes(12);
    header[11] = crc >>> 24;
    data = zipCrypto(password)(Buffer.concat([header, data]));
  }
  return { name, data, crc, size: plain.length, flags: folder ? 0 : 1, method: folder ? 0 : 8 };
}

function header(signature, fields) {
  const buffer = Buffer.alloc(fields.reduce((sum, [width]) => sum + width, 4));
  buffer.writeUInt32LE(signature, 0);
  fields.reduce((at, [width, value]) => (buffer[width === 2 ? 'writeUInt16LE' : 'writeUInt32LE'](value, at), at + width), 4);
  return buffer;
}

function encryptedZip(entries, password) {
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const entry of entries.map((e) => record(e, password))) {
    const common = [[2, 20], [2, entry.flags], [2, entry.method], [2, DOS_TIME], [2, DOS_DATE], [4, entry.crc],
      [4, entry.data.length], [4, entry.size], [2, entry.name.length], [2, 0]];
    const local = header(0x04034b50, common);
    parts.push(local, entry.name, entry.data);
    directory.push(header(0x02014b50, [[2, 20], ...common, [2, 0], [2, 0], [2, 0], [4, 0], [4, offset]]), entry.name);
    offset += local.length + entry.name.length + entry.data.length;
  }
  const central = Buffer.concat(directory);
  const end = header(0x06054b50, [[2, 0], [2, 0], [2, entries.length], [2, entries.length], [4, central.length],
    [4, offset], [2, 0]]);
  return Buffer.concat([...parts, central, end]);
}

module.exports = { encryptedZip };
