'use strict';
// The hosts the package ships a module for, as <platform>-<arch> of Node.js.
module.exports = { TARGETS: ['win32-ia32', 'win32-x64', 'linux-x64'] };
