'use strict';
// The hosts the package ships a module for, as <platform>-<arch> of Node.js.
module.exports = { TARGETS: ['win32-ia32', 'linux-x64'] };
