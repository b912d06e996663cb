'use strict';
// u against the other ways to unpack a ZipCrypto archive: Info-ZIP unzip and 7-Zip (Linux only), adm-zip's
// extractAllTo in script, and the file-system floors: the same folders and files written from memory with
// their times set on the open file, as the module sets them, and once more with each file written to a
// temporary name and moved over its own, as the module writes it; on the 1000-, 16000-entry and 64 MiB
// archives also the C floor (bench/native/write_floor.c, built beside the module), which writes the same
// without a script host, timed by itself. The Promise surface's extract against u and the C floor on the same
// archives: its time, and the longest pause of the script thread during one call of each; and extract with
// pools of 1, 2, 4 and 8 threads against unzip (Linux) and the C floor. On the 1000-, 4000- and 16000-entry
// archives u and extract with each pool size also meet the C floor on N threads (bench/native/threaded_floor.c),
// with the N, of 1, 2, 4 and 8, whose median was the fastest when the row started, under final names and
// "moved": each file named only once complete, as the module places it. On Linux, u on 1000 entries
// against unzip with the work pinned to 4 processors, quiet and then loaded (busy loops on the same
// processors, another process writing to the disk): run.js gives u's slowdown over unzip's. The archives are
// made beforehand by bench/make-archives.js in ADDON_BENCH_ARCHIVES; without it there are no archive rows.
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const AdmZip = require('adm-zip');
const { password, smallCounts, contentDir, archivePath } = require('../make-archives');
const { MiB } = require('../inputs');
const { summary } = require('../harness');
const { machine, unavailable } = require('../machine-load');

const archives = process.env.ADDON_BENCH_ARCHIVES;
const scratch = path.join(os.tmpdir(), `addon-bench-u-${process.pid}`);
let outputs = 0;
// A folder path that does not exist yet, in a parent that does.
function freshFolder() {
  fs.mkdirSync(scratch, { recursive: true });
  return path.join(scratch, `out-${outputs++}`);
}
const clearOutputs = () => fs.rmSync(scratch, { recursive: true, force: true });

function walk(dir, visit, relative = '') {
  for (const entry of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
    const name = path.join(relative, entry.name);
    if (entry.isDirectory()) {
      visit(name, null);
      walk(dir, visit, name);
    } else {
      visit(name, fs.readFileSync(path.join(dir, name)));
    }
  }
}

// Names, content digests and file times (to the second) of a tree, in one text, for comparing what two
// extractions wrote.
function treeDigest(dir) {
  const lines = [];
  walk(dir, (name, bytes) => {
    const file = bytes ? `${crypto.createHash('sha1').update(bytes).digest('hex')} ` +
      `${Math.round(fs.statSync(path.join(dir, name)).mtimeMs / 1000)}` : '/';
    lines.push(`${name.split(path.sep).join('/')} ${file}`);
  });
  return lines.sort().join('\n');
}

// The content of an archive in memory, folders first, each file with its time. Only one is held at a time.
let loaded = { name: null };
function contentOf(name) {
  if (loaded.name !== name) {
    loaded = { name: null };
    loaded = { name, ...loadContent(name) };
  }
  return loaded;
}

function loadContent(name) {
  const dir = contentDir(archives, name);
  const folders = [];
  const files = [];
  walk(dir, (relative, bytes) => {
    if (bytes) files.push({ relative, bytes, time: fs.statSync(path.join(dir, relative)).mtime });
    else folders.push(relative);
  });
  return { folders, files };
}

// What any extractor must at least do: make the folders, write the files and set their times on the open file.
// With `moved`, each file is written to a temporary name and moved over its own, so that a failed entry would
// leave nothing behind: the two floors tell the cost of that design from the rest.
function writeFloor(content, moved = false) {
  const dest = freshFolder();
  fs.mkdirSync(dest, { recursive: true });
  for (const folder of content.folders) fs.mkdirSync(path.join(dest, folder));
  for (const file of content.files) {
    const target = path.join(dest, file.relative);
    const written = moved ? path.join(path.dirname(target), '.~axbench0.tmp') : target;
    const fd = fs.openSync(written, moved ? 'wx' : 'w');
    fs.writeSync(fd, file.bytes);
    fs.futimesSync(fd, file.time, file.time);
    fs.closeSync(fd);
    if (moved) fs.renameSync(written, target);
  }
  return dest;
}

// The C floor, beside the module it is compared with; a module from elsewhere may have none.
const floorProgram = path.join(path.dirname(process.env.ADDON_MODULE || '.'),
  process.platform === 'win32' ? 'write_floor.exe' : 'write_floor');
const hasFloorProgram = fs.existsSync(floorProgram);
// The archives that the C floor and the pool sizes are measured on.
const floorCases = ['small-1000', 'small-16000', 'big'];
const poolSizes = [1, 2, 4, 8];

