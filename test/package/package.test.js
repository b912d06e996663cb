'use strict';
// What ships: the package packed from this tree with the modules of the build folder, installed into a
// scratch application and used as an application developer would: CommonJS, ES modules, addon/promises and its
// example, TypeScript with module nodenext, the encode-payload command from node_modules/.bin, and the loader's
// error.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const buildRoot = process.env.ADDON_BUILD_ROOT || path.join(root, 'src', 'native', 'build');
const configPath = process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json');
const config = JSON.parse(fs.readFileSync(configPath, 'utf8'));
const { TARGETS } = require(path.join(root, 'lib', 'targets.js'));
const { ADDON_MODULE: _module, ADDON_CONFIG: _config, ADDON_PACK_DEVELOPMENT: _allow, ...cleanEnv } = process.env;
const host = `${process.platform}-${process.arch}`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-package-'));
const stage = path.join(scratch, 'stage');
const app = path.join(scratch, 'app');
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const run = (command, args, { cwd = app, env = {}, input } = {}) =>
  spawnSync(command, args, { cwd, env: { ...cleanEnv, ...env }, input, encoding: 'utf8', timeout: 300000 });
const npm = (args, options) => run('npm', ['--no-audit', '--no-fund', '--loglevel=error', ...args], options);
const nodeIn = (file, options) => run(process.execPath, [file], options);

// The tree as a clean clone has it: no installed or built folders, and prebuilds/ filled by scripts/prebuilds.js.
const left = new Set(['.git', 'node_modules', '.deps', 'prebuilds', path.join('src', 'native', 'build')]);
fs.cpSync(root, stage, { recursive: true, filter: (from) => !left.has(path.relative(root, from)) });

test('prepack refuses a package without a module for every host, then one built with development values', () => {
  const missing = npm(['pack', '--pack-destination', scratch], { cwd: stage });
  assert.notStrictEqual(missing.status, 0);
  for (const target of TARGETS) assert.ok(missing.stderr.includes(`prebuilds/${target}: no module`), missing.stderr);

  const copied = run(process.execPath, [path.join(stage, 'scripts', 'prebuilds.js'), buildRoot,
    path.join(stage, 'prebuilds')], { cwd: stage });
  assert.strictEqual(copied.status, 0, copied.stderr);
  const development = npm(['pack', '--pack-destination', scratch], { cwd: stage });
  assert.notStrictEqual(development.status, 0);
  assert.match(development.stderr, /prebuilds\/\S+: built with the development configuration/);
  assert.deepStrictEqual(fs.readdirSync(scratch).filter((name) => name.endsWith('.tgz')), []);
});

test('the tarball holds the entry points, declarations, command, notices, the guides, the examples and one module per host',
  () => {
    const packed = npm(['pack', '--pack-destination', scratch], { cwd: stage, env: { ADDON_PACK_DEVELOPMENT: '1' } });
    assert.strictEqual(packed.status, 0, packed.stderr);
    const tarball = path.join(scratch, packed.stdout.trim().split('\n').at(-1));
    const listed = run('tar', ['tzf', tarball], { cwd: scratch }).stdout.trim().split('\n').map((name) => name.replace(/^package\//, ''));
    const expected = ['package.json', 'README.md', 'LICENSE', 'CHANGELOG.md', 'THIRD-PARTY-NOTICES.md',
      'index.js', 'index.mjs', 'index.d.ts', 'index.d.mts', 'build-info.js', 'build-info.d.ts',
      'promises.mjs', 'promises.d.ts', 'promises.d.mts', 'lib/promises.js',
      'lib/loader.js', 'lib/targets.js', 'lib/configuration-rules.js', 'lib/payload-encoder.js',
      'lib/payload-encoder.d.ts', 'bin/encode-payload.js',
      'docs/service-and-producers.md', 'docs/behaviour.md', 'docs/reference.md', 'docs/development.md',
      'docs/performance.md', 'docs/windows-release-checklist.md',
      'examples/demo.js', 'examples/promises.js', 'examples/encrypted-zip.js',
      ...TARGETS.flatMap((target) => [`prebuilds/${target}/addon.node`, `prebuilds/${target}/build-info.json`])];
    assert.deepStrictEqual(listed.sort(), expected.sort());

    fs.mkdirSync(app);
    fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'scratch-app', version: '1.0.0', private: true }));
    const installed = npm(['install', '--offline', tarball]);
    assert.strictEqual(installed.status, 0, installed.stderr);
    for (const target of TARGETS) {
      const shipped = path.join(app, 'node_modules', 'addon', 'prebuilds', target, 'addon.node');
      assert.ok(fs.readFileSync(shipped).equals(fs.readFileSync(path.join(buildRoot, target, 'addon.node'))), target);
    }
  });

