// Any sequence of append, update and extend ends bit for bit where one compute() over the final bars
// ends: seeded random sequences over random, flat (every price the same) and zero-range (high equals
// low, at a few levels) bars, where the plug-in's carried value on a zero divisor would show any
// trace of a bar's earlier versions.
import assert from "node:assert/strict";
import { test } from "node:test";

import { bits, esm } from "./package.mjs";

// mulberry32: a small seeded generator, so that a failure can be replayed from its seed.
function generator(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A bar of random prices around level.
function around(next, level) {
    const o = level + (next() - 0.5) * 2;
    const c = level + (next() - 0.5) * 2;
    return [o, Math.max(o, c) + next(), Math.min(o, c) - next(), c];
}

// Flat and zero-range bars have a zero divisor where a bar and the one before sit at one price; their
// versions are sometimes random bars, so that a bar revised from a random version to a flat one shows
// whether its earlier version still counts.
const kinds = {
    random: (next) => around(next, 50),
    flat: (next) => (next() < 0.7 ? [5, 5, 5, 5] : around(next, 5)),
    "zero-range"(next) {
        const p = 5 + Math.floor(next() * 3);
        return next() < 0.7 ? [p, p, p, p] : around(next, p);
    },
};

for (const [kind, makeBar] of Object.entries(kinds)) {
    test(`${kind} bars: 200 random sequences of append, update and extend equal one compute`, () => {
        for (let seed = 1; seed <= 200; seed += 1) {
            const next = generator(seed * 7919 + kind.length);
            const bar = () => makeBar(next);
            const bars = [];
            const indicator = new esm.Indicator();
            const steps = 1 + Math.floor(next() * 40);
            for (let step = 0; step < steps; step += 1) {
                const choice = next();
                if (choice < 0.4 || bars.length === 0) {
                    const b = bar();
                    indicator.append(...b);
                    bars.push(b);
                } else if (choice < 0.8) {
                    const b = bar();
                    indicator.update(...b);
                    bars[bars.length - 1] = b;
                } else {
                    const piece = Array.from({ length: 1 + Math.floor(next() * 5) }, bar);
                    indicator.extend(...[0, 1, 2, 3].map((k) => piece.map((b) => b[k])));
                    bars.push(...piece);
                }
            }
            const batch = esm.compute(...[0, 1, 2, 3].map((k) => bars.map((b) => b[k])));
            assert.deepEqual(bits(indicator.values), bits(batch), `seed ${seed}: ${JSON.stringify(bars)}`);
            assert.equal(indicator.length, bars.length);
            indicator.free();
        }
    });
}
