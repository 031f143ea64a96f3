// The golden values in a real browser: headless Chromium loads a page that imports the package from
// a <script type="module"> (no bundler), as a web page would, over a local web server; the page
// computes every sample file with compute() and bar by bar with an Indicator, and hands the
// doubles' bits back. Chromium is driven through its DevTools protocol over --remote-debugging-pipe
// (JSON messages ended by NUL on its fds 3 and 4), as the chart's browser test drives it. Skipped
// where no Chromium is installed; ASI_CHROMIUM names one.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { delimiter, extname, join, normalize } from "node:path";
import { test } from "node:test";

import { bits, dataDir, goldenDir, packageDir } from "./package.mjs";
import { samples } from "./csv.mjs";

function findChromium() {
    const candidates = process.env.ASI_CHROMIUM
        ? [process.env.ASI_CHROMIUM]
        : (process.env.PATH ?? "").split(delimiter).flatMap((dir) => ["chromium", "chromium-browser", "google-chrome"].map((name) => join(dir, name)));
    return candidates.find((path) => {
        try {
            accessSync(path, constants.X_OK);
            return true;
        } catch {
            return false;
        }
    });
}

const PAGE = `<!doctype html><meta charset="utf-8"><title>asi-indicator</title>
<script type="module">
const toBits = (values) => Array.from(new BigUint64Array(Float64Array.from(values).buffer), (b) => b.toString(16));
window.result = (async () => {
    const { compute, Indicator } = await import("/package/index.mjs");
    const files = await (await fetch("/samples.json")).json();
    return files.map(({ name, prices }) => {
        const live = new Indicator();
        const appended = prices[0].map((_, i) => live.append(prices[0][i], prices[1][i], prices[2][i], prices[3][i]));
        live.free();
        return { name, computed: toBits(compute(...prices.map((p) => Float64Array.from(p)))), appended: toBits(appended) };
    });
})().catch((error) => ({ error: String(error && error.stack || error) }));
</script>`;

