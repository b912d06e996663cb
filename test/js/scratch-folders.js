'use strict';
// A folder of one test file's own under the system's temporary folder, removed after its tests, and a fresh
// empty folder in it at each call.
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');

function scratchFolders(prefix) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  test.after(() => fs.rmSync(root, { recursive: true, force: true }));
  let count = 0;
  const scratch = () => {
    const dir = path.join(root, String(count++));
    fs.mkdirSync(dir);
    return dir;
  };
  scratch.root = root;
  return scratch;
}

module.exports = { scratchFolders };
