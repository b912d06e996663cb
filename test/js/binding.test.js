'use strict';
// Registration, the shared argument rules and the host callback slot, as script code sees them.
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const vm = require('node:vm');
const addon = require('./addon.js');

const addonPath = require.resolve('./addon.js');
const runChild = (code) => spawnSync(process.execPath, ['-e', code], {
  encoding: 'utf8', env: process.env, timeout: 120000,
});

test('exports the seven functions in order, each without a name', () => {
  assert.deepStrictEqual(Object.keys(addon), ['e', 'u', 'g', 'h', 'd', 'pwd', 'i']);
  for (const key of Object.keys(addon)) {
    assert.strictEqual(typeof addon[key], 'function', key);
    assert.strictEqual(addon[key].name, '', key);
  }
});

// h, g and pwd have their own misuse tables beside their signing tests, d beside its decoding tests.
test('e and u test their count first, then their string arguments in order', () => {
  const wrongCount = { name: 'TypeError', message: 'Wrong number of arguments', code: 'ADDON_WRONG_ARGUMENT_COUNT' };
  const wrongType = { name: 'TypeError', message: 'Wrong arguments', code: 'ADDON_WRONG_ARGUMENTS' };
  const cases = [
    [() => addon.u('a', 'b'), wrongCount],
    [() => addon.u(5, 'b'), wrongCount],
    [() => addon.u('a', 5, 'c'), wrongType],
    [() => addon.u('a', 'b', 5), wrongType],
    [() => addon.u(new String('a'), 'b', 'c'), wrongType],
    [() => addon.e(), wrongCount],
    [() => addon.e('a', 'b', 'c'), wrongCount],
    [() => addon.e('a', {}), wrongType],
    [() => addon.e(undefined, 'b'), wrongType],
  ];
  let calls = 0;
  addon.i(() => { calls += 1; return ''; });
  for (const [call, expected] of cases) assert.throws(call, expected, call.toString());
  assert.strictEqual(calls, 0, 'a rejected e called the host callback');
});

test('a wrong call yields no result, and the module stays usable', () => {
  let result = 'unset';
  assert.throws(() => { result = addon.h(); }, TypeError);
  assert.strictEqual(result, 'unset');
  assert.strictEqual(addon.h('text').length, 28);
});

test('i replaces the registered function, takes extra arguments, and returns undefined', () => {
  const calls = { first: 0, second: 0 };
  // More than eight arguments, one more than a call keeps without a heap block.
  const extras = Array(9).fill('ignored');
  assert.strictEqual(addon.i(() => { calls.first += 1; return 1; }, 'ignored'), undefined);
  assert.strictEqual(addon.i(function () { calls.second += 1; assert.strictEqual(this, undefined); return 2; },
    ...extras), undefined);
  // The answer is no string, so d stops right after the call, before decoding anything.
  assert.throws(() => addon.d(Buffer.from([0, 0, 1]), 'extra'), TypeError);
  assert.throws(() => addon.d(Buffer.from([0, 0, 1]), ...extras), TypeError);
  assert.deepStrictEqual(calls, { first: 0, second: 2 });
});

test('i refuses a primitive value and keeps the function registered before', () => {
  let calls = 0;
  addon.i(() => { calls += 1; return 7; });
  for (const value of [[], [5], ['text']]) assert.throws(() => addon.i(...value), Error);
  assert.throws(() => addon.d(Buffer.from([0, 0])), TypeError);
  assert.strictEqual(calls, 1);
});

test('a registered value that cannot be called fails every call, without ending the process', () => {
  assert.strictEqual(addon.i({}), undefined);
  assert.throws(() => addon.d(Buffer.from([0, 0])), Error);
});