// The anchors GitHub gives a page's headings: lower case, punctuation dropped, spaces as hyphens, repeats
// numbered.
const headingAnchors = (markdown) => {
  const seen = new Map();
  return new Set(markdown.split('\n').filter((line) => /^#{1,6} /.test(line)).map((line) => {
    const slug = line.replace(/^#+ /, '').trim().toLowerCase().replace(/[^\p{L}\p{N} _-]/gu, '').replace(/ /g, '-');
    const count = seen.get(slug) || 0;
    seen.set(slug, count + 1);
    return count ? `${slug}-${count}` : slug;
  }));
};

test('every link of the README, the changelog, the notices and the guides resolves in the installed package', () => {
  const installed = path.join(app, 'node_modules', 'addon');
  const pages = ['README.md', 'CHANGELOG.md', 'THIRD-PARTY-NOTICES.md',
    ...fs.readdirSync(path.join(installed, 'docs')).filter((name) => name.endsWith('.md')).map((name) => `docs/${name}`)];
  const linked = new Set();
  const broken = [];
  for (const page of pages) {
    // Code blocks show text, not links.
    const text = fs.readFileSync(path.join(installed, page), 'utf8').replace(/^```[^]*?^```/gm, '');
    for (const [, target] of text.matchAll(/\]\(([^)\s]+)\)/g)) {
      if (/^[a-z]+:/i.test(target)) continue;
      const [file, anchor] = target.split('#');
      const resolved = file ? path.posix.normalize(path.posix.join(path.posix.dirname(page), file)) : page;
      linked.add(resolved);
      const at = path.join(installed, resolved);
      if (!fs.existsSync(at)) broken.push(`${page}: ${target} (no file)`);
      else if (anchor !== undefined && !headingAnchors(fs.readFileSync(at, 'utf8')).has(anchor)) {
        broken.push(`${page}: ${target} (no heading)`);
      }
    }
  }
  assert.deepStrictEqual(broken, []);
  for (const page of ['docs/reference.md', 'docs/development.md', 'docs/performance.md', 'docs/behaviour.md',
    'docs/service-and-producers.md', 'docs/windows-release-checklist.md', 'README.md', 'CHANGELOG.md']) {
    assert.ok(linked.has(page), `nothing links to ${page}`);
  }
});

// Every function once, and each Promise function, with results an application can check against its own values.
const usage = (importLines) => `${importLines}
addon.i(() => 'app answer');
const payload = encodePayload('Grüße', readScrambleTable(${JSON.stringify(configPath)}));
Promise.all([decode(payload, { trace: false }), extract('absent.zip', 'out', { password: 'p' }).catch((error) => error.message)])
  .then(([decoded, extracted]) => console.log(JSON.stringify({
    keys: Object.keys(addon), named: [e, u, g, h, d, pwd, i].every((f, n) => f === Object.values(addon)[n]),
    h: h('https://example.test/'), pwd: pwd('secret'), token: g('u', 'id', true, 't', 1, 2, 'c').slice(0, 4),
    d: d(payload), u: (() => { try { return u('absent.zip', 'out', 'p'); } catch (error) { return error.message; } })(),
    decoded, extracted, built: info,
  })));`;
const expectedUsage = () => ({
  keys: ['e', 'u', 'g', 'h', 'd', 'pwd', 'i'], named: true,
  h: crypto.createHmac('sha1', config.signing_key_head + config.signing_key_tail).update('https://example.test/')
    .digest('base64'),
  pwd: config.password_salt + Buffer.from('secret').toString('base64'), token: config.token_prefix, d: 'Grüße',
  u: 'Error loading zip file!', decoded: 'Grüße', extracted: 'Error loading zip file!',
});

