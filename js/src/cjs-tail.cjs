// The CommonJS entry (index.cjs): the two .wasm files beside this file, read from disk. require()
// cannot wait, so the package is ready once `ready` has resolved; a call before then throws.

const ready = start((name) => require("node:fs/promises").readFile(require("node:path").join(__dirname, name)));
// A failure reaches whoever awaits ready, and every call after it; it does not end the process
// as an unhandled rejection.
ready.catch(() => {});

module.exports = { ready, compute, Indicator, PluginError };
