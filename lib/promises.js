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

// The listing's times come as milliseconds since 1970, or null for a date that names no time.
function withDates(listing) {
  for (const entry of listing.entries) entry.time = entry.time === null ? null : new Date(entry.time);
  return listing;
}

function list(archivePath, options) {
  try {
    const { signal } = readOptions(options);
    if (typeof archivePath !== 'string' || (signal !== undefined && !isAbortSignal(signal))) throw wrongArguments();
    return run(signal, (settle, aborted) => native.list(archivePath, settle, aborted)).then(withDates);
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
