'use strict';
// Where the loaded native module is and how it was built: { path, info } with info from its build-info.json.
const { path, buildInfo } = require('./lib/loader').load();

module.exports = { path, info: buildInfo };
