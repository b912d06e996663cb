'use strict';
// What an extraction left under a folder, in forms that compare with deepStrictEqual.
const fs = require('fs');
const path = require('path');

// Relative path (with "/") of every item under dir, with what `describe` makes of it (given the item's full
// path as a Buffer). Names are read as bytes, so that a name that is no UTF-8 can still be opened.
function listTree(dir, describe) {
  const tree = {};
  (function walk(folder, prefix) {
    for (const item of fs.readdirSync(folder, { withFileTypes: true, encoding: 'buffer' })) {
      const full = Buffer.concat([folder, Buffer.from(path.sep), item.name]);
      const relative = prefix + item.name.toString();
      tree[relative] = describe(full, item);
      if (item.isDirectory()) walk(full, relative + '/');
    }
  })(Buffer.from(dir), '');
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

module.exports = { listTree, treeOf, treeWithTimes, temporaryFiles };
