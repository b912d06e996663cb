#!/usr/bin/env node
// `npm test`: on Windows the script tests against the host's module (scripts/test-windows.js); elsewhere the
// test command of the README, bash scripts/test.sh, with the parts given after `--`.
'use strict';
const path = require('path');
const { spawnSync } = require('child_process');

const script = process.platform === 'win32' ? [process.execPath, path.join(__dirname, 'test-windows.js')]
  : ['bash', path.join(__dirname, 'test.sh')];
const run = spawnSync(script[0], [...script.slice(1), ...process.argv.slice(2)], { stdio: 'inherit' });
if (run.error) {
  console.error(`npm-test.js: cannot start ${script[0]}: ${run.error.message}`);
  process.exitCode = 2;
} else {
  process.exitCode = run.status === null ? 1 : run.status;
}
