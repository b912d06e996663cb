'use strict';
// The shared zip corpus beside the checkout (or wherever ADDON_ZIP_CORPUS points): its archives and passwords.
const fs = require('fs');
const path = require('path');

const corpus = process.env.ADDON_ZIP_CORPUS || path.join(__dirname, '..', '..', '..', 'shared', 'fixtures', 'zip-corpus');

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

const passwordOf = (name) => passwords[name] ?? 'secret';

function archivesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((item) => {
    const full = path.join(dir, item.name);
    if (item.isDirectory()) return archivesUnder(full);
    return item.name.endsWith('.zip') ? [full] : [];
  });
}

module.exports = { corpus, archivesUnder, passwordOf };