// Values that a lookup would turn into something else: a Proxy answers its own traps, and node-addon-api's
// error wrapper keeps a thrown primitive under a marker key that it asks any thrown object for. Written once
// as source, since the children below make them too.
const lookupSensitiveSource = `(() => {
  const revoked = Proxy.revocable({}, {});
  revoked.revoke();
  return [
    ['a revoked Proxy', revoked.proxy],
    ['a Proxy whose has trap answers true', new Proxy({}, { has: () => true })],
    ['a Proxy whose traps throw',
      new Proxy({}, { has() { throw new Error('has'); }, get() { throw new Error('get'); } })],
    ['an object holding the marker key of the wrapper', { '4bda9e7e-4913-4dbc-95de-891cbf66598e-errorVal': 'not it' }],
  ];
})()`;
const thrownValues = [
  ...vm.runInThisContext(lookupSensitiveSource),
  ['an Error', new Error('the callback\'s own')],
  ['a number', 42], ['undefined', undefined], ['null', null], ['a string', 'text'], ['a symbol', Symbol('thrown')],
  ['a bigint', 7n], ['false', false],
];

// What a call threw, or a marker of its own when it threw nothing.
const nothingThrown = Symbol('nothing thrown');
const thrownBy = (call) => {
  try {
    call();
  } catch (caught) {
    return caught;
  }
  return nothingThrown;
};

test('d and e throw exactly the value that the callback threw', (t) => {
  t.after(() => addon.i(() => ''));
  const calls = [['d', () => addon.d(Buffer.from([0, 0, 1]))], ['e', () => addon.e('archive.zip', 'destination')]];
  for (const [name, value] of thrownValues) {
    addon.i(() => { throw value; });
    for (const [fn, call] of calls) assert.ok(Object.is(thrownBy(call), value), `${fn}, the callback throwing ${name}`);
  }
  const [, error] = thrownValues.find(([name]) => name === 'an Error');
  assert.strictEqual(Object.hasOwn(error, 'code'), false, 'a code added to the value the callback threw');
});

// The errors the module makes in this process, one of each kind the shared rules and d give; the extraction's
// are asserted beside their cases in archive.test.js, the too-long results in payload.test.js and signing.test.js.
test('every error the module makes has its class, message and code', (t) => {
  t.after(() => addon.i(() => ''));
  const cases = [
    [() => addon.h(), TypeError, 'Wrong number of arguments', 'ADDON_WRONG_ARGUMENT_COUNT'],
    [() => addon.h(5), TypeError, 'Wrong arguments', 'ADDON_WRONG_ARGUMENTS'],
    [() => addon.g('u', 'a', 'yes', 't', 1, 2, 'c'), TypeError, 'A boolean was expected', 'ADDON_WRONG_VALUE_TYPE'],
    [() => addon.g('u', 'a', true, 't', 'x', 2, 'c'), TypeError, 'A number was expected', 'ADDON_WRONG_VALUE_TYPE'],
    [() => addon.d('abc'), Error, 'Invalid argument', 'ADDON_INVALID_ARGUMENT'],
    [() => addon.i(5), Error, 'Invalid argument', 'ADDON_INVALID_ARGUMENT'],
    [() => addon.d(Buffer.from([0])), Error, 'The payload holds 1 bytes, fewer than its two-byte head',
      'ADDON_INVALID_PAYLOAD'],
    [() => addon.d(Buffer.from([0, 0])), TypeError, 'Exception during zlib decompression: (-5) ', 'ADDON_INFLATE'],
    [() => addon.u('missing.zip', 'out', ''), TypeError, 'Error loading zip file!', 'ADDON_ARCHIVE_UNREADABLE'],
    [() => { addon.i(() => 5); addon.d(Buffer.from([0, 0])); }, TypeError, 'A string was expected',
      'ADDON_WRONG_VALUE_TYPE'],
  ];
  for (const [call, kind, message, code] of cases) {
    addon.i(() => '');
    const error = thrownBy(call);
    assert.strictEqual(error.constructor, kind, call.toString());
    assert.deepStrictEqual({ message: error.message, code: error.code }, { message, code }, call.toString());
  }
});

