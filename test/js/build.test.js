'use strict';
// What the build puts into the three modules: the configuration values (never the secret texts in plain
// form), the Windows module's exports and imports, and what a stripped, self-contained module leaves out.
// These checks use Linux tools, so they run there.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const buildRoot = process.env.ADDON_BUILD_ROOT || path.join(root, 'src', 'native', 'build');
const configPath = process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json');
const config = JSON.parse(fs.readFileSync(configPath, 'utf8'));
const modules = ['linux-x64', 'win32-ia32', 'win32-x64'].map((target) => path.join(buildRoot, target, 'addon.node'));
const windowsModules = { 'i686-w64-mingw32-objdump': modules[1], 'x86_64-w64-mingw32-objdump': modules[2] };
const objdumpOf = (modulePath) => Object.keys(windowsModules).find((tool) => windowsModules[tool] === modulePath) || 'objdump';
const { validate } = require(path.join(root, 'scripts', 'generate-config.js'));
const linuxOnly = { skip: process.platform === 'win32' && 'uses Linux build tools' };

// A text XORed with the key and followed by the key itself as its marker: the form the module stores.
const scrambledForm = (text, key) => Buffer.from([...Buffer.from(text, 'latin1')].map((b) => b ^ key).concat(key));

test('the token prefix and the built-in password texts are stored in scrambled form', linuxOnly, () => {
  for (const modulePath of modules) {
    const image = fs.readFileSync(modulePath);
    for (const text of [config.token_prefix, config.builtin_password_prefix, config.builtin_password_core]) {
      assert.ok(image.includes(scrambledForm(text, config.scramble_key)), `scrambled ${text} missing from ${modulePath}`);
    }
  }
});

test('the Windows modules export one symbol and import only the kernel, the C runtime and, lazily, node.exe',
  linuxOnly, () => {
    for (const [objdump, windowsModule] of Object.entries(windowsModules)) {
      // The 64-bit module's base relocations alone fill megabytes of this listing.
      const headers = execFileSync(objdump, ['-p', windowsModule], { encoding: 'utf8', maxBuffer: 64 << 20 });
      const dllNames = [...headers.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1]);
      assert.deepStrictEqual(dllNames, ['KERNEL32.dll', 'msvcrt.dll']);
      const exportTable = headers.slice(headers.indexOf('[Ordinal/Name Pointer] Table')).split('\n\n')[0];
      assert.deepStrictEqual([...exportTable.matchAll(/\[\s*\d+\] (\S+)/g)].map((m) => m[1]), ['_register_addon_']);
      // The Node-API names stand in the delay-import name table of node.exe, outside the import table; that the
      // hook binds them to the host is proven by loading under a renamed executable (lifecycle tests).
      const image = fs.readFileSync(windowsModule);
      for (const name of ['node.exe', 'napi_module_register', 'napi_create_function', 'napi_call_function']) {
        assert.ok(image.includes(Buffer.from(`${name}\0`)), `${name} missing from ${windowsModule}`);
      }
    }
  });

test('the shipped modules have no symbol table, no name of a configuration cell and no path of this machine',
  linuxOnly, () => {
    const cellNames = [...Object.keys(config), 'ScrambledCell', 'ScrambledText', '_text'];
    const paths = [...new Set([root, fs.realpathSync(root), buildRoot, fs.realpathSync(path.join(root, '.deps'))])];
    for (const modulePath of modules) {
      const symbols = execFileSync(objdumpOf(modulePath), ['-t', modulePath], { encoding: 'utf8' });
      assert.match(symbols, /SYMBOL TABLE:\s*no symbols\s*$/, modulePath);
      const image = fs.readFileSync(modulePath);
      for (const text of [...cellNames, ...paths]) {
        assert.ok(!image.includes(Buffer.from(text)), `${text} in ${modulePath}`);
      }
      // The module record's file name is the source's path inside the repository.
      assert.ok(image.includes(Buffer.from('src/native/src/addon.cpp\0')), modulePath);
    }
  });

