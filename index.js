'use strict';
// Loads the build of the native module that matches this host.
const path = require('path');

const builds = { 'win32-ia32': 'win32-ia32', 'linux-x64': 'linux-x64' };
const host = `${process.platform}-${process.arch}`;
const build = builds[host];
if (!build) {
  throw new Error(`addon: no build for ${host}; builds exist for ${Object.keys(builds).join(' and ')}`);
}
const modulePath = path.join(__dirname, 'src', 'native', 'build', build, 'addon.node');
try {
  module.exports = require(modulePath);
} catch (error) {
  error.message = `addon: cannot load ${modulePath} (${error.message}); build it with "npm run build"`;
  throw error;
}
