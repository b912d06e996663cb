'use strict';
// The package's loader: the module named by ADDON_MODULE with the build info beside it, and the error that
// says what was tried and what to do when no module fits.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const { load } = require(path.join(root, 'lib', 'loader.js'));
const configPath = process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json');

test('the package entry point loads the module named by ADDON_MODULE and tells how it was built',
  { skip: !process.env.ADDON_MODULE && 'ADDON_MODULE not set' }, () => {
    const child = spawnSync(process.execPath, ['-e', `
      const addon = require(${JSON.stringify(root)});
      const built = require(${JSON.stringify(path.join(root, 'build-info.js'))});
      console.log(JSON.stringify({ keys: Object.keys(addon), built }));`], { encoding: 'utf8', timeout: 120000 });
    assert.strictEqual(child.status, 0, child.stderr);
    const { keys, built } = JSON.parse(child.stdout);
    assert.deepStrictEqual(keys, ['e', 'u', 'g', 'h', 'd', 'pwd', 'i']);
    assert.strictEqual(built.path, path.resolve(process.env.ADDON_MODULE));
    assert.strictEqual(built.error, null);
    // A module of the build folder has its build-info.json; the sanitizer build has none.
    if (built.info !== null) {
      const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
      assert.strictEqual(built.info.configSha256, sha256(configPath));
      assert.strictEqual(built.info.developmentConfig, sha256(configPath) === sha256(path.join(root, 'config', 'development.json')));
      assert.strictEqual(`${built.info.platform}-${built.info.arch}`, `${process.platform}-${process.arch}`);
    }
  });

test('when no module fits, the error names the host, the path tried and what to do, with the cause', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'loader-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const notAModule = path.join(folder, 'addon.node');
  fs.writeFileSync(notAModule, 'not a library');
  const prebuilt = (target) => path.join(root, 'prebuilds', target, 'addon.node');
  // What Node.js throws for a library that was mapped already and registered nothing with this load.
  const notRegistered = (file) => {
    throw Object.assign(new Error(`Module did not self-register: '${file}'.`), { code: 'ERR_DLOPEN_FAILED' });
  };
  const loadOnceInMain = 'Node.js found no registration in this file: the module stays loaded after a worker';
  const cases = [
    [{ platform: 'linux', arch: 'ia32', env: {} }, prebuilt('linux-ia32'), 'MODULE_NOT_FOUND',
      'The package has builds for win32-ia32, win32-x64, linux-x64 only'],
    [{ platform: 'darwin', arch: 'arm64', env: { ADDON_MODULE: path.join(folder, 'absent.node') } },
      path.join(folder, 'absent.node'), 'MODULE_NOT_FOUND', 'ADDON_MODULE names this file'],
    [{ platform: process.platform, arch: process.arch, env: { ADDON_MODULE: notAModule } }, notAModule,
      'ERR_DLOPEN_FAILED', 'ADDON_MODULE names this file'],
    [{ platform: 'win32', arch: 'ia32', env: { ADDON_MODULE: notAModule }, require: notRegistered }, notAModule,
      'ERR_DLOPEN_FAILED', loadOnceInMain],
    [{ platform: 'win32', arch: 'ia32', env: {}, require: notRegistered }, prebuilt('win32-ia32'),
      'ERR_DLOPEN_FAILED', loadOnceInMain],
  ];
  for (const [host, tried, causeCode, advice] of cases) {
    const target = `${host.platform}-${host.arch}`;
    assert.throws(() => load({ ...host, version: 'v99.1.2' }), (error) => {
      assert.strictEqual(error.code, 'ADDON_NO_BUILD');
      const lines = error.message.split('\n');
      assert.strictEqual(lines.length, 3, error.message);
      assert.strictEqual(lines[0], `addon: cannot load the native module for ${target} (Node.js v99.1.2).`);
      assert.ok(lines[1].startsWith(`  tried: ${tried} (`), error.message);
      assert.ok(lines[2].startsWith(`  ${advice}`), error.message);
      assert.strictEqual(error.cause.code, causeCode, target);
      return true;
    }, target);
  }
});

