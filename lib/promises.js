'use strict';
// addon/promises: extract, decode, list and read with the work off the script thread. The native module does the work;
// this layer checks the options, makes the Promise, turns an AbortSignal into a stop request and makes the
// AbortError.
const addon = require('../index.js');

const native = addon.promiseBinding;

class AbortError extends Error {
  constructor(cause) {
    super('The operation was aborted', { cause });
    this.name = 'AbortError';
    this.code = 'ABORT_ERR';
  }
}

function wrongArguments() {
  const error = new TypeError('Wrong arguments');
  error.code = 'ADDON_WRONG_ARGUMENTS';
  return error;
}

// The getter behind every signal's `aborted`: it answers for real signals only, whatever else claims their
// prototype.
const abortedOf = Object.getOwnPropertyDescriptor(AbortSignal.prototype, 'aborted').get;
function isAbortSignal(value) {
  try {
    abortedOf.call(value);
    return true;
  } catch {
    return false;
  }
}

// Each environment (the main thread, a worker) stops its running work when its process ends: process.exit()
// and an uncaught exception tear no environment down, so nothing else would, and the entry in progress would
// be left as a temporary file. A worker's end stops its work natively.
let stopsAtExit = false;
function stopJobsAtExit() {
  if (stopsAtExit) return;
  stopsAtExit = true;
  process.once('exit', () => native.stopJobs());
}

function readOptions(options) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') throw wrongArguments();
  return options;
}

// How the native side settles a job: settle(outcome, value).
const RESOLVED = 0;
const ABORTED = 2;

// A Promise of the work that start(settle, aborted) begins; start returns the function that stops it, or null
// when aborted() answered true. The options have all been read by now. The listener is in place before anything
// native starts, so a signal that cannot take one rejects with nothing started, and the signal is looked at
// again after the last script code that start runs (the callback), so that an abort made there starts nothing.
function run(signal, start) {
  return new Promise((resolve, reject) => {
    if (signal === undefined) {
      stopJobsAtExit();
      start((outcome, value) => (outcome === RESOLVED ? resolve(value) : reject(value)), undefined);
      return;
    }
    if (abortedOf.call(signal)) throw new AbortError(signal.reason);
    stopJobsAtExit();
    let stop = null;
    const onAbort = () => { if (stop) stop(); };
    signal.addEventListener('abort', onAbort, { once: true });
    // Called by the native side, which lets nothing thrown here out: the listener's removal must not throw.
    const settle = (outcome, value) => {
      try {
        signal.removeEventListener('abort', onAbort);
      } catch {
        // A listener left behind only stops a job that has ended, which does nothing.
      }
      if (outcome === RESOLVED) resolve(value);
      else reject(outcome === ABORTED ? new AbortError(signal.reason) : value);
    };
    try {
      stop = start(settle, () => abortedOf.call(signal));
    } catch (error) {
      settle(undefined, error);
      return;
    }
    if (stop === null) settle(ABORTED);
  });
}

function extract(archivePath, destination, options) {
  try {
    const { password, onProgress, signal, threads = 0 } = readOptions(options);
    if (typeof archivePath !== 'string' || typeof destination !== 'string' ||
        (password !== undefined && typeof password !== 'string') ||
        (onProgress !== undefined && typeof onProgress !== 'function') ||
        (signal !== undefined && !isAbortSignal(signal)) ||
        !(Number.isInteger(threads) && threads >= 0 && threads <= 8)) {
      throw wrongArguments();
    }
    return run(signal, (settle, aborted) =>
      native.extract(archivePath, destination, password, onProgress, threads, settle, aborted));
  } catch (error) {
    return Promise.reject(error);
  }
}

function decode(payload, options) {
  try {
    const { trace = true, signal } = readOptions(options);
    if (typeof trace !== 'boolean' || (signal !== undefined && !isAbortSignal(signal))) throw wrongArguments();
    return run(signal, (settle, aborted) => native.decode(payload, trace, settle, aborted));
  } catch (error) {
    return Promise.reject(error);
  }
}

// The native side answers each entry's name in `names` and its numbers in a Float64Array, six apiece (see
// binding/archive_reading_jobs.cpp): objects made here by a literal are made many times faster than by the
// host's property calls. Each name is replaced in place, so that no setter on the prototypes is consulted.
const FIELDS = 6;
function listingOf({ names, numbers }) {
  for (let i = 0, at = 0; i < names.length; i++, at += FIELDS) {
    const time = numbers[at + 4];
    const bits = numbers[at + 5];
    names[i] = { name: names[i], size: numbers[at], compressedSize: numbers[at + 1], method: numbers[at + 2],
      encrypted: (bits & 1) !== 0, time: Number.isNaN(time) ? null : new Date(time), crc32: numbers[at + 3],
      folder: (bits & 2) !== 0 };
  }
  return { entries: names };
}

function list(archivePath, options) {
  try {
    const { signal } = readOptions(options);
    if (typeof archivePath !== 'string' || (signal !== undefined && !isAbortSignal(signal))) throw wrongArguments();
    return run(signal, (settle, aborted) => native.list(archivePath, settle, aborted)).then(listingOf);
  } catch (error) {
    return Promise.reject(error);
  }
}

// Enough for any manifest, and little enough that an entry declaring gigabytes is refused before it is read.
const DEFAULT_MAX_BYTES = 64 * 1024 * 1024;

function read(archivePath, name, options) {
  try {
    const { password, signal, maxBytes = DEFAULT_MAX_BYTES } = readOptions(options);
    if (typeof archivePath !== 'string' || typeof name !== 'string' ||
        (password !== undefined && typeof password !== 'string') ||
        (signal !== undefined && !isAbortSignal(signal)) || !(Number.isSafeInteger(maxBytes) && maxBytes >= 0)) {
      throw wrongArguments();
    }
    return run(signal, (settle, aborted) => native.read(archivePath, name, password, maxBytes, settle, aborted));
  } catch (error) {
    return Promise.reject(error);
  }
}

module.exports = { extract, decode, list, read };