test('an application requires the package, imports it as an ES module, and sees how its module was built', () => {
  fs.writeFileSync(path.join(app, 'main.cjs'), usage(`
const addon = require('addon');
const { e, u, g, h, d, pwd, i } = addon;
const { extract, decode } = require('addon/promises');
const { encodePayload, readScrambleTable } = require('addon/payload-encoder');
const { info } = require('addon/build-info');`));
  fs.writeFileSync(path.join(app, 'main.mjs'), usage(`
import addon, { e, u, g, h, d, pwd, i } from 'addon';
import { extract, decode } from 'addon/promises';
import { encodePayload, readScrambleTable } from 'addon/payload-encoder';
import built, { path, info, error } from 'addon/build-info';
if (path !== built.path || info !== built.info || error !== null) {
  throw new Error('build-info: the named exports are not those of the default export');
}`));
  for (const file of ['main.cjs', 'main.mjs']) {
    const ran = nodeIn(file);
    assert.strictEqual(ran.status, 0, ran.stderr);
    const lines = ran.stdout.trim().split('\n');
    assert.deepStrictEqual(lines.slice(0, -1), ['4444:1'], `${file}: the trace line of d, none of decode's`);
    const { built, ...results } = JSON.parse(lines.at(-1));
    assert.deepStrictEqual(results, expectedUsage(), file);
    const sha256 = crypto.createHash('sha256').update(fs.readFileSync(configPath)).digest('hex');
    assert.deepStrictEqual([built.platform, built.arch, built.configSha256], [...host.split('-'), sha256], file);
  }
});

test('the shipped example of addon/promises runs from the installed package', () => {
  const ran = nodeIn(path.join('node_modules', 'addon', 'examples', 'promises.js'), { env: { ADDON_CONFIG: configPath } });
  assert.strictEqual(ran.status, 0, ran.stderr);
  for (const line of ['report: 9 entries, 7 written, 2 passed over',
    'read manifest.json: pack example, version 3, 4 files',
    '  passed over "../outside.txt": name leaves the destination',
    'decode(<37-byte payload>) = "Grüße from the payload producer"']) {
    assert.ok(ran.stdout.includes(`${line}\n`), ran.stdout);
  }
  assert.match(ran.stdout, /temporary files: 0\n/);
  // The listing's times are local times of the example's archive, so the zone decides their text.
  assert.match(ran.stdout, /^  manifest\.json: 40 bytes \(54 stored, encrypted\), \S+\n  readme\.txt: 33 bytes /m);
  assert.match(ran.stdout, /^  logs\/: folder, \S+$/m);
  assert.match(ran.stdout, new RegExp('^read with a wrong password: The password is wrong(, or the file is damaged)?\\. ' +
    '\\(ADDON_\\w+, entry manifest\\.json: "Error -?\\d+ [\\w ]+ file \'manifest\\.json\' in zip"\\)$', 'm'));
});

