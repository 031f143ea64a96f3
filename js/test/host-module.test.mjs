// The host module's C surface (AsiHost.h) from JavaScript, with plug-ins that fail: what a plug-in
// throws reaches the caller as a status and a message, never as a trap, and the record stays usable.
// Needs the build folder (the host module's own loader and the test plug-in): skipped elsewhere.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { test } from "node:test";

const loader = process.env.ASI_HOST_LOADER;
const misbehaving = process.env.ASI_MISBEHAVING_PLUGIN;
const skip = loader && misbehaving ? false : "needs ASI_HOST_LOADER and ASI_MISBEHAVING_PLUGIN (the build folder)";

const Status = { Ok: 0, InvalidArgument: 1, LoadFailed: 2, PluginFailed: 3 };

test("a plug-in's failures as statuses and messages; a file that is no plug-in", { skip }, async () => {
    const createAsiHost = createRequire(import.meta.url)(loader);
    const module = await createAsiHost({ wasmBinary: readFileSync(loader.replace(/\.js$/, ".wasm")) });
    const text = (s) => {
        const bytes = new TextEncoder().encode(s + "\0");
        const p = module._malloc(bytes.length);
        module.HEAPU8.set(bytes, p);
        return p;
    };
    const message = () => {
        const start = module._AsiLastMessage();
        let end = start;
        while (module.HEAPU8[end] !== 0) end += 1;
        return new TextDecoder().decode(module.HEAPU8.subarray(start, end));
    };
    const slot = module._malloc(8);
    module.FS.writeFile("/Misbehaving.wasm", readFileSync(misbehaving));
    module.FS.writeFile("/NotAPlugin.wasm", "Date,Open,High,Low,Close\n");
    module.FS.writeFile("/NoSideModule.wasm", new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));

    assert.equal(module._AsiPluginLoad(text("/Missing.wasm"), slot), Status.LoadFailed);
    assert.match(message(), /cannot load plug-in \/Missing.wasm/);
    assert.equal(module._AsiPluginLoad(text("/NotAPlugin.wasm"), slot), Status.LoadFailed);
    assert.equal(message(), "cannot load plug-in /NotAPlugin.wasm: it is not a shared library (a plug-in is a .wasm side module)");
    // WebAssembly, but no side module: the loader's own reason.
    assert.equal(module._AsiPluginLoad(text("/NoSideModule.wasm"), slot), Status.LoadFailed);
    assert.match(message(), /cannot load plug-in \/NoSideModule.wasm: .*dylink/s);

    assert.equal(module._AsiPluginLoad(text("/Misbehaving.wasm"), slot), Status.Ok, message());
    const plugin = module.HEAPU32[slot >>> 2];
    const name = text("ASI");
    const prices = module._malloc(5 * 8);
    const out = module._malloc(8);
    const compute = (open) => {
        module.HEAPF64.set([open, 1, 1, 1], prices >>> 3);
        return module._AsiCompute(plugin, name, prices, prices + 8, prices + 16, prices + 24, 1, out);
    };
    assert.equal(compute(5), Status.PluginFailed);
    assert.equal(message(), "the plug-in /Misbehaving.wasm failed: the test plug-in's series are full");
    assert.equal(compute(0), Status.PluginFailed);
    assert.match(message(), /plotted no 'ASI' \(it plotted nothing\)/);

    // A live record whose bar fails keeps none of it, and works on.
    assert.equal(module._AsiRecordCreate(plugin, name, slot), Status.Ok);
    const record = module.HEAPU32[slot >>> 2];
    assert.equal(module._AsiRecordAppend(record, 5, 1, 1, 1, out), Status.PluginFailed);
    assert.equal(module._AsiRecordBarCount(record), 0);
    assert.equal(module._AsiRecordUpdate(record, 5, 1, 1, 1, out), Status.InvalidArgument);
    assert.match(message(), /there is none yet/);
    assert.equal(module._AsiRecordCopyValues(record, 0, 1, out), Status.InvalidArgument);
    module._AsiRecordFree(record);
    module._AsiPluginFree(plugin);
});
