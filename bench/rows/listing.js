'use strict';
// The Promise surface's list and read against node-stream-zip, which reads the same archives in script: list
// on the 16,000-entry archive (no password is needed to list it), and read of a 1 MiB deflated entry from an
// unencrypted archive, since node-stream-zip reads no ZipCrypto entry. Each call opens the archive anew, on
// both sides. The archives are made beforehand by bench/make-archives.js in ADDON_BENCH_ARCHIVES; without it
// there are no rows.
const StreamZip = require('node-stream-zip');
const { archivePath } = require('../make-archives');

const archives = process.env.ADDON_BENCH_ARCHIVES;

// One text of what both sides must find: each entry's name, size and CRC-32, in the directory's order.
const listed = (entries) => entries.map(({ name, size, crc }) => `${name} ${size} ${crc >>> 0}`).join('\n');

async function streamZipEntries(file) {
  const zip = new StreamZip.async({ file });
  try {
    return Object.values(await zip.entries());
  } finally {
    await zip.close();
  }
}

async function streamZipRead(file, name) {
  const zip = new StreamZip.async({ file });
  try {
    return await zip.entryData(name);
  } finally {
    await zip.close();
  }
}

function rows(addon, promises) {
  if (!archives) return [];
  const many = archivePath(archives, 'small-16000');
  const oneMiB = archivePath(archives, 'one-mib');
  const entry = 'data/one-mib.txt';
  return [
    { name: 'list, 16000 small entries', peerName: 'node-stream-zip entries()', async: true, rounds: 11, batchMs: 200,
      module: async () => listed((await promises.list(many)).entries.map((item) => ({ ...item, crc: item.crc32 }))),
      peer: async () => listed(await streamZipEntries(many)) },
    { name: 'read, one 1 MiB entry', peerName: 'node-stream-zip entryData()', async: true, rounds: 11, batchMs: 100,
      module: () => promises.read(oneMiB, entry), peer: () => streamZipRead(oneMiB, entry),
      agree: (mine, theirs) => mine.equals(theirs) },
  ];
}

module.exports = { rows };
