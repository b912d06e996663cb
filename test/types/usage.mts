// The ES module side of usage.ts: the named and default exports of 'addon', 'addon/promises' and
// 'addon/build-info' through import, with the declarations that package.json's exports give the import
// condition.
import addon, { i, d } from 'addon';
import promises, { extract, decode, list, read, type ExtractReport, type ExtractProgress } from 'addon/promises';
import built, { path, info, error, type BuildInfo } from 'addon/build-info';

i(() => 'answer');
const progress: ExtractProgress[] = [];
const report: ExtractReport = await extract('archive.zip', 'out', {
  onProgress: (p) => progress.push(p),
  signal: AbortSignal.timeout(1000),
});
const reasons: string[] = report.skipped.map((entry) => entry.reason);
const texts: string[] = [d(Buffer.from([0, 0])), await decode(Buffer.from([0, 0]), { trace: false })];
const same: boolean = promises.extract === extract && promises.decode === decode && addon.d === d &&
  promises.list === list && promises.read === read;
const names: string[] = (await list('archive.zip')).entries.map((entry) => entry.name);
const manifest: unknown = JSON.parse((await read('archive.zip', 'manifest.json', { maxBytes: 4096 })).toString());
const where: string | null = path ?? built.path;
const made: BuildInfo | null = info;
const failure: 'ADDON_NO_BUILD' | undefined = error?.code;

// @ts-expect-error the package's main entry has no Promise functions
import { extract as notThere } from 'addon';
// @ts-expect-error written is a count
const written: string = report.written;
// @ts-expect-error the path is null when no module loaded
path.length;

export { names, manifest, reasons, texts, same, where, made, failure, notThere, written };
