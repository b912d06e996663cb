'use strict';
// One process of the benchmark for one group of rows, so that the inputs of one group do not crowd the
// address space of the next (the Windows host is a 32-bit process): loads the module, checks that each row's
// two sides agree, times them and writes the figures to a JSON file. Its standard output takes d's trace
// lines, so the parent points it at a file.
// Usage: node worker.js MODULE GROUP RESULT_FILE [ROW_NAME_PART[|...]] [ROUNDS]
const fs = require('fs');
const assert = require('assert');
const { compare } = require('./harness');

const [modulePath, group, resultFile, only, rounds] = process.argv.slice(2);
const addon = require(modulePath);
addon.i(() => 'known to the application');

const wanted = (name) => !only || only.split('|').some((part) => name.includes(part));
const rows = require(`./rows/${group}`).rows(addon).filter((row) => wanted(row.name));

function checkAgreement(row) {
  for (let tries = row.checkTries || 1; ; tries--) {
    const mine = row.module();
    const theirs = row.peer();
    const agree = row.agree ? row.agree(mine, theirs) : mine === theirs;
    if (row.after) row.after();
    if (agree) return;
    if (tries <= 1) assert.fail(`${row.name}: the module and ${row.peerName} disagree`);
  }
}

const results = [];
for (const row of rows) {
  checkAgreement(row);
  results.push({ name: row.name, peerName: row.peerName, ...compare(rounds ? { ...row, rounds: Number(rounds) } : row) });
}
fs.writeFileSync(resultFile, JSON.stringify(results));
