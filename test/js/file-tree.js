'use strict';
// What an extraction left under a folder, in forms that compare with deepStrictEqual.
const fs = require('fs');
const path = require('path');

// Relative path (with "/") of every item under dir, with what `describe` makes of it.
function listTree(dir, describe) {
  const tree = {};
  (function walk(folder, prefix) {
    for (const item of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, item.name);
      const relative = prefix + item.name;
      tree[relative] = describe(full, item);
      if (item.isDirectory()) walk(full, relative + '/');
    }
  })(dir, '');
  return tree;
}

// "folder" or the file's bytes in base64.
const treeOf = (dir) => listTree(dir, (full, item) =>
  (item.isDirectory() ? 'folder' : fs.readFileSync(full).toString('base64')));

// As treeOf, with each file's modification time beside its bytes. Folders' times change as entries go
// into them, so they are left out.
const treeWithTimes = (dir) => listTree(dir, (full, item) => (item.isDirectory() ? 'folder'
  : { bytes: fs.readFileSync(full).toString('base64'), mtimeMs: fs.statSync(full).mtimeMs }));

// The extraction's temporary files anywhere under dir.
const temporaryName = /^\.~ax.{6}\.tmp$/;
const temporaryFiles = (dir) => Object.keys(listTree(dir, () => null))
  .filter((relative) => temporaryName.test(path.posix.basename(relative)));

module.exports = { treeOf, treeWithTimes, temporaryFiles };
