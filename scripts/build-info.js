#!/usr/bin/env node
// Writes the build-info file that travels beside a built module: which configuration file it was built
// with (its SHA-256), whether that is the development configuration, and the commit of the sources.
// Usage: build-info.js CONFIG.json TARGET OUTPUT.json (TARGET is <platform>-<arch>, e.g. win32-ia32)
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const root = path.join(__dirname, '..');
const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

// The commit, and whether the work tree differed from it; both null outside a git checkout.
function sourceState() {
  const git = (...args) => spawnSync('git', ['-C', root, ...args], { encoding: 'utf8' });
  const head = git('rev-parse', 'HEAD');
  if (head.status !== 0) return { commit: null, modified: null };
  return { commit: head.stdout.trim(), modified: git('status', '--porcelain', '--untracked-files=no').stdout !== '' };
}

function main([configPath, target, outputPath]) {
  if (!outputPath || !/^[a-z0-9]+-[a-z0-9]+$/.test(target)) {
    console.error('usage: build-info.js CONFIG.json TARGET OUTPUT.json');
    return 2;
  }
  const [platform, arch] = target.split('-');
  const configSha256 = sha256(configPath);
  const info = {
    platform,
    arch,
    version: require(path.join(root, 'package.json')).version,
    configSha256,
    developmentConfig: configSha256 === sha256(path.join(root, 'config', 'development.json')),
    ...sourceState(),
  };
  fs.writeFileSync(outputPath, `${JSON.stringify(info, null, 2)}\n`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
