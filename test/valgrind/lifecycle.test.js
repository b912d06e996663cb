'use strict';
// Lifecycle children of the Linux module under valgrind: every way a process or a worker ends must leave no
// valgrind error whose stack has a frame in addon.node, leaks among them (a Promise's record left behind when
// its worker ends). Errors without such a frame are Node's own.
// Usage: ADDON_MODULE=<addon.node> ADDON_FIXTURES=<dir> node --test test/valgrind/
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const root = path.join(__dirname, '..', '..');
const modulePath = path.resolve(process.env.ADDON_MODULE || path.join(root, 'src', 'native', 'build', 'linux-x64',
  'addon.node'));
const fixtures = path.join(path.resolve(process.env.ADDON_FIXTURES || path.join(root, 'src', 'native', 'build',
  'fixtures')), 'archive');
const { encodePayload, readScrambleTable } = require('../../lib/payload-encoder');
const table = readScrambleTable(process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-valgrind-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const load = `const addon = require(${JSON.stringify(modulePath)});`;
const goodPayload = JSON.stringify([...encodePayload('payload text', table)]);
// Every function once, on good and bad input.
const work = `
  addon.h('https://example.test/'); addon.pwd('pässword'); addon.g('u', 'id', true, 't', 1, 2, 'c');
  addon.d(Buffer.from(${goodPayload}));
  try { addon.d(Buffer.from([0, 0, 1, 2, 3])); } catch {}
  addon.u(${JSON.stringify(path.join(fixtures, 'plain.zip'))}, require('path').join(process.env.SCRATCH, String(Math.random())), 'x');
  try { addon.u('/nonexistent/archive.zip', process.env.SCRATCH, 'x'); } catch {}
`;
const worker = (body) => `const { Worker } = require('worker_threads');
  const worker = new Worker(${JSON.stringify(load)} + ${JSON.stringify(body)}, { eval: true });`;

const cases = [
  ['natural end', `${load} addon.i(() => 'answer'); ${work} setTimeout(() => {}, 10);`, 0],
  ['process.exit()', `${load} addon.i(() => 'answer'); ${work} process.exit();`, 0],
  ['uncaught exception', `${load} addon.i(() => 'answer'); ${work} throw new Error('left uncaught');`, 1],
  ['never registering with i',
    `${load} addon.h('x'); addon.pwd('y'); try { addon.d(Buffer.from([0, 0])); } catch {}`, 0],
  ['worker ended early', `${worker("addon.i(() => 'answer');")} worker.on('online', () => worker.terminate());`, 0],
  ['worker ended late', `${worker(`addon.i(() => 'answer'); ${work} require('worker_threads').parentPort.postMessage(1);
    setInterval(() => {}, 1000);`)} worker.on('message', () => worker.terminate());`, 0],
  ['worker ending on its own', `${worker(`addon.i(() => 'answer'); ${work}`)}`, 0],
  ['process.exit() beside a running worker', `${worker(`addon.i(() => 'answer'); ${work}
    require('worker_threads').parentPort.postMessage(1); setInterval(() => {}, 1000);`)}
    worker.on('message', () => process.exit(0));`, 0],
  // Each environment holds its own callback: ending one must release that one alone.
  ['worker ended while the main thread holds its own callback', `${load} addon.i(() => 'main');
    ${worker(`addon.i(() => 'answer'); ${work} require('worker_threads').parentPort.postMessage(1);
    setInterval(() => {}, 1000);`)} worker.on('message', () => worker.terminate().then(() => { ${work} }));`, 0],
  ['process.exit() while the main thread and a worker hold callbacks', `${load} addon.i(() => 'main');
    ${worker(`addon.i(() => 'answer'); ${work} require('worker_threads').parentPort.postMessage(1);
    setInterval(() => {}, 1000);`)} worker.on('message', () => process.exit(0));`, 0],
  ['worker terminated inside a failing call', `${worker(`addon.i(() => 'answer');
    require('worker_threads').parentPort.postMessage(1);
    for (;;) { try { addon.u('/nonexistent/archive.zip', '/nonexistent', 'x'); } catch {} }`)}
    worker.on('message', () => setTimeout(() => worker.terminate(), 200));`, 0],
];

// The endings of a process or a worker while addon/promises works, each also leaving no temporary file.
const { promiseEndings, leftBehind, bigAloneFiles } = require('../js/promise-endings');
const payloadPath = path.join(scratch, 'payload.bin');
fs.writeFileSync(payloadPath, encodePayload('payload text '.repeat(100000), table));
const bigPassword = JSON.parse(fs.readFileSync(path.join(fixtures, 'archives.json'), 'utf8')).passwords.nonAscii;
const endings = promiseEndings({ addon: modulePath, promises: path.join(root, 'lib', 'promises.js'),
  archive: path.join(fixtures, 'big-alone.zip'), payload: payloadPath }, bigPassword);
const destinationOf = (name) => path.join(scratch, name.replace(/\W+/g, '-'));
for (const ending of endings) cases.push([ending.name, ending.code(destinationOf(ending.name)), ending.status]);

// The errors of valgrind's XML report, each with its kind, its text and its stack's frames.
function readErrors(xmlFile) {
  const xml = fs.readFileSync(xmlFile, 'utf8');
  const field = (text, name) => (text.match(new RegExp(`<${name}>([\\s\\S]*?)</${name}>`)) || [])[1] || '';
  return [...xml.matchAll(/<error>([\s\S]*?)<\/error>/g)].map(([, error]) => ({
    kind: field(error, 'kind'),
    text: field(error, 'text') || field(error, 'what'),
    frames: [...error.matchAll(/<frame>([\s\S]*?)<\/frame>/g)].map(([, frame]) => ({
      fn: field(frame, 'fn'), obj: field(frame, 'obj') })),
  }));
}

function describe(error) {
  return `${error.kind}: ${error.text}\n` + error.frames.slice(0, 8).map((f) => `    ${f.fn} (${f.obj})`).join('\n');
}

const keepMapped = path.join(scratch, 'keep-libraries-mapped.so');
const built = spawnSync('cc', ['-shared', '-fPIC', '-o', keepMapped, path.join(__dirname, 'keep-libraries-mapped.c')],
  { encoding: 'utf8' });
if (built.status !== 0) throw new Error(`cannot build the preload that keeps libraries mapped: ${built.stderr}`);

for (const [name, code, status] of cases) {
  test(name, () => {
    const xmlFile = path.join(scratch, `${name.replace(/\W+/g, '-')}.xml`);
    const child = spawnSync('valgrind', ['--xml=yes', `--xml-file=${xmlFile}`, '--leak-check=full',
      '--show-leak-kinds=definite,indirect', '--errors-for-leak-kinds=definite,indirect',
      process.execPath, '-e', code], { encoding: 'utf8', timeout: 600000,
      env: { ...process.env, SCRATCH: scratch, ADDON_MODULE: modulePath, LD_PRELOAD: keepMapped } });
    assert.strictEqual(child.error, undefined, `valgrind: ${child.error}`);
    assert.strictEqual(child.signal, null, `ended by ${child.signal}: ${child.stderr}`);
    assert.strictEqual(child.status, status, child.stderr);
    // The host keeps the record that registration hands it for the whole process: not the module's to free.
    const moduleErrors = readErrors(xmlFile).filter((error) =>
      error.frames.some((frame) => path.basename(frame.obj) === path.basename(modulePath)) &&
      !(error.kind.startsWith('Leak_') && error.frames.some((frame) => frame.fn === 'napi_module_register')));
    assert.deepStrictEqual(moduleErrors.map(describe), [], 'valgrind errors in the module');
    assert.deepStrictEqual(leftBehind(destinationOf(name), bigAloneFiles(fixtures)), []);
  });
}
