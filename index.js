'use strict';
// The package's entry point: the native module built for this host, found by lib/loader.js.
module.exports = require('./lib/loader').load().addon;
