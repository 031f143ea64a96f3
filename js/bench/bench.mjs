// The package's benchmark (not a test): a full recompute of many bars by this package, by a
// JavaScript peer (trading-signals' AccumulativeSwingIndex, installed for this benchmark only) and by
// the native plug-in (through the Python package of a native Release build, in a child process that
// this one drives), alternating in one loop, rounds times; Indicator.append after the history; the
// start-up from import to the first value; the package's size. Run it pinned to one core:
//
//   taskset -c 12 node js/bench/bench.mjs --package build/wasm/js/package \
//       --peer build/bench-peer --python build/release/python --build build/wasm
//
// --peer names a folder with trading-signals in its node_modules; --python the folder of the
// native build's Python package (PYTHONPATH). Either may be left out, and its column is too.
// --build names the wasm build folder: then the rounds also time a recompute of the same bars on a
// filled record through the build's host module, by ASI.wasm and by the floor of the plug-in model
// (js/bench/CallFloor.cpp: a bar's host calls and nothing else). Every contender computes the bars
// once, untimed, before the first round, so that each starts with its engine's code warm.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { cpus, loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const { values: options } = parseArgs({
    options: {
        package: { type: "string" },
        peer: { type: "string" },
        python: { type: "string" },
        build: { type: "string" },
        bars: { type: "string", default: "1000000" },
        rounds: { type: "string", default: "3" },
        repeats: { type: "string", default: "5" },
    },
});
const packageDir = resolve(options.package);
const bars = Number(options.bars);
const rounds = Number(options.rounds);
const repeats = Number(options.repeats);

const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const hex = (x) => new BigUint64Array(Float64Array.of(x).buffer)[0].toString(16);

// Random-walk bars, seeded (mulberry32), prices in cents as real exports have them.
function makeBars(n) {
    let state = 12345;
    const next = () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const [open, high, low, close] = [0, 1, 2, 3].map(() => new Float64Array(n));
    let level = 100;
    for (let i = 0; i < n; i += 1) {
        const o = Math.round((level + (next() - 0.5)) * 100) / 100;
        const c = Math.round((o + (next() - 0.5) * 2) * 100) / 100;
        open[i] = o;
        close[i] = c;
        high[i] = Math.round((Math.max(o, c) + next() * 0.5) * 100) / 100;
        low[i] = Math.round((Math.min(o, c) - next() * 0.5) * 100) / 100;
        level = Math.max(10, c);
    }
    return { open, high, low, close };
}

// Start-up: a fresh process from before the import to the first value, several times.
function startUp() {
    const script = `const t0 = performance.now();
        const { compute } = await import(${JSON.stringify(pathToFileURL(join(packageDir, "index.mjs")).href)});
        compute([10], [11], [9], [10.5]);
        console.log(performance.now() - t0);`;
    return Array.from({ length: 7 }, () => {
        const run = spawnSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" });
        if (run.status !== 0) {
            throw new Error(run.stderr);
        }
        return Number(run.stdout);
    });
}

