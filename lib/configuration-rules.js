'use strict';
// The rules of a build configuration file (the JSON file named by ADDON_CONFIG). The build
// (scripts/generate-config.js, run when CMake configures) and encode-payload check a file with this one
// function, so a file that one refuses the other refuses too, with the same message.
const fs = require('fs');

const printable = (text) => /^[\x20-\x7e]*$/.test(text);
const isInteger = (value, low, high) => Number.isInteger(value) && value >= low && value <= high;

// key: [the rule in words, its check]
const rules = {
  signing_key_head: ['7 printable ASCII characters', (v) => typeof v === 'string' && v.length === 7 && printable(v)],
  signing_key_tail: ['7 printable ASCII characters', (v) => typeof v === 'string' && v.length === 7 && printable(v)],
  password_salt: ['3 uppercase ASCII letters', (v) => typeof v === 'string' && /^[A-Z]{3}$/.test(v)],
  time_prefix: ['3 uppercase ASCII letters', (v) => typeof v === 'string' && /^[A-Z]{3}$/.test(v)],
  time_offset: ['an integer from 0 to 4294967295', (v) => isInteger(v, 0, 4294967295)],
  token_prefix: ['4 printable ASCII characters', (v) => typeof v === 'string' && v.length === 4 && printable(v)],
  scramble_key: ['an integer from 1 to 255', (v) => isInteger(v, 1, 255)],
  payload_scramble_table: ['an array of 255 integers from 0 to 255',
    (v) => Array.isArray(v) && v.length === 255 && v.every((n) => isInteger(n, 0, 255))],
  builtin_password_prefix: ['up to 4 printable ASCII characters', (v) => typeof v === 'string' && v.length <= 4 && printable(v)],
  builtin_password_core: ['up to 15 printable ASCII characters', (v) => typeof v === 'string' && v.length <= 15 && printable(v)],
};

// Every problem of a parsed configuration, each naming the source and the key; none when it is fit.
function validate(config, source) {
  const problems = [];
  if (typeof config !== 'object' || config === null || Array.isArray(config)) {
    return [`${source}: the configuration must be a JSON object`];
  }
  for (const [key, [rule, check]] of Object.entries(rules)) {
    if (!(key in config)) problems.push(`${source}: missing key "${key}" (${rule})`);
    else if (!check(config[key])) problems.push(`${source}: key "${key}" must be ${rule}`);
  }
  for (const key of Object.keys(config)) {
    if (!(key in rules)) problems.push(`${source}: unknown key "${key}"`);
  }
  return problems;
}

// The configuration in the file, validated; throws an Error whose message holds one problem a line.
function readConfiguration(file) {
  let config;
  try {
    config = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (error) {
    throw new Error(`${file}: cannot read the configuration: ${error.message}`);
  }
  const problems = validate(config, file);
  if (problems.length > 0) throw new Error(problems.join('\n'));
  return config;
}

const isScrambleTable = rules.payload_scramble_table[1];

module.exports = { validate, readConfiguration, isScrambleTable };