// Loading defines the functions on the exports object by setting them, which calls a setter that
// Object.prototype holds for a name; what it throws is what require throws. One child per value, since a
// module that failed to load cannot be loaded again in the same process.
test('a setter that throws while the module defines its functions: require throws that very value', () => {
  for (const [index, [name]] of vm.runInThisContext(lookupSensitiveSource).entries()) {
    const child = runChild(`
      const thrown = ${lookupSensitiveSource}[${index}][1];
      Object.defineProperty(Object.prototype, 'e', { set() { throw thrown; }, configurable: true });
      let caught;
      try { require(${JSON.stringify(addonPath)}); } catch (error) { caught = error; }
      delete Object.prototype.e;
      console.log(caught === thrown ? 'the very value' : 'another value');`);
    assert.strictEqual(child.status, 0, `${name}: ${child.stderr}`);
    assert.strictEqual(child.stdout.trim(), 'the very value', name);
  }
});

test('a call before any registration is a script Error', () => {
  const child = runChild(`
    const addon = require(${JSON.stringify(addonPath)});
    try { addon.d(Buffer.from([0, 0])); console.log('no error'); }
    catch (error) { console.log(error.constructor.name + ': ' + error.message + ' [' + error.code + ']'); }`);
  assert.strictEqual(child.status, 0, child.stderr);
  assert.strictEqual(child.stdout.trim(), 'Error: No host callback is registered: call i(callback) first [ADDON_NO_CALLBACK]');
});

