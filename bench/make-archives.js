'use strict';
// Makes the ZipCrypto archives of the u rows with Info-ZIP zip, from content folders kept beside them for
// the file-system floors: 10, 1000, 4000 and 16000 small entries in nested folders, and one entry of 64 MiB;
// and, for read against peers that take no ZipCrypto, one unencrypted archive of a manifest and a 1 MiB entry.
// Runs with the Linux tools, like the test fixtures; an archive already made by this recipe is kept.
// Usage: node bench/make-archives.js DIR
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { wordText, MiB } = require('./inputs');

// ASCII, because 7-Zip refuses other ZipCrypto passwords.
const password = 'bench-Pa55word';
const smallCounts = [1000, 4000, 16000];
// 10:30:16 on 3 June 2015, local time: an even second, as archive dates are, so that every side writes the same
// file times and the outputs can be compared with them.
const entryTime = new Date(2015, 5, 3, 10, 30, 16);
// What the archives are made of; archives made by another recipe are made again.
const recipe = JSON.stringify({ password, smallCounts, entryTime, text: 'wordText of test/fixtures/generated-text.js',
  plain: ['one-mib'] });

// Entry i of a small set: three folder levels, a few KiB of text.
const smallEntryName = (i) => path.join(`f${i % 20}`, `g${Math.floor(i / 20) % 10}`, `n${i}.txt`);
const smallEntryText = (i) => wordText(500 + (i * 7919) % 3000, i + 1);

const contentDir = (dir, name) => path.join(dir, `${name}.content`);
const archivePath = (dir, name) => path.join(dir, `${name}.zip`);

function writeEntry(content, name, text) {
  const file = path.join(content, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  fs.utimesSync(file, entryTime, entryTime);
}

function makeArchive(dir, name, writeContent, encrypted = true) {
  if (fs.existsSync(archivePath(dir, name))) return;
  const content = contentDir(dir, name);
  fs.rmSync(content, { recursive: true, force: true });
  fs.mkdirSync(content, { recursive: true });
  writeContent(content);
  const partial = `${archivePath(dir, name)}.partial`;
  fs.rmSync(partial, { force: true });
  execFileSync('zip', ['-q', '-r', ...(encrypted ? ['-P', password] : []), partial, '.'],
    { cwd: content, stdio: ['ignore', 'ignore', 'inherit'] });
  fs.renameSync(partial, archivePath(dir, name));
}

function makeAll(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const recipeFile = path.join(dir, 'recipe.json');
  if (!fs.existsSync(recipeFile) || fs.readFileSync(recipeFile, 'utf8') !== recipe) {
    for (const name of [...smallCounts.map((count) => `small-${count}`), 'big', 'small-10', 'one-mib']) {
      fs.rmSync(archivePath(dir, name), { force: true });
      fs.rmSync(contentDir(dir, name), { recursive: true, force: true });
    }
    fs.writeFileSync(recipeFile, recipe);
  }
  for (const count of smallCounts) {
    makeArchive(dir, `small-${count}`, (content) => {
      for (let i = 0; i < count; i++) writeEntry(content, smallEntryName(i), smallEntryText(i));
    });
  }
  makeArchive(dir, 'big', (content) => writeEntry(content, 'big.txt', wordText(64 * MiB, 99)));
  // For the cost of one call more than of its entries.
  makeArchive(dir, 'small-10', (content) => {
    for (let i = 0; i < 10; i++) writeEntry(content, smallEntryName(i), smallEntryText(i));
  });
  makeArchive(dir, 'one-mib', (content) => {
    writeEntry(content, 'manifest.json', JSON.stringify({ pack: 'bench', files: 1 }));
    writeEntry(content, 'data/one-mib.txt', wordText(MiB, 7));
  }, false);
}

if (require.main === module) makeAll(path.resolve(process.argv[2]));

module.exports = { password, smallCounts, contentDir, archivePath, makeAll };
