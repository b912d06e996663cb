#!/usr/bin/env node
'use strict';
// Extraction and payload timings of the module against their peers, in one process, alternating, medians:
//   u on 1000 and 16000 small ZipCrypto entries in nested folders: vs Info-ZIP `unzip -P` and vs the
//     file-system floor (the same folders and files written from memory by Node, with their times set),
//     also with each file written to a temporary name and moved into place, as the module does;
//   u on one 64 MiB ZipCrypto entry: vs `unzip -P`;
//   d at 1 MiB and 64 MiB of output: vs script descrambling + zlib.inflateRawSync + toString.
// Ratios are peer time / module time: above 1, the module is faster. A standalone script; other benchmark
// scripts call run() or start it with --json.
//
// Usage: node bench/extraction.js [--module FILE] [--work DIR] [--rounds N] [--only u-small,u-big,d] [--json]
//        node bench/extraction.js --make-only [--work DIR]
// The archives are made with Info-ZIP zip, which only the Linux host can start: in the Windows host (under
// wine) run --make-only in Linux first on the same --work folder; rows that need unzip are left out there.
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');

const root = path.resolve(__dirname, '..');
const password = 'bench-Pa55';
const smallCounts = [1000, 16000];
const bigSize = 64 * 1024 * 1024;
const payloadSizes = [1024 * 1024, 64 * 1024 * 1024];
// 10:30:16 on 3 June 2015, local time: an even second, as MS-DOS times are.
const entryTime = new Date(2015, 5, 3, 10, 30, 16);

function parseArguments(argv) {
  const options = { module: null, work: path.join(require('os').tmpdir(), 'addon-bench-extraction'), rounds: 0,
    only: null, json: false, makeOnly: false, dChild: null };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--module') options.module = path.resolve(argv[++i]);
    else if (arg === '--work') options.work = path.resolve(argv[++i]);
    else if (arg === '--rounds') options.rounds = Number(argv[++i]);
    else if (arg === '--only') options.only = argv[++i].split(',');
    else if (arg === '--json') options.json = true;
    else if (arg === '--make-only') options.makeOnly = true;
    else if (arg === '--d-child') options.dChild = argv[++i];
    else throw new Error(`extraction.js: unknown argument '${arg}'`);
  }
  return options;
}

function defaultModule() {
  const target = `${process.platform}-${process.arch}`;
  return process.env.ADDON_MODULE || path.join(root, 'src/native/build', target, 'addon.node');
}

// Deterministic text of about the given length: words from a small generator, so that it deflates about as
// well as ordinary text does.
function makeText(length, seed) {
  const words = ['alpha', 'beta', 'gamma', 'delta', 'archive', 'entry', 'folder', 'file', 'native', 'module',
    'payload', 'signature', 'token', 'window', 'stream', 'block', 'zip', 'time', 'host', 'value'];
  let state = seed >>> 0 || 1;
  const parts = [];
  let size = 0;
  while (size < length) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    const word = words[state >>> 27 & 15] + (state & 0xfff).toString(36) + ((state >>> 12 & 7) === 0 ? '\n' : ' ');
    parts.push(word);
    size += word.length;
  }
  return parts.join('').slice(0, length);
}

function smallEntryPath(i) {
  return path.join(`a${Math.floor(i / 1000)}`, `b${Math.floor(i / 100) % 10}`, `c${Math.floor(i / 10) % 10}`,
    `f${i}.txt`);
}

function zipFolder(source, archive) {
  const made = spawnSync('zip', ['-r', '-q', '-X', '-P', password, archive, '.'], { cwd: source, stdio: 'inherit' });
  if (made.status !== 0) throw new Error(`zip failed for ${archive}`);
}

