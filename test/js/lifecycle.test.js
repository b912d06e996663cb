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

// A worker that is ended while it is inside a module call: the call ends without a result, and neither the
// worker's end nor the process's may abort. Each body calls started() once it is about to enter its calls.
const { encodePayload, readScrambleTable } = require('../../lib/payload-encoder');
const configPath = process.env.ADDON_CONFIG || path.join(__dirname, '..', '..', 'config', 'development.json');
const goodPayload = encodePayload('x'.repeat(100000), readScrambleTable(configPath)).toString('hex');
const missingArchive = JSON.stringify(path.join(os.tmpdir(), 'no-such-folder', 'no-such-archive.zip'));
// An entry big enough that u decrypts it on a second thread while it inflates, so that the ending can come
// while that thread runs.
const archiveFixtures = require('./archive-fixtures');
const bigArchive = JSON.stringify(path.join(archiveFixtures.fixtures, 'big-alone.zip'));
const bigPassword = JSON.stringify(archiveFixtures.facts.passwords.nonAscii);
const bigDestination = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-lifecycle-'));
test.after(() => fs.rmSync(bigDestination, { recursive: true, force: true }));
const insideCall = [
  ['h refusing a wrong call', 'started(); for (;;) try { addon.h(); } catch {}'],
  ['d refusing a short payload', 'addon.i(() => "x"); started(); for (;;) try { addon.d(Buffer.from([1])); } catch {}'],
  ['d whose callback answers no text',
    'addon.i(() => 42); started(); for (;;) try { addon.d(Buffer.from([0, 0, 1])); } catch {}'],
  ['d failing to inflate', 'addon.i(() => "x"); started(); for (;;) try { addon.d(Buffer.from([0, 0, 1])); } catch {}'],
  ['d decoding', `addon.i(() => "x"); const p = Buffer.from("${goodPayload}", "hex"); started(); for (;;) addon.d(p);`],
  ['u on a missing archive',
    `started(); for (;;) try { addon.u(${missingArchive}, ${JSON.stringify(os.tmpdir())}, "pw"); } catch {}`],
  ['u reading a big entry ahead',
    `started(); for (;;) addon.u(${bigArchive}, ${JSON.stringify(bigDestination)}, ${bigPassword});`],
  ['d waiting for its callback', 'addon.i(() => { started(); for (;;); }); addon.d(Buffer.from([0, 0, 1]));'],
];

// Runs `rounds` workers one after the other, each with `body`, and ends each once it has started: by
// worker.terminate(), or by process.exit(0) from the main thread (then there is one round).
const endInsideCall = (body, ending, rounds) => `
  const { Worker } = require('node:worker_threads');
  const source = 'const { parentPort } = require("node:worker_threads");' +
    'const addon = require(' + JSON.stringify(${JSON.stringify(addonPath)}) + ');' +
    'const started = () => parentPort.postMessage("started");' + ${JSON.stringify(body)};
  let round = 0;
  const next = () => {
    const worker = new Worker(source, { eval: true });
    worker.once('message', () => setTimeout(() => ${ending === 'exit' ? 'process.exit(0)' : 'worker.terminate()'}, 5));
    worker.once('error', (error) => { console.error('worker failed: ' + error); process.exit(9); });
    worker.once('exit', () => { if (++round < ${rounds}) next(); });
  };
  next();`;

test('ending a worker inside a module call neither aborts nor ends the process', () => {
  const failures = [];
  for (const [name, body] of insideCall) {
    for (const [ending, children, rounds] of [['terminate', 1, 6], ['exit', 3, 1]]) {
      for (let child = 0; child < children; child++) {
        const run = spawnSync(process.execPath, ['-e', endInsideCall(body, ending, rounds)],
          { encoding: 'utf8', timeout: 120000, stdio: ['ignore', 'ignore', 'pipe'] });
        if (run.signal !== null || run.status !== 0 || run.stderr !== '') {
          failures.push(`${name}, ended by ${ending}: ${run.signal || run.status} ${run.stderr.split('\n')[0]}`);
        }
      }
    }
  }
  assert.deepStrictEqual(failures, []);
});

