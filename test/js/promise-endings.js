'use strict';
// Child processes that end, or end a worker, while extract and decode of addon/promises run, for the
// lifecycle tests in both hosts and under valgrind. The thread that holds the work extracts a big entry, its
// progress watched, and decodes a payload over and over; the ending comes once a temporary file of the
// extraction is there, so that an entry is in progress and its reports are on their way.
const fs = require('fs');
const path = require('path');
const { treeOf, temporaryFiles } = require('./file-tree');

// The folders the work of an ending extracts into: the destination and three beside it.
const destinationsOf = (destination) => [destination, ...[1, 2, 3].map((n) => `${destination}-${n}`)];

// paths: { addon, promises, archive, payload } (files), password: the archive's. Each ending's code takes the
// destination; status is the child's exit status, uncaught whether the child reports an uncaught exception.
function promiseEndings(paths, password) {
  const work = (destination) => `
    const fs = require('fs');
    const addon = require(${JSON.stringify(paths.addon)});
    const { extract, decode } = require(${JSON.stringify(paths.promises)});
    addon.i(() => 'answer');
    const payload = fs.readFileSync(${JSON.stringify(paths.payload)});
    let reports = 0;
    const extractAgain = (into) => extract(${JSON.stringify(paths.archive)}, into,
      { password: ${JSON.stringify(password)}, onProgress: () => { reports += 1; } }).then(() => extractAgain(into));
    const decodeAgain = () => decode(payload).then(decodeAgain);
    // More reports on their way when the ending comes: four extractions at once.
    for (const into of ${JSON.stringify(destinationsOf(destination))}) extractAgain(into);
    decodeAgain();
    const whileWriting = (then) => {
      const names = fs.existsSync(${JSON.stringify(destination)}) ? fs.readdirSync(${JSON.stringify(destination)}) : [];
      if (names.some((name) => /^\\.~ax.{6}\\.tmp$/.test(name))) then();
      else setImmediate(() => whileWriting(then));
    };`;
  const inMain = (ending) => (destination) => `${work(destination)} whileWriting(() => { ${ending} });`;
  // The worker ends itself with `inWorker`, or tells the main thread, which then runs `inMain`.
  const inWorker = (inWorkerEnding, inMainEnding = '') => (destination) => `
    const { Worker } = require('worker_threads');
    const worker = new Worker(${JSON.stringify(work(destination))} +
      'whileWriting(() => { ' + ${JSON.stringify(inWorkerEnding)} + ' });', { eval: true });
    worker.on('message', () => { ${inMainEnding} });
    worker.on('error', () => {});`;
  const tell = 'require("worker_threads").parentPort.postMessage("writing");';
  const throwing = 'throw new Error("left uncaught");';
  return [
    { name: 'process.exit() in the main thread running the work', code: inMain('process.exit();'), status: 0 },
    { name: 'an uncaught exception in the main thread running the work', code: inMain(throwing), status: 1,
      uncaught: true },
    { name: 'worker.terminate() of the worker running the work', code: inWorker(tell, 'worker.terminate();'),
      status: 0 },
    { name: 'process.exit() in the worker running the work', code: inWorker('process.exit();'), status: 0 },
    { name: 'an uncaught exception in the worker running the work', code: inWorker(throwing), status: 0 },
    { name: 'process.exit() in the main thread while a worker runs the work',
      code: inWorker(tell, 'process.exit();'), status: 0 },
    { name: 'an uncaught exception in the main thread while a worker runs the work',
      code: inWorker(tell, throwing), status: 1, uncaught: true },
  ];
}

// What an ended child left in its destinations that it must not: temporary files, and files that differ from
// the archive's (`files`, base64 by relative path).
function leftBehind(destination, files) {
  return destinationsOf(destination).flatMap((into) => leftIn(into, files));
}

function leftIn(destination, files) {
  if (!fs.existsSync(destination)) return [];
  const temporary = temporaryFiles(destination);
  const partial = Object.entries(treeOf(destination))
    .filter(([relative, bytes]) => bytes !== files[relative] && !temporary.includes(relative));
  return [...temporary.map((relative) => `temporary file: ${path.basename(destination)}/${relative}`),
    ...partial.map(([relative]) => `not as archived: ${path.basename(destination)}/${relative}`)];
}

// The files of the big entry's archive, as the fixture maker wrote them.
const bigAloneFiles = (fixtures) => ({
  'big.txt': fs.readFileSync(path.join(fixtures, 'big-content', 'big.txt')).toString('base64'),
});

module.exports = { promiseEndings, leftBehind, bigAloneFiles };
