'use strict';
// How a process that holds a registered callback ends, and which executable the module binds to.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const addonPath = require.resolve('./addon.js');
const load = `const addon = require(${JSON.stringify(addonPath)});`;
const preamble = `${load} addon.i(() => 'answer');`;

test('a process holding a callback ends with the status that Node.js gives it', () => {
  const endings = [
    ['natural end', 'setTimeout(() => {}, 10);', 0],
    ['process.exit()', 'process.exit();', 0],
    ['process.exit(3)', 'process.exit(3);', 3],
    ['uncaught exception', 'throw new Error("left uncaught");', 1],
    ['worker holding it, ended by the process', 'new (require("node:worker_threads").Worker)(' +
      '"require(" + JSON.stringify(' + JSON.stringify(addonPath) + ') + ").i(() => 1); setInterval(() => {}, 1000);",' +
      ' { eval: true }); setTimeout(() => process.exit(0), 500);', 0],
  ];
  for (const [name, code, status] of endings) {
    const registration = name.startsWith('worker') ? load : preamble;
    const child = spawnSync(process.execPath, ['-e', registration + code], { encoding: 'utf8', timeout: 120000 });
    assert.strictEqual(child.signal, null, `${name}: ended by ${child.signal}`);
    assert.strictEqual(child.status, status, `${name}: ${child.stderr}`);
    assert.doesNotMatch(child.stderr, /FATAL|Assertion|Segmentation/i, name);
  }
});

test('the Windows module binds Node-API to a host executable of any name',
  { skip: process.platform !== 'win32' && 'Windows host only' }, () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'host-'));
    const host = path.join(folder, 'Desktop App.exe');
    fs.copyFileSync(process.execPath, host);
    try {
      const child = spawnSync(host, ['-e', `${preamble} console.log(Object.keys(addon).join(), addon.h('x').length);`],
        { encoding: 'utf8', timeout: 120000 });
      assert.strictEqual(child.status, 0, child.stderr);
      assert.strictEqual(child.stdout.trim(), 'e,u,g,h,d,pwd,i 28');
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
