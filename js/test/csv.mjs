// The sample files and their golden values: columns by header name, numbers as JavaScript parses
// them (the nearest double, as the native reader gives).
import { readFileSync, readdirSync } from "node:fs";
import { basename, join } from "node:path";

export function readColumns(path) {
    const [header, ...rows] = readFileSync(path, "utf8").trim().split(/\r?\n/);
    const names = header.split(",");
    const columns = Object.fromEntries(names.map((name) => [name, []]));
    for (const row of rows) {
        row.split(",").forEach((field, k) => columns[names[k]].push(field));
    }
    return columns;
}

// Each data/*.csv with its prices and the golden ASI of tests/golden/<name>-asi.csv.
export function samples(dataDir, goldenDir) {
    return readdirSync(dataDir)
        .filter((name) => name.endsWith(".csv"))
        .sort()
        .map((name) => {
            const bars = readColumns(join(dataDir, name));
            const golden = readColumns(join(goldenDir, basename(name, ".csv") + "-asi.csv"));
            const prices = ["Open", "High", "Low", "Close"].map((column) => Float64Array.from(bars[column], Number));
            return { name, prices, dates: bars.Date, goldenDates: golden.Date, golden: Float64Array.from(golden.ASI, Number) };
        });
}