// The C floor into a fresh folder: the folder, with the time the program took to write it (its start and its
// loading of the content excluded).
const cFloor = (name) => () => {
  const dest = freshFolder();
  const printed = execFileSync(floorProgram, [contentDir(archives, name), dest], { encoding: 'utf8' });
  return { output: dest, nanoseconds: Number(printed) };
};
const cFloorPeers = (name) => (hasFloorProgram && floorCases.includes(name) ? [['C file-system floor', cFloor(name)]] : []);

// The C floor on N threads, beside the module too.
const threadedFloorProgram = path.join(path.dirname(floorProgram),
  process.platform === 'win32' ? 'threaded_floor.exe' : 'threaded_floor');
const hasThreadedFloor = fs.existsSync(threadedFloorProgram);
const threadedCases = smallCounts.map((count) => `small-${count}`);
const threadedFloor = (name, threads, moved) => () => {
  const dest = freshFolder();
  const printed = execFileSync(threadedFloorProgram,
    [String(threads), contentDir(archives, name), dest, ...(moved ? ['moved'] : [])], { encoding: 'utf8' });
  return { output: dest, nanoseconds: Number(printed) };
};

// The thread count of the fastest threaded floor on an archive, by its median over 7 runs of each count;
// measured once per archive and process, when the first row that needs it starts.
const floorTries = 7;
const bestFloorThreads = new Map();
function bestThreadedFloor(name, moved) {
  const key = `${name}${moved ? ', moved' : ''}`;
  if (!bestFloorThreads.has(key)) {
    const medians = poolSizes.map((threads) => {
      const times = Array.from({ length: floorTries }, () => threadedFloor(name, threads, moved)().nanoseconds);
      clearOutputs();
      return { threads, ...summary(times) };
    });
    const best = medians.reduce((a, b) => (b.median < a.median ? b : a));
    const ms = (ns) => (ns / 1e6).toPrecision(3);
    console.error(`${key}: threaded C floor, ms, median (min–max) of ${floorTries} runs: ` +
      `${medians.map((m) => `${m.threads} threads ${ms(m.median)} (${ms(m.min)}–${ms(m.max)})`).join(', ')}; ` +
      `best: ${best.threads} threads`);
    bestFloorThreads.set(key, best.threads);
  }
  return bestFloorThreads.get(key);
}

// A row against the best threaded floor: its peer and the peer's name (which gives the N) are settled when
// the row starts, so that rows left out by --only measure nothing.
const bestFloorName = (moved) => `threaded C floor${moved ? ', moved' : ''}, best N`;
const againstBestFloor = (name, row, moved) => ({ ...row, peerName: bestFloorName(moved), peer: null,
  setUp() {
    const threads = bestThreadedFloor(name, moved);
    this.peerName = `${bestFloorName(moved)}: ${threads} threads`;
    this.peer = threadedFloor(name, threads, moved);
    return null;
  } });
const bestFloorRows = (name, row) => (hasThreadedFloor && threadedCases.includes(name)
  ? [againstBestFloor(name, row, false), againstBestFloor(name, row, true)] : []);

const unzipInto = (archive) => () => {
  const dest = freshFolder();
  execFileSync('unzip', ['-q', '-P', password, archive, '-d', dest], { stdio: 'ignore' });
  return dest;
};

function peers(name) {
  const archive = archivePath(archives, name);
  const list = [
    ['adm-zip extractAllTo', () => {
      const dest = freshFolder();
      new AdmZip(archive).extractAllTo(dest, true, false, password);
      return dest;
    }],
  ];
  if (process.platform === 'linux') {
    list.unshift(
      ['Info-ZIP unzip', unzipInto(archive)],
      ['7-Zip', () => {
        const dest = freshFolder();
        execFileSync('7z', ['x', `-p${password}`, `-o${dest}`, '-y', archive], { stdio: 'ignore' });
        return dest;
      }]);
  }
  list.push(['file-system floor', () => writeFloor(contentOf(name))],
    ['file-system floor, moved', () => writeFloor(contentOf(name), true)], ...cFloorPeers(name));
  return list;
}

const cases = [...smallCounts.map((count) => [`small-${count}`, `${count} small entries`]), ['big', 'one 64 MiB entry']];
// The archives on which the script thread's pause is measured: the most entries, and the longest one.
const pauseCases = ['small-16000', 'big'];
// A self-timed side answers its folder with its time.
const folderOf = (result) => (typeof result === 'string' ? result : result.output);
const sameTree = (mine, theirs) => treeDigest(folderOf(mine)) === treeDigest(folderOf(theirs));

// u into a fresh folder, answering the folder, whose tree the other side's must match.
const uInto = (addon, archive) => () => {
  const dest = freshFolder();
  addon.u(archive, dest, password);
  return dest;
};