test('the Linux module needs only the C and C++ runtimes, and Node-API from its host', linuxOnly, () => {
  const linuxModule = modules[0];
  const dynamic = execFileSync('readelf', ['-d', linuxModule], { encoding: 'utf8' });
  const needed = [...dynamic.matchAll(/\(NEEDED\)\s+Shared library: \[(\S+)\]/g)].map((m) => m[1]);
  const runtimes = ['libc.so.6', 'libm.so.6', 'libstdc++.so.6', 'libgcc_s.so.1', 'ld-linux-x86-64.so.2'];
  assert.deepStrictEqual(needed.filter((name) => !runtimes.includes(name)), [], needed.join());
  // Every undefined dynamic symbol is Node-API's, carries a version of those runtimes or is one of the C
  // runtime's optional (weak) hooks; zlib, minizip and jsoncpp are inside.
  const table = execFileSync('objdump', ['-T', linuxModule], { encoding: 'utf8' }).split('\n');
  const undefinedSymbols = table.filter((line) => line.includes('*UND*')).map((line) => line.trim().split(/\s+/));
  assert.ok(undefinedSymbols.some((fields) => fields.at(-1) === 'napi_module_register'));
  for (const fields of undefinedSymbols) {
    const [name, version] = [fields.at(-1), fields.at(-2)];
    const weak = fields[1] === 'w';
    assert.ok(name.startsWith('napi_') || weak || /^\((GLIBC|GLIBCXX|CXXABI|GCC)_[\d.]+\)$/.test(version),
      fields.join(' '));
  }
  // What it defines for the dynamic linker belongs to the C++ library's inline templates, nothing of its own.
  const defined = execFileSync('nm', ['-D', '--defined-only', '-C', linuxModule], { encoding: 'utf8' })
    .trim().split('\n').filter(Boolean).map((line) => line.split(' ').slice(2).join(' '));
  for (const name of defined) assert.match(name, /^std::/, name);
});

test('a malformed configuration is refused with the key and the rule it breaks', () => {
  const cases = [
    [{ password_salt: 'ab' }, 'key "password_salt" must be 3 uppercase ASCII letters'],
    [{ signing_key_head: 'short' }, 'key "signing_key_head" must be 7 printable ASCII characters'],
    [{ time_offset: -1 }, 'key "time_offset" must be an integer from 0 to 4294967295'],
    [{ time_offset: 2 ** 32 }, 'key "time_offset" must be an integer from 0 to 4294967295'],
    [{ scramble_key: 0 }, 'key "scramble_key" must be an integer from 1 to 255'],
    [{ token_prefix: 'ab\u00e9c' }, 'key "token_prefix" must be 4 printable ASCII characters'],
    [{ payload_scramble_table: [1, 2, 3] }, 'key "payload_scramble_table" must be an array of 255 integers'],
    [{ builtin_password_core: 'x'.repeat(16) }, 'key "builtin_password_core" must be up to 15 printable'],
    [{ surprise: 1 }, 'unknown key "surprise"'],
  ];
  for (const [change, expected] of cases) {
    const problems = validate({ ...config, ...change }, 'test.json');
    assert.strictEqual(problems.length, 1, JSON.stringify(problems));
    assert.ok(problems[0].startsWith(`test.json: ${expected}`), problems[0]);
  }
  const { time_prefix: _dropped, ...withoutKey } = config;
  assert.deepStrictEqual(validate(withoutKey, 'test.json'),
    ['test.json: missing key "time_prefix" (3 uppercase ASCII letters)']);
  assert.deepStrictEqual(validate(config, 'test.json'), []);
});

