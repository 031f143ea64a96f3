// The package's API over the host module's C surface (host/capi/include/AsiHost.h). This file is
// neither an ES module nor a CommonJS one: tools/assemble.mjs puts it after emscripten's loader
// (which defines createAsiHost) and before the tail of each entry point (esm-tail.mjs, cjs-tail.cjs),
// which loads the two .wasm files, calls start() and exports what is defined here.

// The plot the plug-in draws its values under.
const PLOT_NAME = "ASI";
const PLUGIN_FILE = "ASI.wasm";
const HOST_FILE = "asi-host.wasm";

// AsiStatus of AsiHost.h.
const Status = { Ok: 0, InvalidArgument: 1, LoadFailed: 2, PluginFailed: 3, OutOfMemory: 4 };

// An exception the plug-in threw while it computed (or a plug-in that plotted nothing).
class PluginError extends Error {
    constructor(message) {
        super(message);
        this.name = "PluginError";
    }
}

// The host module once it is ready: its exports, the loaded plug-in, the plot name and one scratch
// double in its memory. Until then null, and `failure` holds why loading failed, if it did.
let host = null;
let failure = null;

async function start(loadFile) {
    try {
        const [hostBytes, pluginBytes] = await Promise.all([loadFile(HOST_FILE), loadFile(PLUGIN_FILE)]);
        const module = await createAsiHost({ wasmBinary: new Uint8Array(hostBytes) });
        // The plug-in is loaded as a native host loads ASI.so: dlopen of a file, here in the
        // module's own in-memory file system.
        module.FS.writeFile("/" + PLUGIN_FILE, new Uint8Array(pluginBytes));
        const path = cString(module, "/" + PLUGIN_FILE);
        const plotName = cString(module, PLOT_NAME);
        const scratch = allocate(module, 8);
        const status = module._AsiPluginLoad(path, scratch);
        if (status !== Status.Ok) {
            throw errorOf(module, status, "asi: loading " + PLUGIN_FILE);
        }
        const plugin = module.HEAPU32[scratch >>> 2];
        host = { module, plugin, plotName, scratch };
    } catch (error) {
        failure = error;
        throw error;
    }
}

function ready_() {
    if (host !== null) {
        return host;
    }
    if (failure !== null) {
        throw failure;
    }
    throw new Error("asi: the WebAssembly module is not loaded yet: await ready first");
}

function allocate(module, bytes) {
    const pointer = module._malloc(Math.max(bytes, 8));
    if (pointer === 0) {
        throw new RangeError(`asi: out of memory (${bytes} bytes of WebAssembly memory were asked for)`);
    }
    return pointer;
}

function cString(module, text) {
    const bytes = new TextEncoder().encode(text + "\0");
    const pointer = allocate(module, bytes.length);
    module.HEAPU8.set(bytes, pointer);
    return pointer;
}

function lastMessage(module) {
    const start = module._AsiLastMessage();
    const bytes = module.HEAPU8;
    let end = start;
    while (bytes[end] !== 0) {
        end += 1;
    }
    return new TextDecoder().decode(bytes.subarray(start, end));
}

function errorOf(module, status, what) {
    const message = `${what}: ${lastMessage(module)}`;
    switch (status) {
        case Status.PluginFailed:
            return new PluginError(message);
        case Status.OutOfMemory:
            return new RangeError(message);
        case Status.InvalidArgument:
            return new RangeError(message);
        default:
            return new Error(message);
    }
}

function check(module, status, what) {
    if (status !== Status.Ok) {
        throw errorOf(module, status, what);
    }
}

// The memory's views are made afresh for every access: a call that grows the memory replaces its
// buffer, and a view of the old one reads nothing.
function doubles(module) {
    return module.HEAPF64;
}

const NAMES = ["open", "high", "low", "close"];

// What a value is, for a message: "undefined", "null", "an array", "a string", "an Object", ...
function describe(value) {
    if (value === undefined || value === null) {
        return String(value);
    }
    if (Array.isArray(value)) {
        return "an array";
    }
    const kind = typeof value === "object" ? value.constructor?.name ?? "object" : typeof value;
    return `${/^[aeiou]/i.test(kind) ? "an" : "a"} ${kind}`;
}

// The four price arguments of compute() and extend(): arrays of numbers or typed arrays of one
// length; for compute() not empty. The bar count.
function barCount(what, prices, emptyAllowed = false) {
    prices.forEach((values, k) => {
        const name = NAMES[k];
        if (ArrayBuffer.isView(values) && !(values instanceof DataView)) {
            if (values instanceof BigInt64Array || values instanceof BigUint64Array) {
                throw new TypeError(`${what}: ${name} holds BigInts; give numbers (a Float64Array or an array)`);
            }
            return;
        }
        if (!Array.isArray(values)) {
            throw new TypeError(`${what}: ${name} must be an array of numbers or a typed array, not ${describe(values)}`);
        }
        for (let i = 0; i < values.length; i += 1) {
            if (typeof values[i] !== "number") {
                throw new TypeError(`${what}: ${name}[${i}] is ${describe(values[i])}, not a number`);
            }
        }
    });
    const lengths = prices.map((values) => values.length);
    if (lengths.some((length) => length !== lengths[0])) {
        const told = NAMES.map((name, k) => `${name} ${lengths[k]}`).join(", ");
        throw new RangeError(`${what}: open, high, low and close must be of one length, not ${told}`);
    }
    if (lengths[0] === 0 && !emptyAllowed) {
        throw new RangeError(`${what}: open is empty: there are no bars to compute`);
    }
    return lengths[0];
}

