'use strict';
// Child process of extractor-faults.test.js: runs u on each job of the job file and prints one JSON line per
// job: "true", or the name of the error's class. Run apart so that a crash or a hang shows as a failure.
// Usage: node extractor-faults-run.js <job file>   (a JSON list of [archive, destination, password])
const fs = require('fs');
const addon = require('./addon');

for (const [archive, destination, password] of JSON.parse(fs.readFileSync(process.argv[2], 'utf8'))) {
  let outcome;
  try {
    outcome = String(addon.u(archive, destination, password));
  } catch (error) {
    outcome = error.constructor.name;
  }
  process.stdout.write(JSON.stringify(outcome) + '\n');
}