function uRows(addon, name, label) {
  const module = uInto(addon, archivePath(archives, name));
  const row = { name: `u, ${label}`, module, after: clearOutputs, rounds: 5, batchMs: 1, warmup: 1, agree: sameTree };
  return peers(name).map(([peerName, peer]) => ({ ...row, peerName, peer })).concat(bestFloorRows(name, row));
}

// extract into a fresh folder, with the pool size given (default: the module's own choice).
const extractInto = (promises, archive, threads) => async () => {
  const dest = freshFolder();
  await promises.extract(archive, dest, threads === undefined ? { password } : { password, threads });
  return dest;
};

function extractRows(addon, promises, name, label) {
  const archive = archivePath(archives, name);
  const row = { peerName: 'u', module: extractInto(promises, archive), peer: uInto(addon, archive),
    after: clearOutputs, rounds: 5, agree: sameTree };
  const timed = { ...row, name: `extract, ${label}`, async: true, batchMs: 1, warmup: 1 };
  const result = [timed, ...cFloorPeers(name).map(([peerName, peer]) => ({ ...timed, peerName, peer }))];
  if (pauseCases.includes(name)) result.push({ ...row, name: `worst pause, extract, ${label}`, measure: 'pause' });
  return result;
}

// The pool-size column: extract with 1, 2, 4 and 8 threads against unzip and the C floor.
// The pool-size column: extract with 1, 2, 4 and 8 threads against unzip and the C floor, and the best threaded
// C floor.
function poolRows(promises, name, label) {
  const archive = archivePath(archives, name);
  const against = floorCases.includes(name) ? [...(process.platform === 'linux' ? [['Info-ZIP unzip', unzipInto(archive)]] : []),
    ...cFloorPeers(name)] : [];
  return poolSizes.flatMap((threads) => {
    const row = { name: `extract, threads ${threads}, ${label}`, module: extractInto(promises, archive, threads),
      async: true, after: clearOutputs, rounds: 5, batchMs: 1, warmup: 1, agree: sameTree };
    return against.map(([peerName, peer]) => ({ ...row, peerName, peer })).concat(bestFloorRows(name, row));
  });
}

// u on 1000 entries against unzip, both pinned to 4 processors, on a quiet machine and on one loaded by 4 busy
// loops on those processors and a process writing to the outputs' disk; the load starts with its row and ends
// with it, and with this process.
const loadedCase = 'small-1000';
function loadedRows(addon, label) {
  const why = unavailable();
  if (why) {
    console.error(`archive rows: no loaded-machine rows: ${why}`);
    return [];
  }
  const archive = archivePath(archives, loadedCase);
  const diskDir = `${scratch}-load`;
  return ['quiet', 'loaded'].map((state) => ({
    name: `u, ${label}, 4 processors, ${state}`, peerName: 'Info-ZIP unzip', module: uInto(addon, archive),
    peer: unzipInto(archive), after: clearOutputs, rounds: 7, batchMs: 1, warmup: 1, agree: sameTree,
    setUp() {
      const stop = machine({ processors: 4, spinners: 4, diskDir, loaded: state === 'loaded' });
      return async () => {
        await stop();
        fs.rmSync(diskDir, { recursive: true, force: true });
      };
    } }));
}

function rows(addon, promises) {
  if (!archives) return [];
  const tiny = archivePath(archives, 'small-10');
  const tinyRow = { name: 'extract, 10 small entries', peerName: 'u', module: extractInto(promises, tiny),
    peer: uInto(addon, tiny), async: true, after: clearOutputs, rounds: 11, batchMs: 60, agree: sameTree };
  if (!hasFloorProgram) console.error(`archive rows: no ${floorProgram}, so no C file-system floor rows`);
  if (!hasThreadedFloor) console.error(`archive rows: no ${threadedFloorProgram}, so no threaded C floor rows`);
  return [tinyRow].concat(cases.flatMap(([name, label]) => uRows(addon, name, label)))
    .concat(cases.flatMap(([name, label]) => extractRows(addon, promises, name, label)))
    .concat(cases.flatMap(([name, label]) => poolRows(promises, name, label)))
    .concat(loadedRows(addon, cases.find(([name]) => name === loadedCase)[1]));
}

const memoryCases = {
  'u, one 64 MiB entry': {
    outputBytes: 64 * MiB,
    peerName: 'adm-zip extractAllTo',
    prepare: () => {},
    load: () => archivePath(archives, 'big'),
    module: (addon, archive) => addon.u(archive, freshFolder(), password),
    peer: (addon, archive) => new AdmZip(archive).extractAllTo(freshFolder(), true, false, password),
    after: clearOutputs,
  },
};

module.exports = { rows, memoryCases: archives ? memoryCases : {} };
