'use strict';
// What the build puts into the three modules: the configuration values (never the secret texts in plain
// form), the Windows module's exports and imports, and what a stripped, self-contained module leaves out; how
// the build refuses an unfit configuration or a minizip patch that no longer applies, and that its lists name
// every source. These checks use Linux tools, so they run there. Each part of scripts/test.sh builds only the
// targets it uses: a check of a module that is not built is skipped, naming the build it needs.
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
const { validate } = require(path.join(root, 'lib', 'configuration-rules.js'));
const linuxOnly = { skip: process.platform === 'win32' && 'uses Linux build tools' };
const jobs = () => execFileSync('nproc', { encoding: 'utf8' }).trim();

// target: [the build.sh target that makes it, the objdump that reads it]
const builds = {
  'linux-x64': ['linux', 'objdump'],
  'win32-ia32': ['win32', 'i686-w64-mingw32-objdump'],
  'win32-x64': ['win64', 'x86_64-w64-mingw32-objdump'],
};
const moduleOf = (target) => path.join(buildRoot, target, 'addon.node');
const configSha256 = crypto.createHash('sha256').update(fs.readFileSync(configPath)).digest('hex');
// Why a target's module cannot be checked here, or false: absent, or built with another configuration.
function unchecked(target) {
  const build = `bash scripts/build.sh ${builds[target][0]}`;
  if (!fs.existsSync(moduleOf(target))) return `needs the ${target} build: ${build}`;
  const info = JSON.parse(fs.readFileSync(path.join(buildRoot, target, 'build-info.json'), 'utf8'));
  return info.configSha256 !== configSha256 && `the ${target} build has another configuration: ${build}`;
}
// One subtest per module, skipped when it cannot be checked.
async function eachModule(t, targets, check) {
  for (const target of targets) {
    await t.test(target, { skip: unchecked(target) }, () => check(moduleOf(target), builds[target][1]));
  }
}
const allTargets = Object.keys(builds);
const windowsTargets = ['win32-ia32', 'win32-x64'];

// A text XORed with the key and followed by the key itself as its marker: the form the module stores.
const scrambledForm = (text, key) => Buffer.from([...Buffer.from(text, 'latin1')].map((b) => b ^ key).concat(key));

test('the token prefix and the built-in password texts are stored in scrambled form', linuxOnly, (t) =>
  eachModule(t, allTargets, (modulePath) => {
    const image = fs.readFileSync(modulePath);
    for (const text of [config.token_prefix, config.builtin_password_prefix, config.builtin_password_core]) {
      assert.ok(image.includes(scrambledForm(text, config.scramble_key)), `scrambled ${text} missing from ${modulePath}`);
    }
  }));

test('the Windows modules export one symbol and import only the kernel, the C runtime and, lazily, node.exe',
  linuxOnly, (t) => eachModule(t, windowsTargets, (windowsModule, objdump) => {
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
  }));

test('the shipped modules have no symbol table, no name of a configuration cell and no path of this machine',
  linuxOnly, (t) => {
    const cellNames = [...Object.keys(config), 'ScrambledCell', 'ScrambledText', '_text'];
    const paths = [...new Set([root, fs.realpathSync(root), buildRoot, fs.realpathSync(path.join(root, '.deps'))])];
    return eachModule(t, allTargets, (modulePath, objdump) => {
      const symbols = execFileSync(objdump, ['-t', modulePath], { encoding: 'utf8' });
      assert.match(symbols, /SYMBOL TABLE:\s*no symbols\s*$/, modulePath);
      const image = fs.readFileSync(modulePath);
      for (const text of [...cellNames, ...paths]) {
        assert.ok(!image.includes(Buffer.from(text)), `${text} in ${modulePath}`);
      }
      // The module record's file name is the source's path inside the repository.
      assert.ok(image.includes(Buffer.from('src/native/src/addon.cpp\0')), modulePath);
    });
  });

test('the Linux module needs only the C and C++ runtimes, and Node-API from its host', linuxOnly, (t) =>
  eachModule(t, ['linux-x64'], (linuxModule) => {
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
  }));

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

