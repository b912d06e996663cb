'use strict';
// The build's configuration values, which the script peers need to produce the module's results.
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const configPath = path.resolve(root, process.env.ADDON_CONFIG || path.join('config', 'development.json'));

module.exports = JSON.parse(fs.readFileSync(configPath, 'utf8'));