// The work of addon/promises runs on threads of the module's own: whichever way its process or its worker
// ends, the entry in progress leaves no temporary file, and nothing is said on standard error but the report of
// an uncaught exception.
const { promiseEndings, leftBehind, bigAloneFiles } = require('./promise-endings');
const { generatedBytes } = require('../fixtures/generated-text');
test('ending a process or a worker while addon/promises works stops the work cleanly', () => {
  const payloadPath = path.join(bigDestination, 'payload.bin');
  fs.writeFileSync(payloadPath, encodePayload(generatedBytes(2 << 20, 7, 0x20, 95), readScrambleTable(configPath)));
  const paths = { addon: addonPath, promises: require.resolve('../../lib/promises'), payload: payloadPath,
    archive: JSON.parse(bigArchive) };
  const failures = [];
  for (const [index, ending] of promiseEndings(paths, JSON.parse(bigPassword)).entries()) {
    const destination = path.join(bigDestination, `ending-${index}`);
    const run = spawnSync(process.execPath, ['-e', ending.code(destination)],
      { encoding: 'utf8', timeout: 120000, stdio: ['ignore', 'ignore', 'pipe'] });
    if (run.error) {
      failures.push(`${ending.name}: the child did not run: ${run.error.message}`);
      continue;
    }
    // Only Node.js's report of the uncaught exception may reach standard error.
    const quiet = ending.uncaught ? run.stderr.includes('Error: left uncaught') &&
      !/FATAL|Assertion|Segmentation|Abort/i.test(run.stderr) : run.stderr === '';
    if (run.signal !== null || run.status !== ending.status || !quiet) {
      failures.push(`${ending.name}: ${run.signal || run.status} ${run.stderr.split('\n').slice(0, 3).join(' | ')}`);
    }
    const bigFiles = bigAloneFiles(archiveFixtures.fixtures);
    for (const wrong of leftBehind(destination, bigFiles)) failures.push(`${ending.name}: ${wrong}`);
  }
  assert.deepStrictEqual(failures, []);
});

// A digest of 64 MiB, which a 32-bit host takes over rather than copies, alive when the worker that made it
// ends: the host frees it after the worker has let the module go. The main thread never loads the module.
test('a worker that ends holding a long result leaves the process running', () => {
  const make = `${load} globalThis.kept = addon.pwd("x".repeat(3 << 24));` +
    'require("node:worker_threads").parentPort.postMessage("made");';
  for (const ending of ['natural end', 'terminate']) {
    const run = spawnSync(process.execPath, ['-e', `
      const worker = new (require('node:worker_threads').Worker)(${JSON.stringify(make)}, { eval: true });
      worker.once('message', () => { if (${JSON.stringify(ending)} === 'terminate') worker.terminate(); });
      worker.once('exit', () => console.log('worker ended'));`], { encoding: 'utf8' });
    assert.strictEqual(run.signal, null, `${ending}: killed by ${run.signal}`);
    assert.strictEqual(run.status, 0, `${ending}: ${run.stderr}`);
    assert.strictEqual(run.stdout.trim(), 'worker ended', ending);
  }
});

test('a callback that ends its worker with process.exit ends only that worker', () => {
  const run = spawnSync(process.execPath, ['-e', `
    const { Worker } = require('node:worker_threads');
    const worker = new Worker('const addon = require(' + JSON.stringify(${JSON.stringify(addonPath)}) + ');' +
      'addon.i(() => process.exit(4)); addon.d(Buffer.from([0, 0, 1])); addon.h("never reached");', { eval: true });
    worker.once('exit', (code) => console.log('worker ended with ' + code));`],
  { encoding: 'utf8', timeout: 120000 });
  assert.strictEqual(run.signal, null, `killed by ${run.signal}: ${run.stderr}`);
  assert.strictEqual(run.status, 0, run.stderr);
  assert.strictEqual(run.stdout.trim(), 'worker ended with 4');
  assert.strictEqual(run.stderr, '');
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

// The module's threads for addon/promises outlive a call but not the last environment that used them: once the
// worker that alone used them has ended (and let the module go), the process has the threads it had before.
// Counted where the system tells a process's threads.
test('the threads of addon/promises end with the last environment that used them', (t) => {
  if (!fs.existsSync('/proc/self/status')) {
    t.skip('no /proc here to count threads');
    return;
  }
  const reportPath = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'addon-threads-')), 'report.json');
  t.after(() => fs.rmSync(path.dirname(reportPath), { recursive: true, force: true }));
  const work = `const addon = require(${JSON.stringify(addonPath)});
    const { decode } = require(${JSON.stringify(require.resolve('../../lib/promises'))});
    addon.i(() => 'answer');
    Promise.all(Array.from({ length: 16 }, () => decode(Buffer.from(${JSON.stringify(goodPayload)}, 'hex'),
      { trace: false }))).then(() => require('node:worker_threads').parentPort.postMessage('decoded'));`;
  const child = spawnSync(process.execPath, ['-e', `
    const fs = require('node:fs');
    const threads = () => Number(/^Threads:\\s*(\\d+)$/m.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]);
    const { Worker } = require('node:worker_threads');
    // A first worker that loads nothing: what a worker's start and end leave behind is Node.js's own.
    new Worker('', { eval: true }).on('exit', () => {
      const before = threads();
      const worker = new Worker(${JSON.stringify(work)}, { eval: true });
      let decoded = false;
      worker.on('message', () => { decoded = true; worker.terminate(); });
      worker.on('exit', () => fs.writeFileSync(process.argv[1], JSON.stringify({ decoded, before, after: threads() })));
    });`, reportPath], { encoding: 'utf8', timeout: 120000, stdio: ['ignore', 'ignore', 'pipe'] });
  assert.strictEqual(child.status, 0, child.stderr);
  const { decoded, before, after } = JSON.parse(fs.readFileSync(reportPath, 'utf8'));
  assert.deepStrictEqual({ decoded, after }, { decoded: true, after: before });
});