test('a build with other configuration values makes a module that uses them, and an unfit one fails at once',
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
      const configure = (configFile, dir = buildDir, options = []) => spawnSync('cmake', ['-S', root, '-B', dir,
        `-DADDON_CONFIG=${configFile}`, '-DADDON_UNIT_TESTS=OFF', '-DCMAKE_BUILD_TYPE=Release', ...options],
      { encoding: 'utf8' });
      const build = () => spawnSync('cmake', ['--build', buildDir, '-j', jobs(), '--target', 'addon'],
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

      // The file is validated when CMake configures, before any dependency is looked at, let alone compiled:
      // a missing dependency folder is not even noticed.
      const brokenPath = path.join(folder, 'broken.json');
      const rule = 'key "password_salt" must be 3 uppercase ASCII letters';
      fs.writeFileSync(brokenPath, JSON.stringify({ ...other, password_salt: 'qrs' }));
      const freshDir = path.join(folder, 'fresh');
      const refused = configure(brokenPath, freshDir, [`-DADDON_DEPS_DIR=${path.join(folder, 'no-deps')}`]);
      assert.notStrictEqual(refused.status, 0);
      assert.ok(refused.stderr.includes(`${brokenPath}: ${rule}\n`), refused.stderr);
      assert.doesNotMatch(refused.stderr, /not unpacked|run scripts\/setup\.sh/);
      assert.ok(!fs.existsSync(path.join(freshDir, 'Makefile')));
      // A built folder whose file turns unfit refuses it at its next build, compiling nothing.
      const moduleTime = fs.statSync(path.join(buildDir, 'addon.node')).mtimeMs;
      fs.copyFileSync(brokenPath, otherPath);
      const rebuilt = build();
      assert.notStrictEqual(rebuilt.status, 0);
      assert.ok(rebuilt.stderr.includes(`${otherPath}: ${rule}\n`), rebuilt.stdout + rebuilt.stderr);
      assert.doesNotMatch(rebuilt.stdout, /Building (C|CXX) object/);
      assert.strictEqual(fs.statSync(path.join(buildDir, 'addon.node')).mtimeMs, moduleTime);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

// A scratch copy of the pinned zlib source holding only its changelog, for configurations that must fail; the
// configuration reads nothing else of it before it fails. Returns the scratch folder, the copy and the original.
function zlibSourceCopy(t, prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const depsDir = process.env.ADDON_DEPS_DIR || path.join(root, '.deps');
  const zlibName = fs.readdirSync(depsDir).find((name) => /^zlib-\d/.test(name));
  const copy = path.join(folder, 'deps', zlibName);
  fs.mkdirSync(path.join(copy, 'debian'), { recursive: true });
  fs.copyFileSync(path.join(depsDir, zlibName, 'debian', 'changelog'), path.join(copy, 'debian', 'changelog'));
  return { folder, copy, original: path.join(depsDir, zlibName) };
}

function configureWithDeps(folder) {
  return spawnSync('cmake', ['-S', root, '-B', path.join(folder, 'build'), `-DADDON_DEPS_DIR=${path.join(folder, 'deps')}`,
    '-DADDON_UNIT_TESTS=OFF', '-DADDON_MICRO_BENCHMARKS=OFF'], { encoding: 'utf8' });
}

test('a minizip patch that no longer applies fails the configuration, naming the patch, and the sources stay as they were',
  { ...linuxOnly, timeout: 120000 }, (t) => {
    // unzip.c with a line that the second patch's context needs changed, as a new release might change it.
    const { folder, copy, original } = zlibSourceCopy(t, 'addon-patch-');
    fs.mkdirSync(path.join(copy, 'contrib', 'minizip'), { recursive: true });
    const unzipCopy = path.join(copy, 'contrib', 'minizip', 'unzip.c');
    const released = fs.readFileSync(path.join(original, 'contrib', 'minizip', 'unzip.c'), 'latin1');
    const changed = released.replace('if (s->gi.number_entry != 0xffff)', 'if (s->gi.number_entry < 0xffff)');
    assert.notStrictEqual(changed, released);
    fs.writeFileSync(unzipCopy, changed, 'latin1');
    const configured = configureWithDeps(folder);
    assert.notStrictEqual(configured.status, 0);
    assert.match(configured.stderr, /cmake\/minizip\/patches\/0002-walk-bounded-by-directory-size\.patch does not\s+apply/);
    assert.match(configured.stderr, /Hunk #2 FAILED/);
    assert.match(configured.stderr, /Refresh\s+the\s+patch/);
    assert.ok(!fs.existsSync(path.join(folder, 'build', 'Makefile')));
    assert.strictEqual(fs.readFileSync(unzipCopy, 'latin1'), changed);
  });

test('an unpacked source of another version than its pin fails the configuration, naming both',
  { ...linuxOnly, timeout: 120000 }, (t) => {
    // zlib's folder as a security update would unpack it: the same folder name, a newer changelog entry.
    const { folder, copy } = zlibSourceCopy(t, 'addon-pin-');
    const changelogPath = path.join(copy, 'debian', 'changelog');
    const changelog = fs.readFileSync(changelogPath, 'utf8');
    const pinned = changelog.match(/^zlib \(([^)]*)\)/)[1];
    fs.writeFileSync(changelogPath, `zlib (${pinned}+deb12u9) bookworm-security; urgency=high\n\n${changelog}`);
    const configured = configureWithDeps(folder);
    assert.notStrictEqual(configured.status, 0);
    const said = configured.stderr.replace(/\s+/g, ' ');
    assert.ok(said.includes(`holds zlib ${pinned}+deb12u9, but cmake/debian-sources.txt pins ${pinned}`), said);
    assert.ok(!fs.existsSync(path.join(folder, 'build', 'Makefile')));
  });

test('the build files list every source, unit test, fuzz target and minizip patch, and glob none', () => {
  const read = (file) => fs.readFileSync(path.join(root, file), 'utf8');
  const listOf = (text, name) => text.match(new RegExp(`set\\(${name}\\s+([^)]*)\\)`))[1].split(/\s+/).filter(Boolean);
  const sourcesOf = (folder, pattern) => fs.readdirSync(path.join(root, folder), { recursive: true })
    .filter((name) => pattern.test(name)).map((name) => name.split(path.sep).join('/')).sort();
  const top = read('CMakeLists.txt');
  const named = new Set(top.split(/[\s()]+/));
  const sources = sourcesOf('src/native/src', /\.cpp$/);
  assert.ok(sources.includes('archive/extraction.cpp') && sources.includes('platform/platform_win32.cpp'));
  assert.deepStrictEqual(sources.filter((file) => !named.has(file)), []);
  const unitTests = sourcesOf('test/unit', /_test\.cpp$/);
  assert.deepStrictEqual(listOf(top, 'unit_test_sources').sort(), unitTests);
  const fuzzTargets = sourcesOf('test/fuzz', /^[^/\\]+\.cpp$/).map((file) => file.replace(/\.cpp$/, ''));
  assert.deepStrictEqual(listOf(read('cmake/fuzzing.cmake'), 'fuzz_targets').sort(), fuzzTargets);
  // In the order they apply; each opens with a header saying why, before its first file line.
  const minizip = read('cmake/minizip.cmake');
  const patches = listOf(minizip, 'minizip_patches');
  assert.deepStrictEqual(patches, sourcesOf('cmake/minizip/patches', /\.patch$/));
  for (const patch of patches) {
    const header = read(`cmake/minizip/patches/${patch}`).split(/^--- a\//m)[0];
    assert.ok(header.trim().split('\n').length >= 2, `${patch} has no header`);
  }
  // Every patch applied to a dependency is named where the maintainers' guide says what it does.
  const guide = read('docs/development.md');
  const applied = fs.readdirSync(path.join(root, 'cmake'), { recursive: true })
    .filter((name) => name.endsWith('.patch')).map((name) => path.basename(name));
  assert.ok(applied.includes('0001-refuse-what-zlib-refuses.patch'));
  assert.deepStrictEqual(applied.filter((patch) => !guide.includes(`| \`${patch}\` |`)), []);
  for (const file of ['CMakeLists.txt', ...fs.readdirSync(path.join(root, 'cmake')).filter((f) => f.endsWith('.cmake'))
    .map((f) => `cmake/${f}`)]) {
    assert.doesNotMatch(read(file), /file\s*\(\s*GLOB/i, file);
  }
});

test('CI runs the test command that the README gives a fresh machine, in its last section', () => {
  const read = (file) => fs.readFileSync(path.join(root, file), 'utf8');
  const readme = read('README.md');
  const sections = readme.split(/^## /m);
  const working = sections.at(-1);
  assert.match(working, /^Working on the module\n/);
  const [, demo] = working.match(/^\| the demo: [^|]+\| `([^`]+)` \|$/m);
  const [, everyTest] = working.match(/^\| every test: [^|]+\| `([^`]+)` \|$/m);
  assert.deepStrictEqual([demo, everyTest], ['bash scripts/demo.sh', 'bash scripts/test.sh']);
  assert.match(read('.ci/run'), new RegExp(`^exec ${everyTest.replace(/[.]/g, '\\.')}$`, 'm'));
});

test('each input the fuzz replay leaves out as known failing exists and says why', () => {
  const regressions = path.join(root, 'test', 'fuzz', 'regressions');
  const lines = fs.readFileSync(path.join(regressions, 'known-failing.txt'), 'utf8').split('\n');
  assert.match(lines[0], /^# /);
  for (const line of lines.filter((text) => text.trim() && !text.startsWith('#'))) {
    const [input, ...reason] = line.trim().split(/\s+/);
    assert.ok(fs.statSync(path.join(regressions, input)).isFile(), input);
    assert.ok(reason.length > 0, `${input}: no reason`);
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
  assert.match(run.stderr, /^test\.sh: unknown part 'no-such-part' \(unit linux wine wine64 wine932 sanitize fuzz valgrind package\)/);
  assert.strictEqual(run.stdout, '');
  assert.ok(!fs.existsSync(buildRootOfRun));
});