// In the 32-bit host a worker's end leaves the module mapped once it has handed over a result of 64 MiB or
// more, and a later worker's load then registers nothing; a load in the main thread first is one no worker
// undoes. A worker's shorter long result (a digest of 1.4 MB, which the main thread's would be handed over) is
// copied in every host and keeps nothing mapped. Each row is a child process: worker 1 makes a result of the
// row's password length and ends, then worker 2 loads the module.
test('a later worker loads the module unless an earlier one kept it mapped in a process of workers only',
  { skip: !process.env.ADDON_MODULE && 'ADDON_MODULE not set' }, (t) => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'loader-'));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const sequence = (mainFirst, passwordLength) => `
      const { Worker } = require('node:worker_threads');
      const index = ${JSON.stringify(path.join(root, 'index.js'))};
      const body = \`
        const { parentPort, workerData } = require('node:worker_threads');
        try {
          const addon = require(workerData.index);
          addon.i(() => 'x');
          parentPort.postMessage({ length: workerData.passwordLength ? addon.pwd('x'.repeat(workerData.passwordLength)).length
            : addon.h('x').length });
        } catch (error) {
          parentPort.postMessage({ code: error.code, message: error.message, cause: error.cause && error.cause.message });
        }\`;
      const run = (passwordLength) => new Promise((resolve, reject) => {
        let answer;
        new Worker(body, { eval: true, workerData: { index, passwordLength } })
          .on('message', (message) => { answer = message; }).on('error', reject).on('exit', () => resolve(answer));
      });
      (async () => {
        ${mainFirst ? 'require(index);' : ''}
        const first = await run(${passwordLength});
        const second = await run(0);
        require('node:fs').writeFileSync(process.argv[1], JSON.stringify({ first, second }));
      })();`;
    const modulePath = path.resolve(process.env.ADDON_MODULE);
    const notRegistered = (second) => {
      const lines = second.message.split('\n');
      assert.strictEqual(second.code, 'ADDON_NO_BUILD');
      assert.match(second.cause, /^Module did not self-register/);
      assert.strictEqual(lines[0], `addon: cannot load the native module for win32-ia32 (Node.js ${process.version}).`);
      assert.strictEqual(lines[1], `  tried: ${modulePath} (${second.cause})`);
      assert.match(lines[2], /load it once in the main thread before starting workers \(require\('addon'\) there\)/);
      assert.doesNotMatch(second.message, /built for/);
    };
    const loaded = (second) => assert.deepStrictEqual(second, { length: 28 });
    const handsOverLongest = process.platform === 'win32' && process.arch === 'ia32';
    const rows = [
      ['workers only, a digest of 1.4 MB', false, 1 << 20, loaded],
      ...(handsOverLongest ? [
        ['workers only, a digest of 64 MiB', false, 48 << 20, notRegistered],
        ['the main thread first, a digest of 64 MiB', true, 48 << 20, loaded],
      ] : []),
    ];
    for (const [name, mainFirst, passwordLength, check] of rows) {
      const report = path.join(folder, `${mainFirst}-${passwordLength}.json`);
      const outputFile = path.join(folder, `${mainFirst}-${passwordLength}.out`);
      const output = fs.openSync(outputFile, 'w');
      // node.exe under wine fails on a piped standard output, so the child's goes to a file.
      const child = spawnSync(process.execPath, ['-e', sequence(mainFirst, passwordLength), report],
        { stdio: ['ignore', output, output], timeout: 300000 });
      fs.closeSync(output);
      assert.strictEqual(child.status, 0, `${name}: ${fs.readFileSync(outputFile, 'utf8')}`);
      const { first, second } = JSON.parse(fs.readFileSync(report, 'utf8'));
      assert.ok(first.length >= passwordLength * 4 / 3, `${name}: ${JSON.stringify(first)}`);
      check(second);
    }
  });

test('build-info does not throw when no module loads: path and info are null, error is the loader\'s', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'loader-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const notAModule = path.join(folder, 'addon.node');
  fs.writeFileSync(notAModule, 'not a library');
  // A build-info.json beside a file that does not load describes nothing that was loaded.
  fs.writeFileSync(path.join(folder, 'build-info.json'), JSON.stringify({ platform: 'linux' }));
  const cases = [[path.join(folder, 'absent.node'), 'MODULE_NOT_FOUND'], [notAModule, 'ERR_DLOPEN_FAILED']];
  for (const [named, causeCode] of cases) {
    const child = spawnSync(process.execPath, ['-e', `
      const built = require(${JSON.stringify(path.join(root, 'build-info.js'))});
      const { path, info, error } = built;
      console.log(JSON.stringify({ keys: Object.keys(built), path, info, code: error.code, message: error.message,
        cause: error.cause.code }));`], { encoding: 'utf8', timeout: 120000, env: { ...process.env, ADDON_MODULE: named } });
    assert.strictEqual(child.status, 0, child.stderr);
    const { keys, path: loaded, info, code, message, cause } = JSON.parse(child.stdout);
    assert.deepStrictEqual({ keys, loaded, info, code, cause },
      { keys: ['path', 'info', 'error'], loaded: null, info: null, code: 'ADDON_NO_BUILD', cause: causeCode });
    assert.ok(message.startsWith(`addon: cannot load the native module for ${process.platform}-${process.arch} ` +
      `(Node.js ${process.version}).\n  tried: ${named} (`), message);
  }
});
