'use strict';
// Child process of the corpus test in archive.test.js: extracts every archive of the corpus with u, each into
// its own folder, and prints one JSON line per archive. Run apart so that a crash shows as a failure.
// Usage: node archive-corpus-run.js <corpus dir> <sandbox dir>
const fs = require('fs');
const path = require('path');
const addon = require('./addon');

const [corpus, sandbox] = process.argv.slice(2);

// The passwords of the corpus README; every other encrypted archive uses "secret".
const passwords = {
  'crafted/zc-password-utf8.zip': 'päss',
  'crafted/zc-empty-password.zip': '',
  'crafted/zc-two-passwords.zip': 'one',
  'yauzl/success/traditional-encryption.zip': 'a',
  'yauzl/success/traditional-encryption_deprecated.zip': 'a',
  'yauzl/success/traditional-encryption-and-compression.zip': 'a',
  'yauzl/success/traditional-encryption-and-compression_deprecated.zip': 'a',
  'libarchive/test_read_format_zip_traditional_encryption_data.zip': '12345678',
  'libarchive/test_read_format_zip_encryption_partially.zip': '12345678',
  'libarchive/test_read_format_zip_encryption_data.zip': '12345678',
};

function archivesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((item) => {
    const full = path.join(dir, item.name);
    if (item.isDirectory()) return archivesUnder(full);
    return item.name.endsWith('.zip') ? [full] : [];
  });
}

archivesUnder(corpus).sort().forEach((archive, index) => {
  const name = path.relative(corpus, archive).split(path.sep).join('/');
  const destination = path.join(sandbox, String(index), 'dest');
  let outcome;
  try {
    outcome = { result: addon.u(archive, destination, passwords[name] ?? 'secret') };
  } catch (error) {
    outcome = { error: error.constructor.name, message: error.message };
  }
  process.stdout.write(JSON.stringify({ name, index, ...outcome }) + '\n');
});
