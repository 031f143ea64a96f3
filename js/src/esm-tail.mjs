// The ES module entry (index.mjs): the two .wasm files beside this file, read from disk in Node and
// fetched in a browser, loaded by top-level await, so that `import` alone makes the package ready.

// Each URL written out, the form in which bundlers find a module's assets.
const files = {
    "asi-host.wasm": new URL("./asi-host.wasm", import.meta.url),
    "ASI.wasm": new URL("./ASI.wasm", import.meta.url),
};

async function loadFile(name) {
    const url = files[name];
    if (typeof process === "object" && typeof process.versions?.node === "string" && url.protocol === "file:") {
        const { readFile } = await import("node:fs/promises");
        return readFile(url);
    }
    const response = await fetch(url);
    if (!response.ok) {
        throw new Error(`asi: cannot load ${url}: HTTP ${response.status} ${response.statusText}`);
    }
    return response.arrayBuffer();
}

const ready = start(loadFile);
await ready;

export { ready, compute, Indicator, PluginError };
