// The package under test, through both entry points: the folder ASI_PACKAGE_DIR names (the build's
// package/), or else the installed package "asi-indicator" as the working folder resolves it.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";

const require = createRequire(join(process.cwd(), "resolver.cjs"));

export const packageDir = process.env.ASI_PACKAGE_DIR ?? dirname(require.resolve("asi-indicator/package.json"));
export const esm = await import(pathToFileURL(join(packageDir, "index.mjs")).href);
export const cjs = require(join(packageDir, "index.cjs"));
await cjs.ready;

// The folders of the sample data and its golden values.
const here = dirname(new URL(import.meta.url).pathname);
export const dataDir = process.env.ASI_DATA_DIR ?? join(here, "..", "..", "data");
export const goldenDir = process.env.ASI_GOLDEN_DIR ?? join(here, "..", "..", "tests", "golden");

// The doubles' bits, for comparisons that neither rounding nor NaN can blur.
export function bits(values) {
    return Array.from(new BigUint64Array(Float64Array.from(values).buffer), (b) => b.toString(16));
}
