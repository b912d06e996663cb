// Compiled with tsc --noEmit by the tests: the declarations must accept the module's real use and
// refuse misuse (each @ts-expect-error fails the compile if the line is accepted). This file is a CommonJS
// module; usage.mts checks the same through import. 'addon/...' names resolve through package.json's exports.
import * as addon from '../..';
import * as built from '../../build-info';
import promises = require('addon/promises');
import type {
  ExtractOptions, ExtractProgress, ExtractReport, SkippedEntry, DecodeOptions, AddonError, Listing, ListedEntry,
  ReadOptions,
} from 'addon/promises';

addon.i(() => 'answer');
const ok: boolean = addon.u('archive.zip', 'out', 'password') && addon.e('archive.zip', 'out');
const texts: string[] = [
  addon.h('text'),
  addon.pwd('secret'),
  addon.d(Buffer.from([0, 0])),
  addon.d(new Uint8Array([0, 0])),
  addon.d(new Int8Array(2)),
  addon.g('url', 'userid', true, 'token', 1, -1, 'campaign'),
];
const nothing: undefined = addon.i(() => '');

// @ts-expect-error v_zelk is a boolean
addon.g('url', 'userid', 'yes', 'token', 1, -1, 'campaign');
// @ts-expect-error u needs its password
addon.u('archive.zip', 'out');
// @ts-expect-error the payload is a byte view
addon.d('payload');
// @ts-expect-error a DataView is no byte view (the host refuses it)
addon.d(new DataView(new ArrayBuffer(2)));
// @ts-expect-error the callback answers a string
addon.i(() => 5);

// An error's code and the archive's facts, read without parsing the message.
function describeFailure(error: unknown): string {
  const failure = error as addon.AddonError;
  if (failure.code === 'ADDON_WRONG_PASSWORD' || failure.code === 'ADDON_ENTRY_CHECK') {
    return `${failure.entry ?? ''} in ${failure.archive ?? ''}: ${failure.message}`;
  }
  return failure.code;
}
const fromPromises: AddonError['code'] = 'ABORT_ERR';
// @ts-expect-error a code is one of the documented ones
const unknownCode: addon.AddonErrorCode = 'ADDON_NO_SUCH_CODE';
// @ts-expect-error the entry is a name, not a record's number
const entryNumber: number | undefined = (new Error() as AddonError).entry;

// build-info answers even when no module loads: then path and info are null and error is the loader's.
const where: string | null = built.path;
const failure: 'ADDON_NO_BUILD' | undefined = built.error?.code;
// @ts-expect-error the path is null when no module loaded
built.path.length;

// addon/promises: every option, the report's fields, and the decode options.
const controller = new AbortController();
const bars: string[] = [];
const options: ExtractOptions = {
  password: 'password',
  onProgress: ({ entriesDone, entriesTotal, bytesDone, bytesTotal, entry }: ExtractProgress) => {
    bars.push(`${entriesDone}/${entriesTotal} ${bytesDone}/${bytesTotal} ${entry}`);
  },
  signal: controller.signal,
  threads: 4,
};
const decodeOptions: DecodeOptions = { trace: false };
async function useThePromises(): Promise<string[]> {
  const report: ExtractReport = await promises.extract('archive.zip', 'out', options);
  const withBuiltIn: number = (await promises.extract('archive.zip', 'out')).written;
  const passedOver: string[] = report.skipped.map(({ name, reason }: SkippedEntry) => `${name}: ${reason}`);
  const reason: SkippedEntry['reason'] = 'same name as an earlier entry';
  return [...passedOver, reason, String(report.entries + withBuiltIn),
    await promises.decode(Buffer.from([0, 0]), decodeOptions), await promises.decode(new Uint8Array(2))];
}

// @ts-expect-error the password goes in the options
promises.extract('archive.zip', 'out', 'password');
// @ts-expect-error the signal is an AbortSignal, not its controller
promises.extract('archive.zip', 'out', { signal: controller });
// @ts-expect-error the progress values are numbers
promises.extract('archive.zip', 'out', { onProgress: (progress: { entriesDone: string }) => progress });
// @ts-expect-error extract answers a Promise of the report, not u's boolean
const unpacked: boolean = promises.extract('archive.zip', 'out');
// @ts-expect-error a reason is one of the fixed texts
const unknownReason: SkippedEntry['reason'] = 'no reason';
// @ts-expect-error trace is a boolean
promises.decode(Buffer.from([0, 0]), { trace: 'no' });
// @ts-expect-error the payload is a byte view, as d's
promises.decode('payload');

// list and read: the entries' fields and a manifest's bytes.
async function lookInside(): Promise<string> {
  const listing: Listing = await promises.list('archive.zip', { signal: controller.signal });
  const files: ListedEntry[] = listing.entries.filter((entry) => !entry.folder && entry.method === 8);
  const when: number | undefined = files[0]?.time?.getTime();
  const readOptions: ReadOptions = { password: 'password', maxBytes: 1 << 20, signal: controller.signal };
  const manifest: Buffer = await promises.read('archive.zip', 'manifest.json', readOptions);
  try {
    await promises.read('archive.zip', 'missing.json');
  } catch (error) {
    if ((error as AddonError).code === 'ADDON_ENTRY_NOT_FOUND') return `${files.length} ${when}`;
  }
  return manifest.toString('utf8') + listing.entries.map(({ name, size, crc32 }) => `${name}${size}${crc32}`).join();
}
// @ts-expect-error the name of the entry to read is needed
promises.read('archive.zip');
// @ts-expect-error maxBytes is a number
promises.read('archive.zip', 'manifest.json', { maxBytes: '1M' });
// @ts-expect-error an entry's time is a Date or null, not a number
const listedTime: number = ({} as ListedEntry).time;

export { lookInside, listedTime, ok, texts, nothing, where, failure, useThePromises, bars, unpacked, unknownReason, describeFailure,
  fromPromises, unknownCode, entryNumber };
