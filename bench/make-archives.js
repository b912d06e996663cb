'use strict';
// Makes the ZipCrypto archives of the u rows with Info-ZIP zip, from content folders kept beside them for
// the file-system floor: 1000, 4000 and 16000 small entries in nested folders, and one entry of 64 MiB.
// Runs with the Linux tools, like the test fixtures; an archive already made is kept.
// Usage: node bench/make-archives.js DIR
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { wordText, MiB } = require('./inputs');

// ASCII, because 7-Zip refuses other ZipCrypto passwords.
const password = 'bench-Pa55word';
const smallCounts = [1000, 4000, 16000];

// Entry i of a small set: three folder levels, a few KiB of text.
const smallEntryName = (i) => path.join(`f${i % 20}`, `g${Math.floor(i / 20) % 10}`, `n${i}.txt`);
const smallEntryText = (i) => wordText(500 + (i * 7919) % 3000, i + 1);

const contentDir = (dir, name) => path.join(dir, `${name}.content`);
const archivePath = (dir, name) => path.join(dir, `${name}.zip`);

function makeArchive(dir, name, writeContent) {
  if (fs.existsSync(archivePath(dir, name))) return;
  const content = contentDir(dir, name);
  fs.rmSync(content, { recursive: true, force: true });
  fs.mkdirSync(content, { recursive: true });
  writeContent(content);
  const partial = `${archivePath(dir, name)}.partial`;
  fs.rmSync(partial, { force: true });
  execFileSync('zip', ['-q', '-r', '-P', password, partial, '.'], { cwd: content, stdio: ['ignore', 'ignore', 'inherit'] });
  fs.renameSync(partial, archivePath(dir, name));
}

function makeAll(dir) {
  fs.mkdirSync(dir, { recursive: true });
  for (const count of smallCounts) {
    makeArchive(dir, `small-${count}`, (content) => {
      for (let i = 0; i < count; i++) {
        const file = path.join(content, smallEntryName(i));
        fs.mkdirSync(path.dirname(file), { recursive: true });
        fs.writeFileSync(file, smallEntryText(i));
      }
    });
  }
  makeArchive(dir, 'big', (content) => fs.writeFileSync(path.join(content, 'big.txt'), wordText(64 * MiB, 99)));
}

if (require.main === module) makeAll(path.resolve(process.argv[2]));

module.exports = { password, smallCounts, contentDir, archivePath };
