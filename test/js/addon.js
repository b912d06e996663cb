'use strict';
// The module under test: the build named by ADDON_MODULE, or this host's own build.
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const hostBuild = `${process.platform}-${process.arch}`;
const modulePath = process.env.ADDON_MODULE ||
  path.join(root, 'src', 'native', 'build', hostBuild, 'addon.node');

// lib/promises.js loads the module through the package's loader, which reads ADDON_MODULE: the same file,
// in this process and in its children.
process.env.ADDON_MODULE = path.resolve(modulePath);

module.exports = require(modulePath);