function checkBar(what, values) {
    values.forEach((value, k) => {
        if (typeof value !== "number") {
            throw new TypeError(`${what}: ${NAMES[k]} must be a number, not ${describe(value)}`);
        }
    });
}

// The four arrays copied into one block of the module's memory, room for count more doubles
// after them; the block's address.
function copyIn(module, prices, count, extra) {
    const block = allocate(module, 8 * (4 + extra) * count);
    const heap = doubles(module);
    prices.forEach((values, k) => heap.set(values, (block >>> 3) + k * count));
    return block;
}

// The accumulation swing index of every bar: the plug-in's own values, bit for bit those of the
// native plug-in for the same bars.
function compute(open, high, low, close) {
    const prices = [open, high, low, close];
    const count = barCount("compute", prices);
    const { module, plugin, plotName } = ready_();
    const block = copyIn(module, prices, count, 1);
    try {
        const values = block + 32 * count;
        check(
            module,
            module._AsiCompute(plugin, plotName, block, block + 8 * count, block + 16 * count, block + 24 * count, count, values),
            "compute",
        );
        return doubles(module).slice(values >>> 3, (values >>> 3) + count);
    } finally {
        module._free(block);
    }
}

// Frees a record whose Indicator was collected without free().
const records = new FinalizationRegistry((record) => {
    if (host !== null) {
        host.module._AsiRecordFree(record);
    }
});

// The indicator kept live, as a charting host keeps it: one record of bars, series and plot between
// calls, and each call computes what changed.
class Indicator {
    #record = 0;

    constructor() {
        const { module, plugin, plotName, scratch } = ready_();
        check(module, module._AsiRecordCreate(plugin, plotName, scratch), "new Indicator");
        this.#record = module.HEAPU32[scratch >>> 2];
        records.register(this, this.#record, this);
    }

    #live(what) {
        if (this.#record === 0) {
            throw new Error(`Indicator.${what}: this Indicator has been freed`);
        }
        return host;
    }

    // Adds a bar after the last one and returns its value.
    append(open, high, low, close) {
        checkBar("Indicator.append", [open, high, low, close]);
        const { module, scratch } = this.#live("append");
        check(module, module._AsiRecordAppend(this.#record, open, high, low, close, scratch), "Indicator.append");
        return doubles(module)[scratch >>> 3];
    }

    // Replaces the last bar (the one still forming) and returns its value, computed again.
    update(open, high, low, close) {
        checkBar("Indicator.update", [open, high, low, close]);
        const { module, scratch } = this.#live("update");
        if (module._AsiRecordBarCount(this.#record) === 0) {
            throw new RangeError("Indicator.update: it replaces the last bar, and there is none yet: append a bar first");
        }
        check(module, module._AsiRecordUpdate(this.#record, open, high, low, close, scratch), "Indicator.update");
        return doubles(module)[scratch >>> 3];
    }

    // Adds many bars (arrays or typed arrays of one length, possibly empty) and returns their values.
    extend(open, high, low, close) {
        const prices = [open, high, low, close];
        const count = barCount("Indicator.extend", prices, true);
        const { module } = this.#live("extend");
        if (count === 0) {
            return new Float64Array(0);
        }
        const first = module._AsiRecordBarCount(this.#record);
        const block = copyIn(module, prices, count, 0);
        try {
            check(
                module,
                module._AsiRecordExtend(this.#record, block, block + 8 * count, block + 16 * count, block + 24 * count, count),
                "Indicator.extend",
            );
            return this.#values(module, first, count, block);
        } finally {
            module._free(block);
        }
    }

    // The value of every bar so far (a copy).
    get values() {
        const { module } = this.#live("values");
        const count = module._AsiRecordBarCount(this.#record);
        const block = allocate(module, 8 * count);
        try {
            return this.#values(module, 0, count, block);
        } finally {
            module._free(block);
        }
    }

    // The number of bars.
    get length() {
        return this.#live("length").module._AsiRecordBarCount(this.#record);
    }

    // Frees the record's memory now; the Indicator can no longer be used. Calling it again does
    // nothing.
    free() {
        if (this.#record !== 0) {
            records.unregister(this);
            host.module._AsiRecordFree(this.#record);
            this.#record = 0;
        }
    }

    #values(module, first, count, block) {
        check(module, module._AsiRecordCopyValues(this.#record, first, count, block), "Indicator.values");
        return doubles(module).slice(block >>> 3, (block >>> 3) + count);
    }
}

// `using indicator = new Indicator()` frees it at the end of the block, where the engine has
// explicit resource management.
if (typeof Symbol.dispose === "symbol") {
    Indicator.prototype[Symbol.dispose] = Indicator.prototype.free;
}
