'use strict';
// addon/promises: extract and decode with the work off the script thread. The native module does the work;
// this layer checks the options, turns an AbortSignal into a stop request and makes the AbortError.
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

function isAbortSignal(value) {
  return typeof AbortSignal === 'function' && value instanceof AbortSignal;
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

// Runs start() (which may throw, a callback's very value included) and settles with its Promise.
function started(start) {
  try {
    return start();
  } catch (error) {
    return Promise.reject(error);
  }
}

function readOptions(options) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') throw wrongArguments();
  return options;
}

function extract(archivePath, destination, options) {
  return started(() => {
    const { password, onProgress, signal } = readOptions(options);
    if (typeof archivePath !== 'string' || typeof destination !== 'string' ||
        (password !== undefined && typeof password !== 'string') ||
        (onProgress !== undefined && typeof onProgress !== 'function') ||
        (signal !== undefined && !isAbortSignal(signal))) {
      throw wrongArguments();
    }
    if (signal && signal.aborted) throw new AbortError(signal.reason);
    stopJobsAtExit();
    const [promise, stop] = native.extract(archivePath, destination, password, onProgress);
    if (!signal) return promise;
    signal.addEventListener('abort', stop, { once: true });
    return promise.then(
      (report) => {
        signal.removeEventListener('abort', stop);
        return report;
      },
      (error) => {
        signal.removeEventListener('abort', stop);
        throw error && error.code === 'ABORT_ERR' ? new AbortError(signal.reason) : error;
      });
  });
}

function decode(payload, options) {
  return started(() => {
    const { trace = true } = readOptions(options);
    if (typeof trace !== 'boolean') throw wrongArguments();
    stopJobsAtExit();
    return native.decode(payload, trace)[0];
  });
}

module.exports = { extract, decode };
