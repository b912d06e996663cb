'use strict';
// Small file systems of the tests' own: a tmpfs mounted on a folder, for a full disk, a shortage of inodes or
// a file system that honours ACLs. Mounting needs root on Linux; elsewhere there is none.
const fs = require('fs');
const { spawnSync } = require('child_process');

const canMount = process.platform === 'linux' && process.getuid() === 0;

// Mounts a tmpfs of `size` (with more `options`, each led by a comma) on folder; returns the function that
// unmounts it, or null where the process may not mount one.
function mountTmpfs(folder, size, options = '') {
  if (!canMount) return null;
  fs.mkdirSync(folder, { recursive: true });
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${size}${options}`, 'tmpfs', folder]);
  if (mounted.status !== 0) return null;
  return () => spawnSync('umount', [folder]);
}

module.exports = { canMount, mountTmpfs };