test('TypeScript with module nodenext accepts the package in both module kinds and refuses misuse', () => {
  fs.writeFileSync(path.join(app, 'tsconfig.json'), JSON.stringify({
    compilerOptions: { strict: true, noEmit: true, module: 'nodenext', moduleResolution: 'nodenext', target: 'es2022',
      types: ['node'], typeRoots: [path.join(root, 'node_modules', '@types')] },
    files: ['typed.mts', 'typed.cts'],
  }));
  fs.writeFileSync(path.join(app, 'typed.mts'), `
import addon, { d, h, i, type PayloadBytes } from 'addon';
import built from 'addon/build-info';
import { encodePayload, readScrambleTable } from 'addon/payload-encoder';
import { extract, decode, type ExtractReport } from 'addon/promises';
i(() => 'answer');
const bytes: PayloadBytes = encodePayload('text', readScrambleTable('config.json'));
const texts: string[] = [d(bytes), d(new Uint8Array(2)), h('x'), addon.pwd('p'), await decode(bytes, { trace: false })];
const sha: string | undefined = built.info?.configSha256;
const report: ExtractReport = await extract('a.zip', 'out', { signal: new AbortController().signal });
const reasons: string[] = report.skipped.map(({ reason }) => reason);
// @ts-expect-error the Promise functions are in addon/promises only
import { extract as notInTheMainEntry } from 'addon';
// @ts-expect-error d takes a byte view
d('payload');
export { texts, sha, reasons, notInTheMainEntry };
`);
  fs.writeFileSync(path.join(app, 'typed.cts'), `
import addon = require('addon');
import promises = require('addon/promises');
const ok: boolean = addon.u('a.zip', 'out', 'password');
const written: Promise<number> = promises.extract('a.zip', 'out', { password: 'password', onProgress: (p) => p.bytesDone })
  .then((report: promises.ExtractReport) => report.written);
// @ts-expect-error v_zelk is a boolean
addon.g('url', 'userid', 'yes', 'token', 1, -1, 'campaign');
// @ts-expect-error the options are an object
promises.extract('a.zip', 'out', 'password');
export = { ok, written };
`);
  const compiled = run(process.execPath, [path.join(root, 'node_modules', 'typescript', 'bin', 'tsc'), '-p', app]);
  assert.strictEqual(compiled.status, 0, compiled.stdout + compiled.stderr);
});

test('encode-payload runs from node_modules/.bin and needs the application\'s configuration', () => {
  const command = path.join(app, 'node_modules', '.bin', 'encode-payload');
  const refused = run(command, ['--text', 'hi', 'out.bin']);
  assert.strictEqual(refused.status, 2);
  assert.match(refused.stderr, /^encode-payload: no configuration/);
  const made = run(command, ['--text', 'from the command', 'out.bin'], { env: { ADDON_CONFIG: configPath } });
  assert.strictEqual(made.status, 0, made.stderr);
  const decoded = run(process.execPath, ['-e', `const a = require('addon'); a.i(() => '');
    process.stderr.write(a.d(require('fs').readFileSync('out.bin')));`]);
  assert.strictEqual(decoded.status, 0, decoded.stderr);
  assert.strictEqual(decoded.stderr, 'from the command');
});

test('without the module for its host, requiring the package fails with the loader\'s error', () => {
  fs.rmSync(path.join(app, 'node_modules', 'addon', 'prebuilds', host), { recursive: true });
  const failed = run(process.execPath, ['-e', `try { require('addon'); } catch (error) {
    console.log(JSON.stringify({ message: error.message, code: error.code, cause: error.cause.code })); }`]);
  assert.strictEqual(failed.status, 0, failed.stderr);
  const { message, code, cause } = JSON.parse(failed.stdout);
  const tried = path.join(fs.realpathSync(app), 'node_modules', 'addon', 'prebuilds', host, 'addon.node');
  assert.deepStrictEqual({ code, cause }, { code: 'ADDON_NO_BUILD', cause: 'MODULE_NOT_FOUND' });
  assert.ok(message.startsWith(`addon: cannot load the native module for ${host} (Node.js ${process.version}).\n` +
    `  tried: ${tried} (`), message);
  assert.match(message, /reinstall the package/);
  // build-info answers all the same, with what it can tell.
  const described = run(process.execPath, ['-e', `const built = require('addon/build-info');
    console.log(JSON.stringify({ path: built.path, info: built.info, code: built.error.code, message: built.error.message }));`]);
  assert.strictEqual(described.status, 0, described.stderr);
  assert.deepStrictEqual(JSON.parse(described.stdout), { path: null, info: null, code: 'ADDON_NO_BUILD', message });
  const imported = run(process.execPath, ['--input-type=module', '-e', `
    import { path, info, error } from 'addon/build-info';
    console.log(JSON.stringify({ path, info, code: error.code, message: error.message }));`]);
  assert.strictEqual(imported.status, 0, imported.stderr);
  assert.deepStrictEqual(JSON.parse(imported.stdout), { path: null, info: null, code: 'ADDON_NO_BUILD', message });
});
