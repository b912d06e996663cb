#!/usr/bin/env node
// encode-payload: writes a payload for the module's `d` from a text or a file, scrambled with the payload
// table of the application's build configuration.
'use strict';
const fs = require('fs');
const { parseArgs } = require('util');
const { encodePayload, readScrambleTable } = require('../lib/payload-encoder');

const program = 'encode-payload';
const usage = `usage: ${program} [--config CONFIG.json] (--text TEXT | INPUT) OUTPUT`;
const help = `${usage}

Writes OUTPUT, a payload that the module's d decodes back into the text: TEXT (taken as UTF-8) or the bytes
of the file INPUT, deflated and scrambled with the payload_scramble_table of the build configuration.
INPUT - is standard input, OUTPUT - standard output.

  --config CONFIG.json  the configuration the application's module was built with; without it, the file
                        named by the environment variable ADDON_CONFIG. One of the two is required.
  --text TEXT           encode TEXT instead of an input file
  -h, --help            show this help`;

const readInput = (name) => fs.readFileSync(name === '-' ? 0 : name);
const writeOutput = (name, bytes) => (name === '-' ? process.stdout.write(bytes) : fs.writeFileSync(name, bytes));

// Runs one step; on failure prints the program, the file with its role (label) and the reason, on each line
// of the reason, and answers not ok.
function attempt(label, step) {
  try {
    return { ok: true, value: step() };
  } catch (error) {
    for (const line of error.message.split('\n')) console.error(`${program}: ${label}${line}`);
    return { ok: false };
  }
}
const fileLabel = (role, name) => `${role} ${name === '-' ? (role === 'input' ? 'standard input' : 'standard output') : `file ${name}`}: `;

function main(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      options: { config: { type: 'string' }, text: { type: 'string' }, help: { type: 'boolean', short: 'h' } },
      allowPositionals: true,
    });
  } catch (error) {
    console.error(`${program}: ${error.message}\n${usage}`);
    return 2;
  }
  const { values, positionals } = parsed;
  if (values.help) {
    console.log(help);
    return 0;
  }
  const expected = values.text === undefined ? 2 : 1;
  if (positionals.length !== expected) {
    console.error(`${program}: expected ${expected === 2 ? 'INPUT and OUTPUT' : 'OUTPUT alone with --text'}\n${usage}`);
    return 2;
  }
  const configPath = values.config || process.env.ADDON_CONFIG;
  if (!configPath) {
    console.error(`${program}: no configuration: give --config CONFIG.json or set ADDON_CONFIG\n${usage}`);
    return 2;
  }
  // The build's own validation of the file; its messages name the file and the key.
  const table = attempt('', () => readScrambleTable(configPath));
  if (!table.ok) return 1;
  const input = values.text !== undefined ? { ok: true, value: values.text } :
    attempt(fileLabel('input', positionals[0]), () => readInput(positionals[0]));
  if (!input.ok) return 1;
  const output = positionals[expected - 1];
  const payload = encodePayload(input.value, table.value);
  return attempt(fileLabel('output', output), () => writeOutput(output, payload)).ok ? 0 : 1;
}

process.exitCode = main(process.argv.slice(2));