// A worker's outcomes of `source`, run with `addon` loaded in it, as the messages it posted before it ended.
const workerOutcomes = async (source) => {
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const addon = require(${JSON.stringify(addonPath)});
    const outcome = (call) => {
      try { call(); return 'no error'; } catch (e) { return e.constructor.name + ': ' + e.message + ' [' + e.code + ']'; }
    };
    ${source}`, { eval: true });
  const posted = [];
  worker.on('message', (message) => posted.push(message));
  await new Promise((resolve, reject) => {
    worker.once('error', reject);
    worker.once('exit', resolve);
  });
  return posted;
};

test('a worker registers and calls its own callback while the main thread has one', async () => {
  let mainCalls = 0;
  addon.i(() => { mainCalls += 1; return 'main'; });
  const posted = await workerOutcomes(`
    let calls = 0;
    addon.i(() => { calls += 1; return 'worker'; });
    parentPort.postMessage([outcome(() => addon.d(Buffer.from([0, 0]))), calls]);`);
  assert.deepStrictEqual(posted, [['TypeError: Exception during zlib decompression: (-5)  [ADDON_INFLATE]', 1]]);
  assert.strictEqual(mainCalls, 0);
  assert.throws(() => addon.d(Buffer.from([0, 0])), TypeError);
  assert.strictEqual(mainCalls, 1);
});

test('a worker that registered no callback is told so, though the main thread has one', async () => {
  let mainCalls = 0;
  addon.i(() => { mainCalls += 1; return 'main'; });
  const posted = await workerOutcomes(`
    parentPort.postMessage(outcome(() => addon.d(Buffer.from([0, 0]))));
    parentPort.postMessage(outcome(() => addon.e('missing.zip', 'out')));`);
  const missing = 'Error: No host callback is registered: call i(callback) first [ADDON_NO_CALLBACK]';
  assert.deepStrictEqual(posted, [missing, missing]);
  assert.strictEqual(mainCalls, 0);
});

test("a worker's end releases its own registration and leaves the main thread's callback working", () => {
  const child = runChild(`
    const { Worker } = require('node:worker_threads');
    const path = ${JSON.stringify(addonPath)};
    const addon = require(path);
    let calls = 0;
    addon.i(() => { calls += 1; return 'main'; });
    const worker = new Worker('const addon = require(' + JSON.stringify(path) + '); addon.i(() => "worker");', { eval: true });
    worker.on('exit', () => {
      try { addon.d(Buffer.from([0, 0])); } catch (error) { console.log(error.constructor.name, calls); }
    });`);
  assert.strictEqual(child.status, 0, child.stderr);
  assert.strictEqual(child.stdout.split('\n').filter((line) => !line.startsWith('4444:')).join(''), 'TypeError 1');
});

// Eight workers register at the same moment, round after round, in one child process: each gets its own
// registration; the callbacks of the second half survive the first half's ends, and the main thread's works last.
const registrationRace = `
  const { Worker } = require('node:worker_threads');
  const path = ${JSON.stringify(addonPath)};
  const racers = 8;
  const rounds = Number(process.argv[1]);
  const source = \`
    const { parentPort, workerData } = require('node:worker_threads');
    const addon = require(\${JSON.stringify(path)});
    const gate = new Int32Array(workerData);
    Atomics.add(gate, 0, 1);
    Atomics.notify(gate, 0);
    for (let seen; (seen = Atomics.load(gate, 0)) < \${racers};) Atomics.wait(gate, 0, seen);
    let calls = 0;
    let outcome = 'registered';
    try { addon.i(() => { calls += 1; return 'worker'; }); } catch (error) { outcome = error.message; }
    parentPort.postMessage(outcome);
    parentPort.once('message', () => {
      let answer;
      try { addon.d(Buffer.from([0, 0])); answer = 'no error'; } catch (error) { answer = error.message; }
      parentPort.postMessage({ calls, answer });
      parentPort.close();
    });\`;
  const anomalies = [];
  // The next message of a worker, or how it ended when it ends without one.
  const reply = (worker) => new Promise((resolve) => {
    worker.once('message', resolve);
    worker.ended.then((how) => resolve('ended: ' + how));
  });
  const start = (gate) => {
    const worker = new Worker(source, { eval: true, workerData: gate });
    worker.ended = new Promise((resolve) => {
      worker.once('error', (error) => resolve(String(error)));
      worker.once('exit', (code) => resolve('exit code ' + code));
    });
    return worker;
  };
  const callAndEnd = async (worker, round) => {
    worker.postMessage('call');
    const answer = await reply(worker);
    if (answer.calls !== 1 || !String(answer.answer).startsWith('Exception during zlib decompression')) {
      anomalies.push('round ' + round + ': a callback: ' + JSON.stringify(answer));
    }
    await worker.ended;
  };
  (async () => {
    for (let round = 0; round < rounds; round++) {
      const gate = new SharedArrayBuffer(4);
      const workers = Array.from({ length: racers }, () => start(gate));
      const outcomes = await Promise.all(workers.map(reply));
      for (const [index, outcome] of outcomes.entries()) {
        if (outcome !== 'registered') anomalies.push('round ' + round + ', worker ' + index + ': ' + outcome);
      }
      await Promise.all(workers.slice(0, racers / 2).map((worker) => callAndEnd(worker, round)));
      for (const worker of workers.slice(racers / 2)) await callAndEnd(worker, round);
    }
    const addon = require(path);
    let calls = 0;
    addon.i(() => { calls += 1; return 'main'; });
    try { addon.d(Buffer.from([0, 0])); } catch (error) { if (calls !== 1) anomalies.push('main: ' + error.message); }
    if (calls !== 1) anomalies.push('main: ' + calls + ' calls');
    console.log(JSON.stringify(anomalies));
  })();`;

test('workers registering at the same moment each keep their own callback, and the main thread its own', () => {
  const child = spawnSync(process.execPath, ['-e', registrationRace, '20'], {
    encoding: 'utf8', env: process.env, timeout: 300000, stdio: ['ignore', 'pipe', 'pipe'],
  });
  assert.strictEqual(child.signal, null, `ended by ${child.signal}: ${child.stderr}`);
  assert.strictEqual(child.status, 0, child.stderr);
  assert.deepStrictEqual(JSON.parse(child.stdout.split('\n').filter((line) => !line.startsWith('4444:')).join('')), []);
});