function makeArchives(work) {
  fs.mkdirSync(work, { recursive: true });
  for (const count of smallCounts) {
    const archive = path.join(work, `small-${count}.zip`);
    if (fs.existsSync(archive)) continue;
    const source = path.join(work, `source-${count}`);
    fs.rmSync(source, { recursive: true, force: true });
    for (let i = 0; i < count; ++i) {
      const file = path.join(source, smallEntryPath(i));
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, makeText(500 + (i * 37) % 3000, i + 1));
      fs.utimesSync(file, entryTime, entryTime);
    }
    zipFolder(source, archive);
    fs.rmSync(source, { recursive: true, force: true });
  }
  const big = path.join(work, 'big.zip');
  if (!fs.existsSync(big)) {
    const source = path.join(work, 'source-big');
    fs.rmSync(source, { recursive: true, force: true });
    fs.mkdirSync(source, { recursive: true });
    fs.writeFileSync(path.join(source, 'big.txt'), makeText(bigSize, 7));
    fs.utimesSync(path.join(source, 'big.txt'), entryTime, entryTime);
    zipFolder(source, big);
    fs.rmSync(source, { recursive: true, force: true });
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function timeMs(work) {
  const start = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Runs every contender once per round, in an order that turns each round, after one warm-up round.
function compare(contenders, rounds, before = () => {}) {
  const names = Object.keys(contenders);
  const times = Object.fromEntries(names.map((name) => [name, []]));
  for (let round = -1; round < rounds; ++round) {
    for (let k = 0; k < names.length; ++k) {
      const name = names[(k + Math.max(round, 0)) % names.length];
      before(name);
      const ms = timeMs(contenders[name]);
      if (round >= 0) times[name].push(ms);
    }
  }
  return Object.fromEntries(names.map((name) => [name, {
    median: median(times[name]), min: Math.min(...times[name]), max: Math.max(...times[name]) }]));
}

function listFiles(folder, prefix = '') {
  const files = [];
  for (const item of fs.readdirSync(path.join(folder, prefix), { withFileTypes: true })) {
    const relative = path.join(prefix, item.name);
    if (item.isDirectory()) files.push(...listFiles(folder, relative));
    else files.push(relative);
  }
  return files.sort();
}

// The outputs must agree, file times included, before anything is timed.
function checkSameTree(expected, actual) {
  const a = listFiles(expected);
  const b = listFiles(actual);
  if (a.join('\n') !== b.join('\n')) throw new Error(`${actual}: other files than ${expected}`);
  for (const file of a) {
    const x = fs.statSync(path.join(expected, file));
    const y = fs.statSync(path.join(actual, file));
    if (!fs.readFileSync(path.join(expected, file)).equals(fs.readFileSync(path.join(actual, file))) ||
        Math.round(x.mtimeMs / 1000) !== Math.round(y.mtimeMs / 1000)) {
      throw new Error(`${actual}/${file} differs from ${expected}/${file}`);
    }
  }
}

function hasUnzip() {
  return process.platform !== 'win32' && spawnSync('unzip', ['-v'], { stdio: 'ignore' }).status === 0;
}

function unzipTo(archive, out) {
  const run = spawnSync('unzip', ['-qq', '-o', '-P', password, archive, '-d', out], { stdio: 'inherit' });
  if (run.status !== 0) throw new Error(`unzip failed on ${archive}`);
}

// What any extractor must at least do: make the folders and write the files with their times. With `moved`,
// the floor with the extraction's fault handling: each file written to a temporary name and moved over its
// final name, so that a failed entry leaves nothing behind; the two tell the cost of that design from the rest.
function writeFloor(files, out, moved = false) {
  const made = new Set();
  for (const { name, data } of files) {
    const file = path.join(out, name);
    const folder = path.dirname(file);
    if (!made.has(folder)) {
      fs.mkdirSync(folder, { recursive: true });
      made.add(folder);
    }
    const target = moved ? path.join(folder, '.~axbench0.tmp') : file;
    const fd = fs.openSync(target, moved ? 'wx' : 'w');
    fs.writeSync(fd, data);
    fs.futimesSync(fd, entryTime, entryTime);
    fs.closeSync(fd);
    if (moved) fs.renameSync(target, file);
  }
}

function benchSmall(addon, work, count, rounds, rows) {
  const archive = path.join(work, `small-${count}.zip`);
  const outs = { module: path.join(work, 'out-module'), unzip: path.join(work, 'out-unzip'),
    floor: path.join(work, 'out-floor'), 'floor, moved': path.join(work, 'out-floor-moved') };
  const reset = (name) => {
    fs.rmSync(outs[name], { recursive: true, force: true });
    fs.mkdirSync(outs[name], { recursive: true });
  };
  reset('module');
  addon.u(archive, outs.module, password);
  const files = listFiles(outs.module).map((name) => ({ name, data: fs.readFileSync(path.join(outs.module, name)) }));
  if (files.length !== count) throw new Error(`${archive}: ${files.length} files written, ${count} expected`);
  const contenders = {
    module: () => addon.u(archive, outs.module, password),
    floor: () => writeFloor(files, outs.floor),
    'floor, moved': () => writeFloor(files, outs['floor, moved'], true),
  };
  if (hasUnzip()) contenders.unzip = () => unzipTo(archive, outs.unzip);
  for (const name of Object.keys(contenders)) {
    if (name === 'module') continue;
    reset(name);
    contenders[name]();
    checkSameTree(outs.module, outs[name]);
  }
  const result = compare(contenders, rounds, reset);
  for (const peer of Object.keys(contenders).filter((name) => name !== 'module')) {
    rows.push({ work: `u, ${count} small entries`, peer, moduleMs: result.module.median, peerMs: result[peer].median,
      moduleSpread: [result.module.min, result.module.max], ratio: result[peer].median / result.module.median });
  }
  for (const out of Object.values(outs)) fs.rmSync(out, { recursive: true, force: true });
}

function benchBig(addon, work, rounds, rows) {
  const archive = path.join(work, 'big.zip');
  const outs = { module: path.join(work, 'out-module'), unzip: path.join(work, 'out-unzip') };
  const reset = (name) => {
    fs.rmSync(outs[name], { recursive: true, force: true });
    fs.mkdirSync(outs[name], { recursive: true });
  };
  const contenders = { module: () => addon.u(archive, outs.module, password) };
  if (hasUnzip()) contenders.unzip = () => unzipTo(archive, outs.unzip);
  for (const name of Object.keys(contenders)) {
    reset(name);
    contenders[name]();
  }
  if (contenders.unzip) checkSameTree(outs.module, outs.unzip);
  const result = compare(contenders, rounds, reset);
  rows.push({ work: 'u, one 64 MiB entry', peer: contenders.unzip ? 'unzip' : null, moduleMs: result.module.median,
    peerMs: contenders.unzip ? result.unzip.median : null, moduleSpread: [result.module.min, result.module.max],
    ratio: contenders.unzip ? result.unzip.median / result.module.median : null });
  for (const out of Object.values(outs)) fs.rmSync(out, { recursive: true, force: true });
}

// d writes its trace lines to file descriptor 1 from native code, so it is timed in a child whose standard
// output is a file; the child writes its rows to the file named after --d-child.
function benchPayloadsInChild(options, rows) {
  const resultFile = path.join(options.work, 'd-rows.json');
  const traceFile = path.join(options.work, 'd-trace.txt');
  const trace = fs.openSync(traceFile, 'w');
  const args = [__filename, '--d-child', resultFile, '--module', options.module, '--work', options.work];
  if (options.rounds) args.push('--rounds', String(options.rounds));
  const child = spawnSync(process.execPath, args, { stdio: ['ignore', trace, 'inherit'] });
  fs.closeSync(trace);
  if (child.status !== 0) throw new Error('the payload benchmark child failed');
  rows.push(...JSON.parse(fs.readFileSync(resultFile, 'utf8')));
  fs.rmSync(resultFile);
  fs.rmSync(traceFile);
}

function benchPayloads(addon, rounds, resultFile) {
  const { encodePayload, readScrambleTable } = require(path.join(root, 'lib/payload-encoder.js'));
  const table = readScrambleTable(path.join(root, 'config/development.json'));
  addon.i(() => 'bench');
  const rows = [];
  for (const size of payloadSizes) {
    const text = makeText(size, 3);
    const payload = encodePayload(text, table);
    const script = () => {
      const body = Buffer.from(payload.subarray(2));
      for (let i = 0; i < body.length; ++i) body[i] ^= table[i % 255];
      return zlib.inflateRawSync(body).toString();
    };
    if (addon.d(payload) !== text || script() !== text) throw new Error('d and the script disagree');
    const result = compare({ module: () => addon.d(payload), script }, size > 4e6 ? Math.max(3, rounds >> 2) : rounds * 4);
    rows.push({ work: `d, ${size >> 20} MiB output`, peer: 'descramble + inflateRawSync + toString',
      moduleMs: result.module.median, peerMs: result.script.median,
      moduleSpread: [result.module.min, result.module.max], ratio: result.script.median / result.module.median });
  }
  fs.writeFileSync(resultFile, JSON.stringify(rows));
}

function run(options) {
  options.module = options.module || defaultModule();
  if (!fs.existsSync(path.join(options.work, 'big.zip'))) makeArchives(options.work);
  const addon = require(options.module);
  const rounds = options.rounds || 7;
  const wanted = (part) => !options.only || options.only.includes(part);
  const rows = [];
  if (wanted('u-small')) for (const count of smallCounts) benchSmall(addon, options.work, count, count > 4000 ? Math.max(3, rounds >> 1) : rounds, rows);
  if (wanted('u-big')) benchBig(addon, options.work, Math.max(3, rounds >> 1), rows);
  if (wanted('d')) benchPayloadsInChild(options, rows);
  return { host: `${process.platform}-${process.arch}`, node: process.version, module: options.module, rows };
}

function printTable(report) {
  console.log(`${report.host}, Node.js ${report.node}, ${report.module}`);
  console.log('work                         | peer                                   | module ms | peer ms  | ratio');
  for (const row of report.rows) {
    const cells = [row.work.padEnd(28), String(row.peer || '-').padEnd(38), row.moduleMs.toFixed(1).padStart(9),
      (row.peerMs == null ? '-' : row.peerMs.toFixed(1)).padStart(8), row.ratio == null ? '-' : row.ratio.toFixed(2)];
    console.log(cells.join(' | '));
  }
}

if (require.main === module) {
  const options = parseArguments(process.argv.slice(2));
  if (options.makeOnly) {
    makeArchives(options.work);
  } else if (options.dChild) {
    benchPayloads(require(options.module), options.rounds || 7, options.dChild);
  } else {
    const report = run(options);
    if (options.json) console.log(JSON.stringify(report, null, 2));
    else printTable(report);
  }
}

module.exports = { run, makeArchives };
