'use strict';
// Times the module's function and its peer on the same input, in turns, in one process: a warm-up, then
// rounds in which each side runs a batch of calls, the side that goes first alternating from round to round.
// The ratio of each round (peer time / module time) is taken pair by pair, so a drift of the machine's
// speed during the run cancels out.

const now = () => process.hrtime.bigint();

let sink; // keeps the results alive, so that no call can be dropped as unused

// `after`, when given, runs once the batch is timed: clearing what the calls left, such as extracted files.
function batchNanoseconds(fn, calls, after) {
  const start = now();
  for (let i = 0; i < calls; i++) sink = fn();
  const elapsed = Number(now() - start) / calls;
  if (after) after();
  return elapsed;
}

// Enough calls per batch that one batch of the slower side lasts about `batchMs`.
function callsPerBatch(row, batchMs) {
  const single = Math.max(batchNanoseconds(row.module, 1, row.after), batchNanoseconds(row.peer, 1, row.after));
  return Math.max(1, Math.round((batchMs * 1e6) / Math.max(single, 1)));
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted[sorted.length - 1] };
}

function compare(row) {
  const rounds = row.rounds || 15;
  const batchMs = row.batchMs || 25;
  const calls = callsPerBatch(row, batchMs);
  for (let i = 0; i < (row.warmup ?? 2); i++) {
    batchNanoseconds(row.module, calls, row.after);
    batchNanoseconds(row.peer, calls, row.after);
  }
  const moduleTimes = [];
  const peerTimes = [];
  const ratios = [];
  for (let round = 0; round < rounds; round++) {
    let moduleTime;
    let peerTime;
    if (round % 2 === 0) {
      moduleTime = batchNanoseconds(row.module, calls, row.after);
      peerTime = batchNanoseconds(row.peer, calls, row.after);
    } else {
      peerTime = batchNanoseconds(row.peer, calls, row.after);
      moduleTime = batchNanoseconds(row.module, calls, row.after);
    }
    moduleTimes.push(moduleTime);
    peerTimes.push(peerTime);
    ratios.push(peerTime / moduleTime);
  }
  sink = undefined;
  return { calls, rounds, module: summary(moduleTimes), peer: summary(peerTimes), ratio: summary(ratios) };
}

module.exports = { compare, summary };