const TYPES = { ".mjs": "text/javascript", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json" };

function serve(files) {
    const server = createServer((request, response) => {
        const path = new URL(request.url, "http://localhost").pathname;
        let body;
        let type = "text/html; charset=utf-8";
        if (path === "/" || path === "/index.html") {
            body = PAGE;
        } else if (path === "/samples.json") {
            body = JSON.stringify(files.map(({ name, prices }) => ({ name, prices: prices.map((p) => Array.from(p)) })));
            type = TYPES[".json"];
        } else if (path.startsWith("/package/") && !normalize(path).includes("..")) {
            try {
                body = readFileSync(join(packageDir, path.slice("/package/".length)));
                type = TYPES[extname(path)] ?? "application/octet-stream";
            } catch {
                body = undefined;
            }
        }
        if (body === undefined) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "content-type": type, "cache-control": "no-store" }).end(body);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// One browser, spoken to over its pipe.
class Browser {
    constructor(chromium) {
        this.profile = mkdtempSync(join(tmpdir(), "asi-chromium-"));
        const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--remote-debugging-pipe", `--user-data-dir=${this.profile}`, "about:blank"];
        // The sandbox refuses to run as root.
        if (process.getuid?.() === 0) {
            args.unshift("--no-sandbox");
        }
        this.process = spawn(chromium, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
        this.log = "";
        this.process.stderr.on("data", (chunk) => {
            this.log = (this.log + chunk).slice(-4000);
        });
        this.exited = new Promise((resolve) => this.process.on("exit", resolve));
        this.pending = new Map();
        this.nextId = 0;
        let buffer = "";
        this.process.stdio[4].on("data", (chunk) => {
            buffer += chunk;
            let end;
            while ((end = buffer.indexOf("\0")) >= 0) {
                const message = JSON.parse(buffer.slice(0, end));
                buffer = buffer.slice(end + 1);
                if (message.method) {
                    this.#event(message);
                    continue;
                }
                const waiting = this.pending.get(message.id);
                if (waiting) {
                    this.pending.delete(message.id);
                    message.error ? waiting.reject(new Error(`${waiting.method}: ${JSON.stringify(message.error)}`)) : waiting.resolve(message.result);
                }
            }
        });
        this.exitCode = undefined;
        this.exited.then((code) => {
            this.exitCode = code;
            for (const waiting of this.pending.values()) {
                waiting.reject(this.#wentAway());
            }
            this.pending.clear();
        });
    }

    #events = [];
    #eventWaiters = [];

    #event(message) {
        const waiter = this.#eventWaiters.findIndex((w) => w.method === message.method);
        if (waiter >= 0) {
            this.#eventWaiters.splice(waiter, 1)[0].resolve(message.params);
        } else {
            this.#events.push(message);
        }
    }

    // The next event of that method (one that came already, or the next to come).
    event(method) {
        const seen = this.#events.findIndex((e) => e.method === method);
        if (seen >= 0) {
            return Promise.resolve(this.#events.splice(seen, 1)[0].params);
        }
        return new Promise((resolve) => this.#eventWaiters.push({ method, resolve }));
    }

    #wentAway() {
        return new Error(`the browser went away (exit ${this.exitCode}): ${this.log}`);
    }

    call(method, params = {}, sessionId = undefined) {
        const id = ++this.nextId;
        return new Promise((resolve, reject) => {
            if (this.exitCode !== undefined) {
                reject(this.#wentAway());
                return;
            }
            this.pending.set(id, { resolve, reject, method });
            this.process.stdio[3].write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + "\0");
        });
    }

    async close() {
        // Browser.close makes it exit, often before it answers: its exit is the answer.
        this.call("Browser.close").catch(() => {});
        const timer = setTimeout(() => this.process.kill(), 10_000);
        await this.exited;
        clearTimeout(timer);
        for (const stream of this.process.stdio) {
            stream?.destroy();
        }
        // Its helper processes may still be writing into the profile for a moment.
        try {
            rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        } catch {
            // A leftover in the temporary folder is no failure of the package.
        }
    }
}

const chromium = findChromium();

test("in headless Chromium: the golden values of every sample file bit for bit, by compute and bar by bar", { skip: chromium ? false : "no Chromium installed (set ASI_CHROMIUM)", timeout: 120_000 }, async () => {
    const files = samples(dataDir, goldenDir);
    const server = await serve(files);
    const browser = new Browser(chromium);
    try {
        const url = `http://127.0.0.1:${server.address().port}/`;
        const { targetId } = await browser.call("Target.createTarget", { url: "about:blank" });
        const { sessionId } = await browser.call("Target.attachToTarget", { targetId, flatten: true });
        await browser.call("Page.enable", {}, sessionId);
        const loaded = browser.event("Page.loadEventFired");
        await browser.call("Page.navigate", { url }, sessionId);
        await loaded;
        // The page's module may not have run yet: wait for its result to exist, then for it.
        const evaluation = await browser.call("Runtime.evaluate", {
            expression: "new Promise((done) => { const wait = () => window.result ? window.result.then(done) : setTimeout(wait, 20); wait(); })",
            awaitPromise: true,
            returnByValue: true,
        }, sessionId);
        assert.equal(evaluation.exceptionDetails, undefined, JSON.stringify(evaluation.exceptionDetails));
        const result = evaluation.result.value;
        assert.equal(result.error, undefined, result.error);
        assert.deepEqual(result.map((r) => r.name), files.map((f) => f.name));
        for (const [k, { name, golden }] of files.entries()) {
            assert.deepEqual(result[k].computed, bits(golden), `${name}: compute`);
            assert.deepEqual(result[k].appended, bits(golden), `${name}: append bar by bar`);
        }
    } finally {
        await browser.close();
        // Keep-alive connections would hold the process open for seconds after the test.
        server.closeAllConnections();
        server.close();
    }
});
