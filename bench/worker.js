'use strict';
// One process of the benchmark for one group of rows, so that the inputs of one group do not crowd the
// address space of the next (the Windows host is a 32-bit process): loads the module, checks that each row's
// two sides agree, times them and writes the figures to a JSON file. Its standard output takes d's trace
// lines, so the parent points it at a file.
// Usage: node worker.js MODULE GROUP RESULT_FILE [ROW_LABEL_PART[|...]] [ROUNDS]
const fs = require('fs');
const assert = require('assert');
const { compare } = require('./harness');

const [modulePath, group, resultFile, only, rounds] = process.argv.slice(2);
// Both surfaces through the package's own entry, so that the Promise surface drives this very module file.
process.env.ADDON_MODULE = modulePath;
const addon = require('../index.js');
const promises = require('../lib/promises');
addon.i(() => 'known to the application');

// A part picks the rows whose name, or name and peer as "NAME (PEER)", holds it.
const wanted = (label) => !only || only.split('|').some((part) => label.includes(part));
const rows = require(`./rows/${group}`).rows(addon, promises).filter((row) => wanted(`${row.name} (${row.peerName})`));

async function checkAgreement(row) {
  for (let tries = row.checkTries || 1; ; tries--) {
    const mine = await row.module();
    const theirs = await row.peer();
    const agree = row.agree ? row.agree(mine, theirs) : mine === theirs;
    if (row.after) row.after();
    if (agree) return;
    if (tries <= 1) assert.fail(`${row.name}: the module and ${row.peerName} disagree`);
  }
}

async function main() {
  const results = [];
  for (const row of rows) {
    // A row may set its machine up first (a peer chosen by measuring, a load started) and must then end it.
    const tearDown = row.setUp ? await row.setUp() : null;
    try {
      await checkAgreement(row);
      results.push({ name: row.name, peerName: row.peerName, measure: row.measure || 'time',
        ...await compare(rounds ? { ...row, rounds: Number(rounds) } : row) });
    } finally {
      if (tearDown) await tearDown();
    }
  }
  fs.writeFileSync(resultFile, JSON.stringify(results));
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
