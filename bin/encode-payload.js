#!/usr/bin/env node
// Writes a payload file for the module's `d` from a text or a file, scrambled with the table of a build
// configuration (--config, else env ADDON_CONFIG, else config/development.json).
'use strict';
const fs = require('fs');
const path = require('path');
const { parseArgs } = require('util');
const { encodePayload, readScrambleTable } = require('../lib/payload-encoder');

const usage = 'usage: encode-payload.js [--config CONFIG.json] (--text TEXT | INPUT_FILE) OUTPUT_FILE';

function main(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      options: { config: { type: 'string' }, text: { type: 'string' }, help: { type: 'boolean' } },
      allowPositionals: true,
    });
  } catch (error) {
    console.error(`${error.message}\n${usage}`);
    return 2;
  }
  const { values, positionals } = parsed;
  if (values.help) {
    console.log(usage);
    return 0;
  }
  const expected = values.text === undefined ? 2 : 1;
  if (positionals.length !== expected) {
    console.error(usage);
    return 2;
  }
  const configPath = values.config || process.env.ADDON_CONFIG ||
    path.join(__dirname, '..', 'config', 'development.json');
  const output = positionals[expected - 1];
  try {
    const table = readScrambleTable(configPath);
    const input = values.text !== undefined ? values.text : fs.readFileSync(positionals[0]);
    fs.writeFileSync(output, encodePayload(input, table));
  } catch (error) {
    console.error(error.message);
    return 1;
  }
  return 0;
}

process.exitCode = main(process.argv.slice(2));
