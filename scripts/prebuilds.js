#!/usr/bin/env node
// Copies each built module with its build-info file from the build folder to the package's
// prebuilds/<platform>-<arch>/, the only place the package loads modules from.
// Usage: prebuilds.js [BUILD_ROOT [PREBUILDS]] (defaults: ADDON_BUILD_ROOT or src/native/build, prebuilds)
'use strict';
const fs = require('fs');
const path = require('path');
const { TARGETS } = require('../lib/targets');

const root = path.join(__dirname, '..');
const [buildRoot = process.env.ADDON_BUILD_ROOT || path.join(root, 'src', 'native', 'build'), prebuilds = path.join(root, 'prebuilds')] =
  process.argv.slice(2);

let copied = 0;
for (const target of TARGETS) {
  const from = path.join(buildRoot, target);
  if (!fs.existsSync(path.join(from, 'addon.node'))) continue;
  const to = path.join(prebuilds, target);
  fs.mkdirSync(to, { recursive: true });
  for (const file of ['addon.node', 'build-info.json']) fs.copyFileSync(path.join(from, file), path.join(to, file));
  const info = JSON.parse(fs.readFileSync(path.join(to, 'build-info.json'), 'utf8'));
  console.log(`${path.relative(root, to)}: ${info.developmentConfig ? 'development' : 'release'} configuration ` +
    `${info.configSha256.slice(0, 12)}, commit ${info.commit ? info.commit.slice(0, 12) : 'unknown'}`);
  copied += 1;
}
if (copied === 0) {
  console.error(`prebuilds.js: no built module under ${buildRoot}: run scripts/build.sh first`);
  process.exitCode = 1;
}
