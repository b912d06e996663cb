'use strict';
// The encode-payload command: its help, the configuration it requires, standard streams, and errors that
// name the program, the file and its role.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const addon = require('./addon.js');

const root = path.resolve(__dirname, '..', '..');
const tool = path.join(root, 'bin', 'encode-payload.js');
const configPath = process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json');
const { ADDON_CONFIG: _unset, ...envWithoutConfig } = process.env;
const run = (args, { env = envWithoutConfig, input } = {}) =>
  spawnSync(process.execPath, [tool, ...args], { env, input, timeout: 120000 });

test('--help and -h name the command and tell where the configuration comes from', () => {
  for (const flag of ['--help', '-h']) {
    const shown = run([flag]);
    assert.strictEqual(shown.status, 0, flag);
    const text = shown.stdout.toString();
    assert.match(text, /^usage: encode-payload \[--config CONFIG\.json\]/, flag);
    for (const word of ['--config', 'ADDON_CONFIG', '--text', 'standard input']) assert.ok(text.includes(word), word);
  }
});

test('the configuration comes from --config or ADDON_CONFIG, and one of them is required', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'encode-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const output = path.join(folder, 'payload.bin');
  const refused = run(['--text', 'x', output]);
  assert.strictEqual(refused.status, 2);
  assert.match(refused.stderr.toString(), /^encode-payload: no configuration: give --config CONFIG\.json or set ADDON_CONFIG/);
  assert.ok(!fs.existsSync(output));
  const fromEnvironment = run(['--text', 'from ADDON_CONFIG', output], { env: { ...envWithoutConfig, ADDON_CONFIG: configPath } });
  assert.strictEqual(fromEnvironment.status, 0, fromEnvironment.stderr.toString());
  addon.i(() => '');
  assert.strictEqual(addon.d(fs.readFileSync(output)), 'from ADDON_CONFIG');
});

test('- reads standard input and writes standard output', () => {
  const text = 'piped: é\0ü';
  const piped = run(['--config', configPath, '-', '-'], { input: Buffer.from(text) });
  assert.strictEqual(piped.status, 0, piped.stderr.toString());
  addon.i(() => '');
  assert.strictEqual(addon.d(piped.stdout), text);
});

test('a failure names the program, the file and its role', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'encode-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const absent = path.join(folder, 'absent');
  const cases = [
    [['--config', `${absent}.json`, '--text', 'x', path.join(folder, 'out.bin')], `${absent}.json: cannot read the configuration: `],
    [['--config', configPath, `${absent}.txt`, path.join(folder, 'out.bin')], `input file ${absent}.txt: `],
    [['--config', configPath, '--text', 'x', path.join(absent, 'out.bin')], `output file ${path.join(absent, 'out.bin')}: `],
  ];
  for (const [args, expected] of cases) {
    const failed = run(args);
    assert.strictEqual(failed.status, 1, expected);
    assert.ok(failed.stderr.toString().startsWith(`encode-payload: ${expected}`), failed.stderr.toString());
  }
  assert.deepStrictEqual(fs.readdirSync(folder), []);
});

test('a configuration the build refuses is refused with the build\'s own messages, each naming the key', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'encode-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const config = JSON.parse(fs.readFileSync(configPath, 'utf8'));
  const generator = path.join(root, 'scripts', 'generate-config.js');
  const cases = [
    // A fit payload table does not make the rest of the file fit.
    [{ ...config, password_salt: 'ab' }, ['key "password_salt" must be 3 uppercase ASCII letters']],
    [{ ...config, payload_scramble_table: config.payload_scramble_table.slice(1), surprise: 1 },
      ['key "payload_scramble_table" must be an array of 255 integers from 0 to 255', 'unknown key "surprise"']],
  ];
  for (const [values, expected] of cases) {
    const file = path.join(folder, 'unfit.json');
    fs.writeFileSync(file, JSON.stringify(values));
    const output = path.join(folder, 'out.bin');
    const refused = run(['--config', file, '--text', 'x', output]);
    assert.strictEqual(refused.status, 1);
    assert.deepStrictEqual(refused.stderr.toString().trimEnd().split('\n'),
      expected.map((problem) => `encode-payload: ${file}: ${problem}`));
    assert.ok(!fs.existsSync(output));
    const built = spawnSync(process.execPath, [generator, file, path.join(folder, 'configuration.cpp')], { encoding: 'utf8' });
    assert.strictEqual(built.status, 1);
    assert.deepStrictEqual(built.stderr.trimEnd().split('\n'), expected.map((problem) => `${file}: ${problem}`));
  }
  assert.deepStrictEqual(fs.readdirSync(folder), ['unfit.json']);
});
