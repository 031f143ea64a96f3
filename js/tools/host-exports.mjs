// The exports of the host module, written as emscripten's EXPORTED_FUNCTIONS list (JSON): the C
// surface that JavaScript calls (every function declared in AsiHost.h, read from the header), the
// allocator, and exactly what the plug-in imports from its host (read from the built ASI.wasm):
// host operations, the C++ run-time's functions and the addresses of data and functions it reaches
// through its global offset table.
//
//   node host-exports.mjs AsiHost.h ASI.wasm out.json
import { readFileSync, writeFileSync } from "node:fs";

const [header, plugin, out] = process.argv.slice(2);
const surface = [...readFileSync(header, "utf8").matchAll(/^ASI_HOST_API\s[^(]*?\b(\w+)\s*\(/gm)].map((m) => m[1]);
if (surface.length === 0) {
    throw new Error(`${header}: no ASI_HOST_API function found`);
}
const imports = WebAssembly.Module.imports(new WebAssembly.Module(readFileSync(plugin)));
// The memory, the table, the stack pointer and the module's bases are the loader's, not exports.
const needed = imports
    .filter((i) => (i.module === "env" && i.kind === "function") || i.module === "GOT.mem" || i.module === "GOT.func")
    .map((i) => i.name);
const names = [...new Set([...surface, "malloc", "free", ...needed])].map((name) => "_" + name);
writeFileSync(out, JSON.stringify(names, null, 1) + "\n");
