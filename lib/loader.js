'use strict';
// Finds and loads the native module for the running host: the file named by the environment variable
// ADDON_MODULE, else prebuilds/<platform>-<arch>/addon.node of the package. Its build info is the
// build-info.json beside the module file (null when there is none).
const fs = require('fs');
const path = require('path');
const { TARGETS } = require('./targets');

const packageRoot = path.join(__dirname, '..');

function advice(host, named, loadMessage) {
  // Node.js says so when the library was mapped already and no module registered with this load: in the 32-bit
  // host a worker's end leaves the module mapped once it has handed a long result over, and a library that
  // stays mapped does not run its registration again. The file is the right one; what helps is a load that no
  // worker's end undoes.
  if (loadMessage.startsWith('Module did not self-register')) {
    return 'Node.js found no registration in this file: the module stays loaded after a worker that loaded it ' +
      'has ended and does not register again, so load it once in the main thread before starting workers ' +
      '(require(\'addon\') there).';
  }
  if (named) {
    return 'ADDON_MODULE names this file: unset it to use the package\'s own build, or name an addon.node ' +
      `built for ${host}.`;
  }
  if (!TARGETS.includes(host)) {
    return `The package has builds for ${TARGETS.join(', ')} only: run the application in a Node.js for one of them.`;
  }
  return `The package's build for ${host} is missing or damaged: reinstall the package, or set ADDON_MODULE ` +
    `to an addon.node built for ${host}.`;
}

function readBuildInfo(modulePath) {
  const infoPath = path.join(path.dirname(modulePath), 'build-info.json');
  return fs.existsSync(infoPath) ? JSON.parse(fs.readFileSync(infoPath, 'utf8')) : null;
}

// host: { platform, arch, version, env } of the running process unless told otherwise (for tests), and
// optionally require, which loads the file (this module's require when absent).
function load(host = process) {
  const target = `${host.platform}-${host.arch}`;
  const named = host.env.ADDON_MODULE;
  const modulePath = named ? path.resolve(named) : path.join(packageRoot, 'prebuilds', target, 'addon.node');
  let addon;
  try {
    addon = (host.require || require)(modulePath);
  } catch (cause) {
    const firstLine = String(cause && cause.message).split('\n')[0];
    const error = new Error(`addon: cannot load the native module for ${target} (Node.js ${host.version}).\n` +
      `  tried: ${modulePath} (${firstLine})\n  ${advice(target, Boolean(named), firstLine)}`, { cause });
    error.code = 'ADDON_NO_BUILD';
    throw error;
  }
  return { addon, path: modulePath, buildInfo: readBuildInfo(modulePath) };
}

module.exports = { load };
