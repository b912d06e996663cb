'use strict';
// Times the module's function and its peer on the same input, in turns, in one process: a warm-up, then
// rounds in which each side runs a batch of calls, the side that goes first alternating from round to round.
// The ratio of each round (peer time / module time) is taken pair by pair, so a drift of the machine's
// speed during the run cancels out.

const now = () => process.hrtime.bigint();

let sink; // keeps the results alive, so that no call can be dropped as unused

function batchNanoseconds(fn, calls) {
  const start = now();
  for (let i = 0; i < calls; i++) sink = fn();
  return Number(now() - start) / calls;
}

// Enough calls per batch that one batch of the slower side lasts about `batchMs`.
function callsPerBatch(row, batchMs) {
  const single = Math.max(batchNanoseconds(row.module, 1), batchNanoseconds(row.peer, 1));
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
    batchNanoseconds(row.module, calls);
    batchNanoseconds(row.peer, calls);
  }
  const moduleTimes = [];
  const peerTimes = [];
  const ratios = [];
  for (let round = 0; round < rounds; round++) {
    let moduleTime;
    let peerTime;
    if (round % 2 === 0) {
      moduleTime = batchNanoseconds(row.module, calls);
      peerTime = batchNanoseconds(row.peer, calls);
    } else {
      peerTime = batchNanoseconds(row.peer, calls);
      moduleTime = batchNanoseconds(row.module, calls);
    }
    moduleTimes.push(moduleTime);
    peerTimes.push(peerTime);
    ratios.push(peerTime / moduleTime);
  }
  sink = undefined;
  return { calls, rounds, module: summary(moduleTimes), peer: summary(peerTimes), ratio: summary(ratios) };
}

module.exports = { compare, summary };
