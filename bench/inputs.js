'use strict';
// Inputs of the benchmark, the same on every run: made by the generator that the tests share.
const { wordText } = require('../test/fixtures/generated-text');

module.exports = { wordText, MiB: 1 << 20 };
