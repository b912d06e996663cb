'use strict';
// How long a call keeps the script thread from its events: the longest gap between the ticks of an interval
// timer, from the tick before the call starts to the first tick after it settles. The call starts outside the
// timer's callback, so that the timer is due the moment a synchronous call returns: such a call's gap is the
// call itself.

const now = () => process.hrtime.bigint();

// Milliseconds of the longest gap while `work` (a function, whose result may be a Promise) runs.
function worstPause(work, intervalMs = 5) {
  return new Promise((resolve, reject) => {
    let state = 'before';
    let last;
    let worst = 0n;
    let failure;
    const timer = setInterval(() => {
      const tick = now();
      if (last !== undefined && tick - last > worst) worst = tick - last;
      last = tick;
      if (state === 'before') {
        state = 'running';
        setImmediate(async () => {
          try {
            await work();
          } catch (error) {
            failure = error;
          }
          state = 'settled';
        });
      } else if (state === 'settled') {
        clearInterval(timer);
        if (failure) reject(failure);
        else resolve(Number(worst) / 1e6);
      }
    }, intervalMs);
  });
}

module.exports = { worstPause };
