'use strict';
// The archive fixtures made by test/fixtures/make-fixtures.js: the folder named by ADDON_FIXTURES, or this
// checkout's build folder, with the facts the maker wrote beside them.
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..', '..');
const fixtures = path.join(path.resolve(process.env.ADDON_FIXTURES || path.join(root, 'src', 'native', 'build',
  'fixtures')), 'archive');
if (!fs.existsSync(path.join(fixtures, 'archives.json'))) {
  throw new Error(`no archive fixtures in ${fixtures}: run node test/fixtures/make-fixtures.js <dir> and set ADDON_FIXTURES`);
}
const facts = JSON.parse(fs.readFileSync(path.join(fixtures, 'archives.json'), 'utf8'));

module.exports = { fixtures, facts, content: path.join(fixtures, 'content') };
