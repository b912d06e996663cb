'use strict';
// Peak memory of one side of a case, alone in its process: the largest resident size after the call less
// the one before it, against the size of the output. The input is made beforehand by this script in a
// process of its own (side "prepare"), so that making it leaves no peak here.
// Usage: node memory.js MODULE CASE prepare|module|peer INPUT_FILE [RESULT_FILE]
const fs = require('fs');
const memoryCases = { ...require('./rows/payload').memoryCases, ...require('./rows/archive').memoryCases };

const [modulePath, caseName, side, inputFile, resultFile] = process.argv.slice(2);
const addon = require(modulePath);
addon.i(() => 'known to the application');
const memoryCase = memoryCases[caseName];
if (side === 'prepare') {
  memoryCase.prepare(inputFile);
  process.exit(0);
}
const input = memoryCase.load(inputFile);
const before = process.resourceUsage().maxRSS * 1024;
memoryCase[side](addon, input);
const peak = process.resourceUsage().maxRSS * 1024;
if (memoryCase.after) memoryCase.after();
fs.writeFileSync(resultFile, JSON.stringify({
  case: caseName, side, beforeBytes: before, peakBytes: peak, extraPerOutput: (peak - before) / memoryCase.outputBytes,
}));