test('a build with other configuration values makes a module that uses them, and a malformed one fails',
  { ...linuxOnly, timeout: 600000 }, () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-config-'));
    try {
      // Secret texts long and odd enough that they cannot occur in the image by chance, as a short valid
      // value ("K") may: their plain form must be nowhere in the module.
      const secrets = { token_prefix: 'w#9!', builtin_password_prefix: 'Q~z%', builtin_password_core: 'k7#Vq!pL2@xR9$m' };
      const other = { ...config, ...secrets, signing_key_head: 'Other-K', signing_key_tail: 'ey-0002',
        password_salt: 'QRS', time_prefix: 'ZZY', time_offset: 0, scramble_key: 0x5a };
      const otherPath = path.join(folder, 'other.json');
      fs.writeFileSync(otherPath, JSON.stringify(other));
      const buildDir = path.join(folder, 'build');
      const configure = (configFile) => spawnSync('cmake', ['-S', root, '-B', buildDir, `-DADDON_CONFIG=${configFile}`,
        '-DADDON_UNIT_TESTS=OFF', '-DCMAKE_BUILD_TYPE=Release'], { encoding: 'utf8' });
      const build = () => spawnSync('cmake', ['--build', buildDir, '-j', String(os.cpus().length), '--target', 'addon'],
        { encoding: 'utf8' });
      assert.strictEqual(configure(otherPath).status, 0);
      const built = build();
      assert.strictEqual(built.status, 0, built.stdout + built.stderr);
      const image = fs.readFileSync(path.join(buildDir, 'addon.node'));
      for (const text of Object.values(secrets)) {
        assert.ok(!image.includes(Buffer.from(text, 'latin1')), `${text} in plain form`);
        assert.ok(image.includes(scrambledForm(text, other.scramble_key)), `scrambled ${text} missing`);
      }
      const probe = spawnSync(process.execPath, ['-e', `
        const addon = require(${JSON.stringify(path.join(buildDir, 'addon.node'))});
        console.log(JSON.stringify([addon.pwd('a'), addon.h('signed'), addon.g('u', 'id', true, 't', 1, 2, 'c')]));`],
      { encoding: 'utf8' });
      assert.strictEqual(probe.status, 0, probe.stderr);
      const [digest, signature, token] = JSON.parse(probe.stdout);
      assert.strictEqual(digest, 'QRSYQ==');
      assert.strictEqual(signature, crypto.createHmac('sha1', 'Other-Key-0002').update('signed').digest('base64'));
      assert.ok(token.startsWith('w#9!'), token);
      assert.match(Buffer.from(token.slice(4), 'base64').toString(), /"t" : "ZZY/);

      const brokenPath = path.join(folder, 'broken.json');
      fs.writeFileSync(brokenPath, JSON.stringify({ ...other, password_salt: 'qrs' }));
      assert.strictEqual(configure(brokenPath).status, 0);
      const refused = build();
      assert.notStrictEqual(refused.status, 0);
      assert.match(refused.stdout + refused.stderr, /broken\.json: key "password_salt" must be 3 uppercase ASCII letters/);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

test('the type declarations accept the module\'s use and refuse misuse', linuxOnly, () => {
  const tsc = path.join(root, 'node_modules', 'typescript', 'bin', 'tsc');
  const compiled = spawnSync(process.execPath, [tsc, '-p', path.join(root, 'test', 'types')], { encoding: 'utf8' });
  assert.strictEqual(compiled.status, 0, compiled.stdout + compiled.stderr);
});

test('the test command refuses an unknown part before it sets up or builds anything', linuxOnly, () => {
  const buildRootOfRun = path.join(os.tmpdir(), `addon-never-built-${process.pid}`);
  const run = spawnSync('bash', [path.join(root, 'scripts', 'test.sh'), 'unit', 'no-such-part'],
    { encoding: 'utf8', env: { ...process.env, ADDON_BUILD_ROOT: buildRootOfRun } });
  assert.strictEqual(run.status, 2);
  assert.match(run.stderr, /^test\.sh: unknown part 'no-such-part' \(unit linux wine wine64 sanitize fuzz valgrind package/);
  assert.strictEqual(run.stdout, '');
  assert.ok(!fs.existsSync(buildRootOfRun));
});
