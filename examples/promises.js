'use strict';
// addon/promises at work: an archive listed and its manifest read without unpacking, a wrong password told at
// once, an extraction with a progress bar, one cancelled with an AbortController, the report of what was written
// and passed over, and a payload decoded off the script thread.
// node examples/promises.js [path/to/addon.node]; ADDON_CONFIG names the build's configuration for the payload
// (in the repository, config/development.json is taken by default).
const fs = require('fs');
const os = require('os');
const path = require('path');

if (process.argv[2]) process.env.ADDON_MODULE = path.resolve(process.argv[2]);
const addon = require('addon');
const { extract, decode, list, read } = require('addon/promises');
const { encodePayload, readScrambleTable } = require('addon/payload-encoder');
const { encryptedZip } = require('./encrypted-zip');

const password = 'example password';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-promises-'));

// A few files, one big enough to take a moment, and two records that the extraction passes over.
function makeArchive() {
  const line = (n) => `line ${n}: the quick brown fox jumps over the lazy dog\n`;
  const archivePath = path.join(scratch, 'example.zip');
  fs.writeFileSync(archivePath, encryptedZip([
    { name: 'manifest.json', data: JSON.stringify({ pack: 'example', version: 3, files: 4 }) },
    { name: 'readme.txt', data: 'Hello from an encrypted archive.\n' },
    { name: 'logs/' },
    ...Array.from({ length: 4 }, (_, n) => ({
      name: `logs/day-${n + 1}.log`, data: Array.from({ length: 120000 }, (_, k) => line(k)).join(''),
    })),
    { name: '../outside.txt', data: 'never written' },
    { name: 'readme.txt', data: 'a second record of the same name' },
  ], password));
  return archivePath;
}

// One line redrawn in a terminal; one line per report elsewhere (a log, a pipe).
function progressBar({ entriesDone, entriesTotal, bytesDone, bytesTotal }) {
  const width = 30;
  const filled = bytesTotal === 0 ? width : Math.round((width * bytesDone) / bytesTotal);
  const text = `  [${'#'.repeat(filled)}${'.'.repeat(width - filled)}] ${entriesDone}/${entriesTotal} entries, ` +
    `${(bytesDone / 1048576).toFixed(1)}/${(bytesTotal / 1048576).toFixed(1)} MiB`;
  process.stdout.write(process.stdout.isTTY ? `\r${text}` : `${text}\n`);
  if (process.stdout.isTTY && entriesDone === entriesTotal && bytesDone === bytesTotal) process.stdout.write('\n');
}

// What a content pack holds, before anything is unpacked: no password needed.
async function listEntries(archivePath) {
  console.log('list:');
  for (const { name, size, compressedSize, encrypted, folder, time } of (await list(archivePath)).entries) {
    const what = folder ? 'folder' : `${size} bytes (${compressedSize} stored${encrypted ? ', encrypted' : ''})`;
    console.log(`  ${name}: ${what}, ${time ? time.toISOString() : 'no date'}`);
  }
}

// The manifest, read into memory and parsed; maxBytes keeps an entry that declares more from being read at all.
async function readManifest(archivePath) {
  const manifest = JSON.parse(await read(archivePath, 'manifest.json', { password, maxBytes: 1 << 16 }));
  console.log(`read manifest.json: pack ${manifest.pack}, version ${manifest.version}, ${manifest.files} files`);
}

// A wrong password is refused by the entry's check byte before any of its data is read. About one wrong
// password in a hundred passes that byte and fails on the data instead, with the codes of damaged data.
async function readWithWrongPassword(archivePath) {
  try {
    await read(archivePath, 'manifest.json', { password: 'not the password' });
    console.log('read with a wrong password: no failure');
  } catch (error) {
    const damaged = error.code === 'ADDON_ENTRY_CHECK' || error.code === 'ADDON_ENTRY_UNREADABLE';
    const shown = error.code === 'ADDON_WRONG_PASSWORD' ? 'The password is wrong.'
      : damaged ? 'The password is wrong, or the file is damaged.' : 'The content pack cannot be read.';
    console.log(`read with a wrong password: ${shown} (${error.code}, entry ${error.entry}: "${error.message}")`);
  }
}

const filesUnder = (folder) => fs.readdirSync(folder, { recursive: true }).sort()
  .filter((name) => fs.statSync(path.join(folder, name)).isFile());

async function extractWithProgress(archivePath) {
  console.log('extract with a progress bar:');
  const destination = path.join(scratch, 'whole');
  const report = await extract(archivePath, destination, { password, onProgress: progressBar });
  console.log(`report: ${report.entries} entries, ${report.written} written, ${report.skipped.length} passed over`);
  for (const { name, reason } of report.skipped) console.log(`  passed over ${JSON.stringify(name)}: ${reason}`);
  console.log(`  files: ${filesUnder(destination).join(', ')}`);
}

// A cancel button: the click comes while the work runs; the entry in progress leaves nothing behind.
async function extractAndCancel(archivePath) {
  console.log('extract, cancelled while it runs:');
  const destination = path.join(scratch, 'cancelled');
  const cancel = new AbortController();
  const running = extract(archivePath, destination, { password, signal: cancel.signal });
  setImmediate(() => cancel.abort());
  try {
    await running;
    console.log('  finished before the cancel arrived');
  } catch (error) {
    if (error.name !== 'AbortError') throw error;
    console.log(`  rejected: ${error.name} (${error.code}) "${error.message}", cause is the signal's reason: ` +
      `${error.cause === cancel.signal.reason}`);
  }
  const left = fs.existsSync(destination) ? filesUnder(destination) : [];
  const temporary = left.filter((name) => /^\.~ax.{6}\.tmp$/.test(path.basename(name)));
  console.log(`  left behind: ${left.length ? left.join(', ') : 'nothing'}; temporary files: ${temporary.length}`);
}

function configuration() {
  const inRepository = path.join(__dirname, '..', 'config', 'development.json');
  return process.env.ADDON_CONFIG || (fs.existsSync(inRepository) ? inRepository : null);
}

async function decodePayload() {
  const configPath = configuration();
  if (!configPath) {
    console.log('decode: skipped; set ADDON_CONFIG to the configuration the module was built with');
    return;
  }
  const payload = encodePayload('Grüße from the payload producer', readScrambleTable(configPath));
  // trace: false keeps d's "4444:<code>" lines off standard output.
  console.log(`decode(<${payload.length}-byte payload>) = ${JSON.stringify(await decode(payload, { trace: false }))}`);
}

async function main() {
  // decode calls the registered callback, as d does; extract with a password does not need it.
  addon.i(() => 'demo-answer');
  const archivePath = makeArchive();
  await listEntries(archivePath);
  await readManifest(archivePath);
  await readWithWrongPassword(archivePath);
  await extractWithProgress(archivePath);
  await extractAndCancel(archivePath);
  await decodePayload();
}

main().finally(() => fs.rmSync(scratch, { recursive: true, force: true })).catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
