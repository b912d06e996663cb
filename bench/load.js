'use strict';
// A machine's load for the bench's loaded rows, in a process of its own: `spin N`, N busy loops (pin the
// process with taskset to put them on chosen processors), or `write DIR`, a file in DIR written and flushed
// to its disk over and over. It runs until its standard input closes, so that it ends with the process that
// started it, however that one ends.
// Usage: node load.js spin N | node load.js write DIR
const fs = require('fs');
const path = require('path');
const { Worker, isMainThread, workerData } = require('worker_threads');

const chunk = 1 << 20;
// Flushed each 8 MiB and started again each 64 MiB: steady writing to the disk, not a growing file.
const flushEvery = 8;
const restartEvery = 64;

function spin() {
  for (;;);
}

function write(dir) {
  const file = path.join(dir, `load-${process.pid}.bin`);
  const bytes = Buffer.alloc(chunk, 0x5a);
  for (let written = 0; ; written++) {
    if (written % restartEvery === 0) fs.writeFileSync(file, '');
    fs.appendFileSync(file, bytes);
    if (written % flushEvery === flushEvery - 1) {
      const fd = fs.openSync(file, 'r+');
      fs.fdatasyncSync(fd);
      fs.closeSync(fd);
    }
  }
}

if (isMainThread) {
  const [kind, argument] = process.argv.slice(2);
  if (kind === 'spin' && Number.isInteger(Number(argument)) && Number(argument) >= 1) {
    for (let i = 0; i < Number(argument); i++) new Worker(__filename, { workerData: { kind } });
  } else if (kind === 'write' && argument) {
    fs.mkdirSync(argument, { recursive: true });
    new Worker(__filename, { workerData: { kind, dir: argument } });
  } else {
    console.error('load.js: usage: node load.js spin N | node load.js write DIR');
    process.exit(2);
  }
  process.stdin.on('data', () => {});
  // The file the writer leaves is in a folder that the starting process removes.
  process.stdin.on('end', () => process.exit(0));
  process.stdin.on('error', () => process.exit(0));
} else if (workerData.kind === 'spin') {
  spin();
} else {
  write(workerData.dir);
}
