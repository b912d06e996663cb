#!/usr/bin/env node
// npm's prepack step: refuses to pack unless prebuilds/ holds a module for every shipped host, each built
// with a release configuration. ADDON_PACK_DEVELOPMENT=1 lets development builds through (for the tests).
'use strict';
const fs = require('fs');
const path = require('path');
const { TARGETS } = require('../lib/targets');

const root = path.join(__dirname, '..');
const allowDevelopment = process.env.ADDON_PACK_DEVELOPMENT === '1';

const problems = [];
for (const target of TARGETS) {
  const folder = path.join('prebuilds', target);
  const infoPath = path.join(root, folder, 'build-info.json');
  if (!fs.existsSync(path.join(root, folder, 'addon.node')) || !fs.existsSync(infoPath)) {
    problems.push(`${folder}: no module: build it with "npm run build"`);
  } else if (JSON.parse(fs.readFileSync(infoPath, 'utf8')).developmentConfig && !allowDevelopment) {
    problems.push(`${folder}: built with the development configuration: build the release with ` +
      '"ADDON_CONFIG=/path/to/release.json npm run build"');
  }
}
if (problems.length > 0) {
  console.error(`prepack: refusing to pack:\n${problems.map((p) => `  ${p}`).join('\n')}`);
  process.exitCode = 1;
}
