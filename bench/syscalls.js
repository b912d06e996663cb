'use strict';
// The system calls per file of one u of the 1000-entry archive against the C floors' (Linux, strace), the
// threaded one also "moved", placing its files as u does: each side traced with `strace -f`, its calls counted
// by name, and failed ones by name and error. The module's count is that of a process that loads it and runs
// u, less that of the same process without the u; the floors' count starts at the making of their output
// folder, after their loading. Also the futex waits per entry, those that slept and those that found the word
// changed (EAGAIN).
// Usage: node bench/syscalls.js [MODULE] (the archives of ADDON_BENCH_ARCHIVES, as bench/run.js makes them)
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { password, contentDir, archivePath, makeAll } = require('./make-archives');

const root = path.resolve(__dirname, '..');
const build = path.join(root, 'src', 'native', 'build');
const modulePath = path.resolve(process.argv[2] || path.join(build, 'linux-x64', 'addon.node'));
const archives = process.env.ADDON_BENCH_ARCHIVES || path.join(build, 'bench-archives');
const name = 'small-1000';
const files = 1000;
if (process.platform !== 'linux') {
  console.error('syscalls.js: strace is a Linux tool');
  process.exit(2);
}
makeAll(archives);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-syscalls-'));

// The calls of a trace by name, the failed ones as "name errno", and the futex waits; only from the first line
// that holds `from`, when given. A call that another thread's call split in two lines is joined again.
function counts(traceFile, from) {
  const lines = fs.readFileSync(traceFile, 'utf8').split('\n');
  const start = from ? lines.findIndex((line) => line.includes(from)) : 0;
  if (start < 0) throw new Error(`${traceFile}: no line holds ${from}`);
  const calls = new Map();
  const add = (key) => calls.set(key, (calls.get(key) || 0) + 1);
  const pending = new Map();
  for (const line of lines.slice(start)) {
    const [, pid, rest] = line.match(/^(\d+)\s+(.*)$/) || [];
    if (!pid) continue;
    if (rest.endsWith('<unfinished ...>')) {
      pending.set(pid, rest);
      continue;
    }
    const resumed = rest.match(/^<\.\.\. [a-z_0-9]+ resumed>(.*)$/);
    const whole = resumed ? `${pending.get(pid) ?? ''}${resumed[1]}` : rest;
    pending.delete(pid);
    const call = whole.match(/^([a-z_0-9]+)\(/);
    if (!call) continue;
    add(call[1]);
    const failed = whole.match(/= -1 (E[A-Z]+)/);
    if (failed) add(`${call[1]} ${failed[1]}`);
    if (call[1] === 'futex' && /FUTEX_WAIT/.test(whole)) add(`futex wait${failed ? ` ${failed[1]}` : ''}`);
  }
  return calls;
}

function traced(label, command, args, from) {
  const traceFile = path.join(scratch, `${label}.trace`);
  execFileSync('strace', ['-f', '-qq', '-o', traceFile, command, ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
  return counts(traceFile, from);
}

// A process that loads the module and, with `run`, extracts the archive once.
const script = `const addon = require(${JSON.stringify(path.join(root, 'index.js'))});
addon.i(() => 'known to the application');
if (process.argv[1] === 'run') addon.u(process.argv[2], process.argv[3], ${JSON.stringify(password)});`;
const moduleRun = (label, mode) => {
  process.env.ADDON_MODULE = modulePath;
  return traced(label, process.execPath, ['-e', script, mode, archivePath(archives, name), path.join(scratch, label)]);
};

const floorRun = (label, program, args, after = []) => {
  const out = path.join(scratch, label);
  return traced(label, path.join(path.dirname(modulePath), program),
    [...args, contentDir(archives, name), out, ...after], `mkdir("${out}"`);
};

try {
  const loaded = moduleRun('loaded', 'skip');
  const extracted = moduleRun('u', 'run');
  const moduleCalls = new Map([...extracted].map(([key, n]) => [key, n - (loaded.get(key) || 0)]));
  const sides = [['u', moduleCalls], ['write_floor', floorRun('floor', 'write_floor', [])],
    ['threaded_floor 8', floorRun('threaded', 'threaded_floor', ['8'])],
    ['threaded_floor 8 moved', floorRun('moved', 'threaded_floor', ['8'], ['moved'])]];
  const keys = [...new Set(sides.flatMap(([, calls]) => [...calls.keys()]))]
    .filter((key) => sides.some(([, calls]) => Math.abs(calls.get(key) || 0) >= files / 100)).sort();
  const perFile = (calls, key) => ((calls.get(key) || 0) / files).toFixed(2);
  const total = (calls) => [...calls].filter(([key]) => !key.includes(' ')).reduce((sum, [, n]) => sum + n, 0);
  console.log(`System calls per file, one extraction of ${files} small entries (${name}); calls under ${files / 100} left out`);
  console.log(`| call | ${sides.map(([label]) => label).join(' | ')} |`);
  console.log(`|---|${sides.map(() => '---').join('|')}|`);
  for (const key of keys) console.log(`| ${key} | ${sides.map(([, calls]) => perFile(calls, key)).join(' | ')} |`);
  console.log('(futex wait: every FUTEX_WAIT call; futex wait EAGAIN: those that returned at once, the word changed)');
  console.log(`| all calls | ${sides.map(([, calls]) => (total(calls) / files).toFixed(2)).join(' | ')} |`);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
