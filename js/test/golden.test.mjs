// The golden values of every sample file, bit for bit, through both entry points and every way of
// feeding the bars: compute, Indicator.extend, append bar by bar, and each bar appended, then
// revised and revised back with update.
import assert from "node:assert/strict";
import { test } from "node:test";

import { bits, cjs, dataDir, esm, goldenDir } from "./package.mjs";
import { samples } from "./csv.mjs";

const files = samples(dataDir, goldenDir);

test("there are sample files to check", () => {
    assert.ok(files.length >= 2, `no sample files in ${dataDir}`);
});

for (const { name, prices, dates, goldenDates, golden } of files) {
    test(`${name}: the golden values bit for bit`, async (t) => {
        assert.deepEqual(goldenDates, dates, "the golden file has the sample's bars");
        const expected = bits(golden);
        for (const [entry, asi] of [["ES module", esm], ["CommonJS", cjs]]) {
            await t.test(`${entry}: compute`, () => {
                assert.deepEqual(bits(asi.compute(...prices)), expected);
            });
            await t.test(`${entry}: compute on plain arrays`, () => {
                assert.deepEqual(bits(asi.compute(...prices.map((p) => Array.from(p)))), expected);
            });
        }
        await t.test("Indicator.extend in two pieces, then values", () => {
            const indicator = new esm.Indicator();
            const cut = Math.floor(golden.length / 3);
            const first = indicator.extend(...prices.map((p) => p.subarray(0, cut)));
            const rest = indicator.extend(...prices.map((p) => p.subarray(cut)));
            assert.deepEqual(bits([...first, ...rest]), expected);
            assert.deepEqual(bits(indicator.values), expected);
            assert.equal(indicator.length, golden.length);
            indicator.free();
        });
        await t.test("append bar by bar, each bar first a wrong version, then update to the right one", () => {
            const indicator = new cjs.Indicator();
            const appended = [];
            for (let i = 0; i < golden.length; i += 1) {
                const [o, h, l, c] = prices.map((p) => p[i]);
                indicator.append(o, h * 1.01, l * 0.99, (h + l) / 2);
                appended.push(indicator.update(o, h, l, c));
            }
            assert.deepEqual(bits(appended), expected);
            assert.deepEqual(bits(indicator.values), expected);
            indicator.free();
        });
    });
}
