'use strict';
// A short soak: every function called in a loop on good and bad inputs, in a child process, must keep its
// resident memory and its open descriptors flat once warmed up.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const { fixtures } = require('./archive-fixtures');
// Growth allowed over all measured rounds: a leak of one 8 KiB read buffer per call would pass it many times over.
const RSS_BOUND = 8 * 1024 * 1024;
const sanitized = /asan/.test(process.env.LD_PRELOAD || '');

test('resident memory and descriptors stay flat over repeated calls',
  { skip: sanitized && "AddressSanitizer's quarantine keeps freed memory resident" }, (t) => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-soak-'));
    try {
      const reportPath = path.join(scratch, 'report.json');
      const child = spawnSync(process.execPath, ['--expose-gc', path.join(__dirname, 'soak-run.js'), reportPath,
        fixtures, scratch], { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'], timeout: 300000 });
      assert.strictEqual(child.signal, null, `ended by ${child.signal}`);
      assert.strictEqual(child.status, 0, child.stderr);
      const { rounds, calls, samples } = JSON.parse(fs.readFileSync(reportPath, 'utf8'));
      const [first, ...later] = samples;
      const growth = Math.max(...later.map((s) => s.rss)) - first.rss;
      const mebibytes = samples.map((s) => (s.rss / 1048576).toFixed(1)).join(' ');
      t.diagnostic(`${rounds} rounds of ${calls.length} calls: rss ${mebibytes} MiB, ` +
        (first.fds === null ? 'descriptors not counted here' : `descriptors ${samples.map((s) => s.fds).join(' ')}`));
      assert.ok(growth <= RSS_BOUND, `resident memory grew by ${growth} bytes after the warm-up`);
      if (process.platform === 'linux') {
        assert.deepStrictEqual(later.map((s) => s.fds), later.map(() => first.fds), 'open descriptors changed');
      }
    } finally {
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });
