// The ES module entry point of addon/promises: the declarations of promises.d.ts as named exports, and the
// module as the default.
import * as promises from './promises.js';

export * from './promises.js';
export default promises;
