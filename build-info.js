'use strict';
// Where the loaded native module is and how it was built: { path, info, error } with info from its
// build-info.json. It never throws for a module that cannot load, so that a diagnosis can ask it in any
// host: path and info are then null and error is the loader's error (code ADDON_NO_BUILD, the path tried).
const { load } = require('./lib/loader');

function describe() {
  try {
    const { path, buildInfo } = load();
    return { path, info: buildInfo, error: null };
  } catch (error) {
    if (error.code !== 'ADDON_NO_BUILD') throw error;
    return { path: null, info: null, error };
  }
}

// Listed by name so that Node.js sees the names in an ES module's import of this file: it finds a CommonJS
// module's exports by reading its text, and cannot see the properties of a call's result.
const { path, info, error } = describe();
module.exports = { path, info, error };
