'use strict';
// Child process of pool-limits.test.js: one extraction, run apart so that a crash, a hang or a limit set on
// this process alone (descriptors, a kill) stays here. Writes the outcome as JSON to the outcome file: the
// report or `true`, or the error's class, message and code.
// Usage: node pool-limits-run.js <job file> <outcome file>
// The job (JSON): { way: 'extract' | 'u', archive, destination, threads, holdOpen, killAfter, progressFile }.
// holdOpen: descriptors to open on /dev/null first and keep, as an application's own. killAfter: once a
// progress report shows more than this many records dealt with and not all, the report goes to progressFile
// and the process kills itself with SIGKILL, so that the kill always lands in the middle.
const fs = require('fs');
const addon = require('./addon');
const { extract } = require('../../lib/promises');

const [jobFile, outcomeFile] = process.argv.slice(2);
const job = JSON.parse(fs.readFileSync(jobFile, 'utf8'));

const held = Array.from({ length: job.holdOpen || 0 }, () => fs.openSync('/dev/null', 'r'));

function onProgress(progress) {
  if (progress.entriesDone <= job.killAfter || progress.entriesDone === progress.entriesTotal) return;
  fs.writeFileSync(job.progressFile, JSON.stringify(progress));
  process.kill(process.pid, 'SIGKILL');
}

async function outcome() {
  try {
    if (job.way === 'u') return addon.u(job.archive, job.destination, '');
    const options = { password: '', threads: job.threads };
    if (job.killAfter !== undefined) options.onProgress = onProgress;
    const { entries, written, skipped } = await extract(job.archive, job.destination, options);
    return { entries, written, skipped };
  } catch (error) {
    return { error: error.constructor.name, message: error.message, code: error.code };
  }
}

outcome().then((value) => {
  held.forEach((fd) => fs.closeSync(fd));
  fs.writeFileSync(outcomeFile, JSON.stringify(value));
});
