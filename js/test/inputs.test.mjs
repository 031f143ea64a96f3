// What a caller can get wrong, and what the package promises besides the values: errors that name
// the argument, prices that are not finite as the plug-in takes them, an Indicator's lifetime, the
// memory growing under the views, the two modules' exports and imports, and a library's manners
// (no process-wide handlers).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { bits, cjs, esm, packageDir } from "./package.mjs";

const good = [
    [10, 11, 12],
    [11, 12, 13],
    [9, 10, 11],
    [10.5, 11.5, 12.5],
];

test("bad arguments: the error's type and the argument it names", () => {
    const cases = [
        ["a string for close", [good[0], good[1], good[2], "10,11,12"], TypeError, /compute: close must be an array of numbers or a typed array, not a string/],
        ["null for open", [null, good[1], good[2], good[3]], TypeError, /compute: open must be .* not null/],
        ["an object for low", [good[0], good[1], { length: 3 }, good[3]], TypeError, /compute: low must be .* not an Object/],
        ["a string inside high", [good[0], [11, "12", 13], good[2], good[3]], TypeError, /compute: high\[1\] is a string, not a number/],
        ["a hole inside open", [[10, , 12], good[1], good[2], good[3]], TypeError, /compute: open\[1\] is undefined, not a number/],
        ["BigInts", [good[0], good[1], good[2], new BigInt64Array(3)], TypeError, /compute: close holds BigInts/],
        ["lengths that differ", [good[0], good[1].slice(0, 2), good[2], good[3]], RangeError, /open 3, high 2, low 3, close 3/],
        ["no bars", [[], [], [], []], RangeError, /compute: open is empty/],
    ];
    for (const [what, args, type, message] of cases) {
        assert.throws(() => esm.compute(...args), (error) => error instanceof type && message.test(error.message), what);
        if (what !== "no bars") {
            assert.throws(() => new cjs.Indicator().extend(...args), (error) => error instanceof type, `extend: ${what}`);
        }
    }
    const indicator = new esm.Indicator();
    assert.throws(() => indicator.append(1, 2, "0", 1), { name: "TypeError", message: /Indicator.append: low must be a number, not a string/ });
    assert.throws(() => indicator.append(1, 2, 0), { name: "TypeError", message: /close must be a number, not undefined/ });
    assert.throws(() => indicator.update(1, 2, 0, 1), { name: "RangeError", message: /there is none yet: append a bar first/ });
    assert.equal(indicator.length, 0, "nothing was added by the calls that failed");
    assert.deepEqual(indicator.extend([], [], [], []), new Float64Array(0), "extend with no bars adds none");
    indicator.free();
});

test("typed arrays of every numeric kind give the values of the same numbers as doubles", () => {
    const expected = bits(esm.compute(...good.map((p) => Float64Array.from(p))));
    const ints = [[10, 11, 12], [11, 12, 13], [9, 10, 11], [10, 11, 12]];
    const intsExpected = bits(esm.compute(...ints));
    for (const Type of [Int32Array, Uint16Array, Float32Array, Uint8Array]) {
        assert.deepEqual(bits(esm.compute(...ints.map((p) => Type.from(p)))), intsExpected, Type.name);
    }
    assert.deepEqual(bits(esm.compute(...good)), expected);
});

test("prices that are not finite go in as they are: that bar NaN or infinite, every later bar NaN", () => {
    for (const bad of [NaN, Infinity, -Infinity]) {
        const close = [...good[3]];
        close[1] = bad;
        const values = esm.compute(good[0], good[1], good[2], close);
        const clean = esm.compute(...good);
        assert.equal(bits([values[0]])[0], bits([clean[0]])[0], "the bar before keeps its value");
        assert.ok(!Number.isFinite(values[1]), `the bar with ${bad}: ${values[1]}`);
        assert.ok(Number.isNaN(values[2]), `the bar after: ${values[2]}`);
    }
});

test("an Indicator's life: free, free again, use after free, Symbol.dispose", () => {
    const indicator = new esm.Indicator();
    indicator.append(10, 11, 9, 10.5);
    indicator.free();
    indicator.free();
    for (const use of [() => indicator.append(1, 1, 1, 1), () => indicator.values, () => indicator.length]) {
        assert.throws(use, /this Indicator has been freed/);
    }
    if (typeof Symbol.dispose === "symbol") {
        const disposed = new cjs.Indicator();
        disposed[Symbol.dispose]();
        assert.throws(() => disposed.length, /freed/);
    }
});

test("memory that grows during a call: the values read afterwards are the right ones", () => {
    // 3e6 bars need 120 MB of the module's memory, which starts at 16 MB.
    const n = 3_000_000;
    const prices = [0, 1, 2, 3].map(() => new Float64Array(n));
    for (let i = 0; i < n; i += 1) {
        const level = 100 + Math.sin(i / 1000) * 20;
        prices[0][i] = level;
        prices[1][i] = level + 1 + (i % 7) / 10;
        prices[2][i] = level - 1 - (i % 5) / 10;
        prices[3][i] = level + ((i % 3) - 1) / 2;
    }
    const values = esm.compute(...prices);
    const indicator = new esm.Indicator();
    const head = indicator.extend(...prices.map((p) => p.subarray(0, 1000)));
    const tail = indicator.extend(...prices.map((p) => p.subarray(1000)));
    assert.deepEqual(bits(head), bits(values.subarray(0, 1000)));
    assert.equal(bits([tail[tail.length - 1]])[0], bits([values[n - 1]])[0]);
    assert.deepEqual(bits(indicator.values.subarray(n - 1000)), bits(values.subarray(n - 1000)));
    indicator.free();
});

test("ASI.wasm exports Execute and emscripten's constructor hook only; the host module gives all it imports", () => {
    const plugin = new WebAssembly.Module(readFileSync(join(packageDir, "ASI.wasm")));
    assert.deepEqual(WebAssembly.Module.exports(plugin).map((e) => e.name).sort(), ["Execute", "__wasm_call_ctors"]);
    // The host operations come from the host module: the plug-in carries none of them.
    const imports = WebAssembly.Module.imports(plugin).map((i) => i.name);
    for (const operation of ["_ZN12CSystemFuncs4HighEv", "_ZN12CSystemFuncs11PlotNumericERKNSt3__212basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEEddii"]) {
        assert.ok(imports.includes(operation), `ASI.wasm imports ${operation}`);
    }
});

test("a library's manners: no process-wide handlers, and both entries ready", async () => {
    // In a process of its own: the test runner has handlers of its own.
    const script = `const before = ["uncaughtException", "unhandledRejection", "exit"].map((e) => process.listenerCount(e));
        const asi = await import(${JSON.stringify(pathToFileURL(join(packageDir, "index.mjs")).href)});
        const cjs = (await import("node:module")).createRequire(import.meta.url)(${JSON.stringify(join(packageDir, "index.cjs"))});
        await cjs.ready;
        const after = ["uncaughtException", "unhandledRejection", "exit"].map((e) => process.listenerCount(e));
        console.log(JSON.stringify({ before, after }));`;
    const run = spawnSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    const { before, after } = JSON.parse(run.stdout);
    assert.deepEqual(after, before);
    await esm.ready;
    await cjs.ready;
    assert.equal(typeof esm.PluginError, "function");
    assert.ok(new esm.PluginError("x") instanceof Error);
});
