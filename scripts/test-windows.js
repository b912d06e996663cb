#!/usr/bin/env node
// The script tests on a Windows machine with Node.js and the built modules only (no bash, no wine, none of the
// Linux tools): what `npm test` runs there. The module is the host's own, from the build folder or prebuilds/;
// the archive fixtures are made on Linux (node test/fixtures/make-fixtures.js <dir>) and copied here.
// Usage: node scripts/test-windows.js [TEST FILE]...   (default: every test/js/*.test.js)
// Environment: ADDON_MODULE, ADDON_CONFIG (default config/development.json), ADDON_FIXTURES (default
// src/native/build/fixtures), ADDON_BUILD_ROOT (default src/native/build).
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const root = path.join(__dirname, '..');
const buildRoot = path.resolve(process.env.ADDON_BUILD_ROOT || path.join(root, 'src', 'native', 'build'));
const host = `${process.platform}-${process.arch}`;

function fail(message) {
  console.error(`test-windows.js: ${message}`);
  process.exit(2);
}

function moduleOfHost() {
  if (process.env.ADDON_MODULE) return path.resolve(process.env.ADDON_MODULE);
  const tried = [path.join(buildRoot, host, 'addon.node'), path.join(root, 'prebuilds', host, 'addon.node')];
  const found = tried.find((file) => fs.existsSync(file));
  if (!found) {
    fail(`no module for ${host} at ${tried.join(' or ')}: build it on Linux (bash scripts/build.sh win32 win64) ` +
      'and copy it here, or set ADDON_MODULE');
  }
  return found;
}

// The tests compute what the module answers from the configuration it was built with.
function checkBuiltWith(modulePath, configPath) {
  const infoPath = path.join(path.dirname(modulePath), 'build-info.json');
  if (!fs.existsSync(infoPath)) return;
  const built = JSON.parse(fs.readFileSync(infoPath, 'utf8')).configSha256;
  const given = crypto.createHash('sha256').update(fs.readFileSync(configPath)).digest('hex');
  if (built !== given) {
    fail(`${modulePath} was built with another configuration than ${configPath} (${infoPath}): set ADDON_CONFIG`);
  }
}

const modulePath = moduleOfHost();
const configPath = path.resolve(process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json'));
const fixtures = path.resolve(process.env.ADDON_FIXTURES || path.join(buildRoot, 'fixtures'));
if (!fs.existsSync(configPath)) fail(`no configuration file at ${configPath}: set ADDON_CONFIG`);
checkBuiltWith(modulePath, configPath);
if (!fs.existsSync(path.join(fixtures, 'archive', 'archives.json'))) {
  fail(`no archive fixtures in ${fixtures}: make them on Linux (node test/fixtures/make-fixtures.js <dir>), ` +
    'copy that folder here and set ADDON_FIXTURES, or put it at src/native/build/fixtures');
}

const given = process.argv.slice(2);
const tests = given.length > 0 ? given : fs.readdirSync(path.join(root, 'test', 'js'))
  .filter((name) => name.endsWith('.test.js')).sort().map((name) => path.join('test', 'js', name));
console.log(`test-windows.js: ${modulePath} in Node.js ${process.version} ${process.arch}`);
const run = spawnSync(process.execPath, ['--test', ...tests], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, ADDON_MODULE: modulePath, ADDON_CONFIG: configPath, ADDON_FIXTURES: fixtures,
    ADDON_BUILD_ROOT: buildRoot },
});
if (run.error) fail(`cannot start ${process.execPath}: ${run.error.message}`);
process.exitCode = run.status === null ? 1 : run.status;
