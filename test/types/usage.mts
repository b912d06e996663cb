// The ES module side of usage.ts: the named and default exports of 'addon' and 'addon/promises' through
// import, with the declarations that package.json's exports give the import condition.
import addon, { i, d } from 'addon';
import promises, { extract, decode, type ExtractReport, type ExtractProgress } from 'addon/promises';

i(() => 'answer');
const progress: ExtractProgress[] = [];
const report: ExtractReport = await extract('archive.zip', 'out', {
  onProgress: (p) => progress.push(p),
  signal: AbortSignal.timeout(1000),
});
const reasons: string[] = report.skipped.map((entry) => entry.reason);
const texts: string[] = [d(Buffer.from([0, 0])), await decode(Buffer.from([0, 0]), { trace: false })];
const same: boolean = promises.extract === extract && promises.decode === decode && addon.d === d;

// @ts-expect-error the package's main entry has no Promise functions
import { extract as notThere } from 'addon';
// @ts-expect-error written is a count
const written: string = report.written;

export { reasons, texts, same, notThere, written };
