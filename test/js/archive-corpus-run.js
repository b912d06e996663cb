'use strict';
// Child process of the corpus test in archive.test.js: extracts every archive of the corpus with u, each into
// its own folder, and prints one JSON line per archive. Run apart so that a crash shows as a failure.
// Usage: node archive-corpus-run.js <corpus dir> <sandbox dir>
const fs = require('fs');
const path = require('path');
const addon = require('./addon');
const { archivesUnder, passwordOf } = require('./corpus');

const [corpus, sandbox] = process.argv.slice(2);

archivesUnder(corpus).sort().forEach((archive, index) => {
  const name = path.relative(corpus, archive).split(path.sep).join('/');
  const destination = path.join(sandbox, String(index), 'dest');
  let outcome;
  try {
    outcome = { result: addon.u(archive, destination, passwordOf(name)) };
  } catch (error) {
    outcome = { error: error.constructor.name, message: error.message };
  }
  process.stdout.write(JSON.stringify({ name, index, ...outcome }) + '\n');
});