function packageSize() {
    const work = mkdtempSync(join(tmpdir(), "asi-pack-"));
    try {
        const run = spawnSync("npm", ["pack", "--json", "--pack-destination", work, "--offline", "--loglevel=error"], { cwd: packageDir, encoding: "utf8" });
        const [info] = JSON.parse(run.stdout);
        return { gzipped: info.size, unpacked: info.unpackedSize };
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
}

// The native plug-in through the Python package: a child process that computes the same bars (from a
// file of doubles) on each line it reads and answers with the time of the fastest of the repeats,
// the median and the last value's bits.
function nativeRunner(pythonDir, data, work) {
    const file = join(work, "bars.f64");
    writeFileSync(file, Buffer.concat([data.open, data.high, data.low, data.close].map((a) => Buffer.from(a.buffer))));
    const code = `
import sys, time, numpy as np, asi
a = np.fromfile(${JSON.stringify(file)}, dtype=np.float64).reshape(4, -1)
o, h, l, c = (np.ascontiguousarray(x) for x in a)
for line in sys.stdin:
    times = []
    for _ in range(int(line)):
        t0 = time.perf_counter_ns(); v = asi.compute(o, h, l, c); times.append(time.perf_counter_ns() - t0)
    times.sort()
    print(times[0], times[len(times) // 2], v[-1].view(np.uint64).item().to_bytes(8, "big").hex(), flush=True)
`;
    const child = spawn("/usr/bin/python3", ["-c", code], { env: { ...process.env, PYTHONPATH: pythonDir }, stdio: ["pipe", "pipe", "inherit"] });
    let buffer = "";
    const waiting = [];
    child.stdout.on("data", (chunk) => {
        buffer += chunk;
        let end;
        while ((end = buffer.indexOf("\n")) >= 0) {
            const line = buffer.slice(0, end);
            buffer = buffer.slice(end + 1);
            waiting.shift()(line);
        }
    });
    return {
        run(times) {
            return new Promise((resolve) => {
                waiting.push((line) => {
                    const [fastest, middle, last] = line.split(" ");
                    resolve({ fastest: Number(fastest) / 1e6, median: Number(middle) / 1e6, last: last.replace(/^0+/, "") });
                });
                child.stdin.write(`${times}\n`);
            });
        },
        close() {
            child.stdin.end();
        },
    };
}

// ASI.wasm and the call floor on filled records of the bars, through the build's own host module.
async function filledRunner(buildDir, data) {
    const loader = join(buildDir, "js", "asi-host.js");
    const createAsiHost = createRequire(import.meta.url)(loader);
    const module = await createAsiHost({ wasmBinary: readFileSync(join(buildDir, "js", "asi-host.wasm")) });
    const text = (s) => {
        const bytes = new TextEncoder().encode(s + "\0");
        const pointer = module._malloc(bytes.length);
        module.HEAPU8.set(bytes, pointer);
        return pointer;
    };
    const slot = module._malloc(8);
    const name = text("ASI");
    const n = data.open.length;
    const block = module._malloc(32 * n);
    [data.open, data.high, data.low, data.close].forEach((values, k) => module.HEAPF64.set(values, (block >>> 3) + k * n));
    const record = (file) => {
        module.FS.writeFile("/" + file.split("/").pop(), readFileSync(file));
        if (module._AsiPluginLoad(text("/" + file.split("/").pop()), slot) !== 0) {
            throw new Error(`${file}: cannot load`);
        }
        const plugin = module.HEAPU32[slot >>> 2];
        if (module._AsiRecordCreate(plugin, name, slot) !== 0) {
            throw new Error("cannot make a record");
        }
        const made = module.HEAPU32[slot >>> 2];
        if (module._AsiRecordExtend(made, block, block + 8 * n, block + 16 * n, block + 24 * n, n) !== 0) {
            throw new Error("cannot extend a record");
        }
        return made;
    };
    const records = { plugin: record(join(buildDir, "plugin", "ASI.wasm")), floor: record(join(buildDir, "js", "CallFloor.wasm")) };
    module._free(block);
    return (which) => module._AsiRecordComputeFrom(records[which], 0);
}

function timed(times, body) {
    const ms = [];
    let result;
    for (let k = 0; k < times; k += 1) {
        const t0 = performance.now();
        result = body();
        ms.push(performance.now() - t0);
    }
    return { fastest: Math.min(...ms), median: median(ms), result };
}

// Start-up first, while this process holds nothing yet that its children would compete with.
const start = startUp();
const size = packageSize();

const asi = await import(pathToFileURL(join(packageDir, "index.mjs")).href);
const data = makeBars(bars);
const candles = Array.from(data.open, (open, i) => ({ open, high: data.high[i], low: data.low[i], close: data.close[i] }));
let Peer = null;
if (options.peer) {
    const require = createRequire(join(resolve(options.peer), "package.json"));
    ({ AccumulativeSwingIndex: Peer } = await import(pathToFileURL(require.resolve("trading-signals")).href));
}
const work = mkdtempSync(join(tmpdir(), "asi-bench-"));
const native = options.python ? nativeRunner(resolve(options.python), data, work) : null;

const filled = options.build ? await filledRunner(resolve(options.build), data) : null;

const runPeer = () => {
    const indicator = new Peer();
    let last = null;
    for (const candle of candles) {
        last = indicator.update(candle, false);
    }
    return last;
};

console.log(`${bars} bars, ${rounds} rounds of ${repeats} repetitions each, ours / peer / native${filled ? " / filled records" : ""} alternating`);
console.log(`cpu: ${cpus()[0]?.model}; node ${process.version}; load average before: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
// Every contender once, untimed: the engine's optimising tiers compile each one's code now.
asi.compute(data.open, data.high, data.low, data.close);
if (Peer) {
    runPeer();
}
if (native) {
    await native.run(1);
}
if (filled) {
    filled("plugin");
    filled("floor");
}
const table = { ours: [], peer: [], native: [], plugin: [], floor: [] };
for (let round = 1; round <= rounds; round += 1) {
    const ours = timed(repeats, () => asi.compute(data.open, data.high, data.low, data.close));
    table.ours.push(ours.median);
    let line = `round ${round}: ours ${((ours.median * 1e6) / bars).toFixed(1)} ns/bar (fastest ${((ours.fastest * 1e6) / bars).toFixed(1)})`;
    if (Peer) {
        const peer = timed(repeats, runPeer);
        table.peer.push(peer.median);
        line += `, peer ${((peer.median * 1e6) / bars).toFixed(1)} (fastest ${((peer.fastest * 1e6) / bars).toFixed(1)}, last value ${peer.result})`;
    }
    if (native) {
        const result = await native.run(repeats);
        table.native.push(result.median);
        const same = result.last === hex(ours.result[bars - 1]) ? "the same bits as ours" : `DIFFERENT bits: ${result.last} against ${hex(ours.result[bars - 1])}`;
        line += `, native ${((result.median * 1e6) / bars).toFixed(1)} (fastest ${((result.fastest * 1e6) / bars).toFixed(1)}; ${same})`;
    }
    if (filled) {
        for (const which of ["plugin", "floor"]) {
            const run = timed(repeats, () => filled(which));
            table[which].push(run.median);
            line += `, filled ${which === "plugin" ? "ASI.wasm" : "call floor"} ${((run.median * 1e6) / bars).toFixed(1)} (fastest ${((run.fastest * 1e6) / bars).toFixed(1)})`;
        }
    }
    console.log(line);
}
native?.close();
rmSync(work, { recursive: true, force: true });

const perBar = (ms) => (ms * 1e6) / bars;
const ours = table.ours.map(perBar);
console.log(`full recompute, ns per bar (median of each round's median): ours ${median(ours).toFixed(1)}`);
if (table.native.length) {
    const ratios = table.ours.map((t, k) => t / table.native[k]);
    console.log(`  ours / native plug-in per round: ${ratios.map((r) => r.toFixed(2) + "x").join(" ")}`);
}
if (table.peer.length) {
    const ratios = table.peer.map((t, k) => t / table.ours[k]);
    console.log(`  peer / ours per round: ${ratios.map((r) => r.toFixed(2) + "x").join(" ")}`);
}
if (table.floor.length) {
    console.log(`filled record, ns per bar: ASI.wasm ${median(table.plugin.map(perBar)).toFixed(1)}, call floor ${median(table.floor.map(perBar)).toFixed(1)}`);
    if (table.native.length) {
        const ratios = table.floor.map((t, k) => t / table.native[k]);
        console.log(`  call floor / native plug-in per round: ${ratios.map((r) => r.toFixed(2) + "x").join(" ")}`);
    }
}

// Live bars after the history: each append timed alone, the first 1e4 and the next 1e4.
const live = new asi.Indicator();
live.extend(data.open, data.high, data.low, data.close);
for (const batch of ["first", "next"]) {
    const ns = new Float64Array(10_000);
    for (let k = 0; k < ns.length; k += 1) {
        const i = k % 1000;
        const t0 = process.hrtime.bigint();
        live.append(data.open[i], data.high[i], data.low[i], data.close[i]);
        ns[k] = Number(process.hrtime.bigint() - t0);
    }
    console.log(`append after ${bars} bars, the ${batch} 1e4 calls: median ${(median(ns) / 1000).toFixed(2)} us, largest ${(Math.max(...ns) / 1000).toFixed(1)} us`);
}
live.free();

console.log(`start-up, import to the first value in a fresh process: median ${median(start).toFixed(1)} ms (${start.map((t) => t.toFixed(1)).join(" ")})`);
console.log(`package: ${(size.gzipped / 1024).toFixed(1)} KB as its npm pack tarball (gzipped), ${(size.unpacked / 1024).toFixed(1)} KB unpacked`);
console.log(`load average after: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
