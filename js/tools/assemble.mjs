// Makes the npm package in a folder: the two entry points, each emscripten's loader of the host
// module, then src/api.js, then the entry's own tail; the .wasm files; the type declarations (the
// same for both entries); package.json, README.md and LICENSE.
//
//   node assemble.mjs OUT_DIR HOST_LOADER.js HOST.wasm PLUGIN.wasm SOURCE_DIR PACKAGE_JSON LICENSE
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [out, loader, hostWasm, pluginWasm, source, packageJson, license] = process.argv.slice(2);
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

const loaderText = readFileSync(loader, "utf8");
const api = readFileSync(join(source, "src", "api.js"), "utf8");
const entry = (tail) => [loaderText, api, readFileSync(join(source, "src", tail), "utf8")].join("\n");
writeFileSync(join(out, "index.mjs"), entry("esm-tail.mjs"));
writeFileSync(join(out, "index.cjs"), entry("cjs-tail.cjs"));

const types = readFileSync(join(source, "src", "index.d.ts"), "utf8");
writeFileSync(join(out, "index.d.mts"), types);
writeFileSync(join(out, "index.d.cts"), types);

copyFileSync(hostWasm, join(out, "asi-host.wasm"));
copyFileSync(pluginWasm, join(out, "ASI.wasm"));
copyFileSync(packageJson, join(out, "package.json"));
copyFileSync(join(source, "README.md"), join(out, "README.md"));
copyFileSync(license, join(out, "LICENSE"));
