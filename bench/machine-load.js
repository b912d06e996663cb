'use strict';
// The loaded machine of the loaded rows (Linux): this process pinned to a few of its processors, with busy
// loops pinned to the same ones and another process writing to the disk of the outputs. The load processes
// end when this process closes their standard input: when the row stops them, and when this process ends in
// any way, since the system closes the pipes then.
const { execFileSync, spawn } = require('child_process');
const path = require('path');

// The processors this process may use now, as taskset lists them ("0-3,8").
function processorList(pid = process.pid) {
  return execFileSync('taskset', ['-c', '-p', String(pid)], { encoding: 'utf8' }).trim().split(': ').pop();
}

function expanded(list) {
  return list.split(',').flatMap((part) => {
    const [first, last = first] = part.split('-').map(Number);
    return Array.from({ length: last - first + 1 }, (_, i) => first + i);
  });
}

// Every thread of this process, those started later included (they inherit the mask of the thread that
// starts them), on the processors listed.
const pin = (list) => execFileSync('taskset', ['-a', '-c', '-p', list, String(process.pid)], { stdio: 'ignore' });

function startLoad(args) {
  const child = spawn(process.execPath, [path.join(__dirname, 'load.js'), ...args], { stdio: ['pipe', 'ignore', 'inherit'] });
  child.stdin.on('error', () => {});
  return child;
}

// Why there can be no loaded row in this host, or false.
function unavailable() {
  if (process.platform !== 'linux') return 'the loaded rows pin processors with taskset and run Info-ZIP unzip: Linux only';
  try {
    execFileSync('taskset', ['-V'], { stdio: 'ignore' });
  } catch {
    return 'no taskset here (util-linux)';
  }
  return expanded(processorList()).length < 4 && 'fewer than 4 processors to pin the work to';
}

// Pins this process to the first `processors` processors it may use, with `spinners` busy loops on them and
// one process, not pinned, writing to a file in `diskDir` (both unless `loaded` is false). Answers the function that ends
// the load, waits for its processes to end and gives this process its processors back.
function machine({ processors, spinners, diskDir, loaded }) {
  const before = processorList();
  const chosen = expanded(before).slice(0, processors).join(',');
  // The writer before the pinning, which its processes inherit: only the busy loops share the processors.
  const writer = loaded && startLoad(['write', diskDir]);
  pin(chosen);
  const children = loaded ? [writer, startLoad(['spin', String(spinners)])] : [];
  const ended = children.map((child) => new Promise((resolve) => child.on('exit', resolve)));
  return async () => {
    for (const child of children) child.stdin.end();
    await Promise.all(ended);
    pin(before);
  };
}

module.exports = { machine, unavailable };
