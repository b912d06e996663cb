// Compiled with tsc --noEmit by the tests: the declarations must accept the module's real use and
// refuse misuse (each @ts-expect-error fails the compile if the line is accepted).
import * as addon from '../..';
import * as built from '../../build-info';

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

// build-info answers even when no module loads: then path and info are null and error is the loader's.
const where: string | null = built.path;
const failure: 'ADDON_NO_BUILD' | undefined = built.error?.code;
// @ts-expect-error the path is null when no module loaded
built.path.length;

export { ok, texts, nothing, where, failure };
