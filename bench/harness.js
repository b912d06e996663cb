'use strict';
// Times the module's function and its peer on the same input, in turns, in one process: a warm-up, then
// rounds in which each side runs a batch of calls, the side that goes first alternating from round to round.
// The ratio of each round (peer time / module time) is taken pair by pair, so a drift of the machine's
// speed during the run cancels out. Rows measured by pause (row.measure === 'pause') take, in the same turns,
// the longest pause of the script thread during one call of each side instead.
const { worstPause } = require('./pause');

const now = () => process.hrtime.bigint();

let sink; // keeps the results alive, so that no call can be dropped as unused

// A row whose sides answer Promises (row.async) has each call awaited before the next starts, on both sides.
// `row.after`, when given, runs once the batch is timed: clearing what the calls left, such as extracted files.
// A side that times itself, such as a separate program whose start is no part of the work, answers
// { output, nanoseconds }: the times it reports are summed instead of the wall time of its calls.
async function batchNanoseconds(row, fn, calls) {
  let reported = null;
  const start = now();
  for (let i = 0; i < calls; i++) {
    sink = row.async ? await fn() : fn();
    if (typeof sink?.nanoseconds === 'number') reported = (reported ?? 0) + sink.nanoseconds;
  }
  const elapsed = (reported ?? Number(now() - start)) / calls;
  if (row.after) row.after();
  return elapsed;
}

// Enough calls per batch that one batch of the slower side lasts about `batchMs`.
async function callsPerBatch(row, batchMs) {
  const single = Math.max(await batchNanoseconds(row, row.module, 1), await batchNanoseconds(row, row.peer, 1));
  return Math.max(1, Math.round((batchMs * 1e6) / Math.max(single, 1)));
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted[sorted.length - 1] };
}

// `measure(side)` once per side and round, the side that goes first alternating; the figures with their ratios.
async function inTurns(rounds, measure) {
  const figures = { module: [], peer: [] };
  for (let round = 0; round < rounds; round++) {
    for (const side of round % 2 === 0 ? ['module', 'peer'] : ['peer', 'module']) {
      figures[side].push(await measure(side));
    }
  }
  sink = undefined;
  const ratios = figures.peer.map((peer, round) => peer / figures.module[round]);
  return { rounds, module: summary(figures.module), peer: summary(figures.peer), ratio: summary(ratios) };
}

async function compareTimes(row) {
  const batchMs = row.batchMs || 25;
  const calls = await callsPerBatch(row, batchMs);
  for (let i = 0; i < (row.warmup ?? 2); i++) {
    await batchNanoseconds(row, row.module, calls);
    await batchNanoseconds(row, row.peer, calls);
  }
  return { calls, ...await inTurns(row.rounds || 15, (side) => batchNanoseconds(row, row[side], calls)) };
}

async function comparePauses(row) {
  return inTurns(row.rounds || 5, async (side) => {
    const milliseconds = await worstPause(row[side]);
    if (row.after) row.after();
    return milliseconds;
  });
}

const compare = (row) => (row.measure === 'pause' ? comparePauses(row) : compareTimes(row));

module.exports = { compare, summary };
