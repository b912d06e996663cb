'use strict';
// The benchmark: each function of the module against its peers, in this host. Prints a table of medians,
// spread and ratios (peer time / module time: above 1, the module is faster), then one of the longest pauses
// of the script thread during a call of each side, and writes them as JSON.
// Usage: node bench/run.js [--module PATH] [--json FILE] [--only ROW_PART[|ROW_PART...]] [--rounds N]
// --only keeps the rows whose name, or "NAME (PEER)", holds one of the parts: 'u, 1000' or 'entries (C file'.
// --rounds sets every row's number of rounds (a short run to try the rows). The u rows read the archives in
// ADDON_BENCH_ARCHIVES (default src/native/build/bench-archives), which this host makes when it can start zip;
// the Windows host needs them made in Linux first (node bench/make-archives.js DIR).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const root = path.resolve(__dirname, '..');
const hostBuild = process.platform === 'win32' ? 'win32-ia32' : 'linux-x64';
const options = { module: path.join(root, 'src', 'native', 'build', hostBuild, 'addon.node'),
  json: path.join(root, 'src', 'native', 'build', `bench-${hostBuild}.json`), only: '', rounds: '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options) || process.argv[i + 1] === undefined) {
    console.error(`run.js: unknown option ${process.argv[i]}`);
    process.exit(2);
  }
  options[key] = path.isAbsolute(process.argv[i + 1]) || key === 'only' || key === 'rounds' ? process.argv[i + 1]
    : path.resolve(process.argv[i + 1]);
}
if (options.rounds !== '' && !(Number.isInteger(Number(options.rounds)) && Number(options.rounds) >= 1)) {
  console.error(`run.js: --rounds takes a whole number from 1, not ${options.rounds}`);
  process.exit(2);
}
process.env.ADDON_BENCH_ARCHIVES ||= path.join(root, 'src', 'native', 'build', 'bench-archives');
if (process.platform !== 'win32') require('./make-archives').makeAll(process.env.ADDON_BENCH_ARCHIVES);
// Read after the archives' folder is settled: the u cases exist only where there are archives.
const memoryCases = { ...require('./rows/payload').memoryCases, ...require('./rows/archive').memoryCases };

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-bench-'));

// A child of this host's Node.js with its standard output (d's trace lines) in a file of the scratch folder.
function runChild(script, args) {
  const trace = fs.openSync(path.join(scratch, 'trace.txt'), 'a');
  const child = spawnSync(process.execPath, [path.join(__dirname, script), ...args],
    { stdio: ['ignore', trace, 'inherit'] });
  fs.closeSync(trace);
  if (child.status !== 0) throw new Error(`${script} ${args.join(' ')} ended with status ${child.status}`);
}

function timedRows() {
  return ['signing', 'payload', 'archive', 'listing'].flatMap((group) => {
    const resultFile = path.join(scratch, `rows-${group}.json`);
    runChild('worker.js', [options.module, group, resultFile, options.only, options.rounds]);
    return JSON.parse(fs.readFileSync(resultFile, 'utf8'));
  });
}

function memoryRows() {
  const rows = [];
  for (const name of Object.keys(memoryCases)) {
    const label = `${name} (${memoryCases[name].peerName})`;
    if (options.only && !options.only.split('|').some((part) => label.includes(part))) continue;
    // Made by a child: on Linux a child starts with its parent's peak as its own, so the parent stays small.
    const inputFile = path.join(scratch, 'input.bin');
    runChild('memory.js', [options.module, name, 'prepare', inputFile]);
    const row = { name, peerName: memoryCases[name].peerName };
    for (const side of ['module', 'peer']) {
      const resultFile = path.join(scratch, `memory-${side}.json`);
      runChild('memory.js', [options.module, name, side, inputFile, resultFile]);
      row[side] = JSON.parse(fs.readFileSync(resultFile, 'utf8')).extraPerOutput;
    }
    rows.push(row);
  }
  return rows;
}

const microseconds = (ns) => (ns / 1000).toPrecision(3);
const spread = (s, f) => `${f(s.min)}–${f(s.max)}`;

try {
  const machine = `${os.cpus()[0].model}, ${os.cpus().length} logical CPUs; Node.js ${process.version} ` +
    `${process.platform}-${process.arch}`;
  const timed = timedRows();
  const memory = memoryRows();
  console.log(`# ${machine}`);
  console.log('| work | peer | module µs (min–max) | peer µs (min–max) | ratio peer/module (min–max) |');
  console.log('|---|---|---|---|---|');
  for (const row of timed.filter((row) => row.measure === 'time')) {
    console.log(`| ${row.name} | ${row.peerName} | ${microseconds(row.module.median)} (${spread(row.module, microseconds)}) ` +
      `| ${microseconds(row.peer.median)} (${spread(row.peer, microseconds)}) ` +
      `| ${row.ratio.median.toFixed(2)} (${spread(row.ratio, (r) => r.toFixed(2))}) |`);
  }
  for (const row of memory) {
    console.log(`| ${row.name}: growth of the peak resident size during the call / output size | ${row.peerName} ` +
      `| ${row.module.toFixed(2)} | ${row.peer.toFixed(2)} | |`);
  }
  const pauses = timed.filter((row) => row.measure === 'pause');
  if (pauses.length) {
    console.log('\n| worst pause of the script thread (5 ms timer) | peer | module ms (min–max) | peer ms (min–max) |');
    console.log('|---|---|---|---|');
    const milliseconds = (ms) => ms.toPrecision(3);
    for (const row of pauses) {
      console.log(`| ${row.name} | ${row.peerName} | ${milliseconds(row.module.median)} ` +
        `(${spread(row.module, milliseconds)}) | ${milliseconds(row.peer.median)} (${spread(row.peer, milliseconds)}) |`);
    }
  }
  // How the module's extraction time grows with the number of entries.
  const moduleMedian = (name) => timed.find((row) => row.name === name)?.module.median;
  const [many, few] = [moduleMedian('u, 16000 small entries'), moduleMedian('u, 1000 small entries')];
  if (many && few) console.log(`u time, 16000 / 1000 small entries: ${(many / few).toFixed(1)}`);
  // The loaded machine's toll on u over its toll on unzip: (u loaded / u quiet) / (unzip loaded / unzip quiet),
  // which is the quiet ratio over the loaded one; its range pairs the rounds' extreme ratios.
  const rowNamed = (name) => timed.find((row) => row.name === name && row.measure === 'time');
  const [quiet, loaded] = ['quiet', 'loaded'].map((state) => rowNamed(`u, 1000 small entries, 4 processors, ${state}`));
  if (quiet && loaded) {
    const slowdown = (side) => loaded[side].median / quiet[side].median;
    console.log(`loaded machine, u on 1000 small entries on 4 processors: u ${slowdown('module').toFixed(2)} times ` +
      `slower, unzip ${slowdown('peer').toFixed(2)} times; u's slowdown / unzip's: ` +
      `${(quiet.ratio.median / loaded.ratio.median).toFixed(2)} ` +
      `(${(quiet.ratio.min / loaded.ratio.max).toFixed(2)}–${(quiet.ratio.max / loaded.ratio.min).toFixed(2)})`);
  }
  fs.mkdirSync(path.dirname(options.json), { recursive: true });
  fs.writeFileSync(options.json, JSON.stringify({ machine, module: options.module, timed, memory }, null, 2));
  console.log(`(written to ${options.json})`);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
