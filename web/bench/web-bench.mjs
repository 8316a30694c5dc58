// The web page's benchmark (figures, not a test):
//   node web/bench/web-bench.mjs SITE_DIR NATIVE_CALLS_PROGRAM
// - forward calculations per second in the browser's WebAssembly module and
//   natively through libvemra, on the same rows, in turn ROUNDS times
//   (VEMRA_BENCH_ROUNDS, default 5), and the ratio's spread;
// - the time from navigation to a usable page, from a local server;
// - the total size of the site.
import {execFileSync} from 'node:child_process';
import {readdirSync, statSync} from 'node:fs';
import path from 'node:path';

import {Browser, startServer} from '../tests/browser.mjs';

const [site, nativeProgram] = process.argv.slice(2);
const NAVIGATIONS = 15;
const ROUNDS = Number(process.env.VEMRA_BENCH_ROUNDS ?? 5);

// Glucose 3 to 25 mmol/l against each hormone across its range.
function rows() {
    const hormones = [
        {kind: -1, low: 20, high: 400},
        {kind: 0, low: 20, high: 300},
        {kind: 1, low: 0.2, high: 3.5},
    ];
    const list = [];
    for (const {kind, low, high} of hormones)
        for (let i = 0; i < 10; ++i)
            for (let j = 0; j < 10; ++j)
                list.push([3 + 22 * i / 9, Number((low + (high - low) * j / 9).toFixed(2)), kind]);
    return list;
}

function siteSize(folder) {
    let total = 0;
    const files = [];
    for (const name of readdirSync(folder)) {
        const size = statSync(path.join(folder, name)).size;
        files.push(`${name} ${size}`);
        total += size;
    }
    return {total, files};
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Run in the page: forward calculations per second through the page's
// module over the rows, for about a second after one pass to warm up.
function browserCallsPerSecond(rows) {
    const m = window.vemraCalculator.module;
    const out = m._malloc(16);
    const forward = (g, h, kind) => {
        m._vemra_forward(g, h, kind, out, out + 8);
        return m.getValue(out, 'double') + m.getValue(out + 8, 'double');
    };
    for (const [g, h, kind] of rows) forward(g, h, kind);
    let calls = 0;
    let checksum = 0;
    const start = performance.now();
    let elapsed = 0;
    do {
        for (const [g, h, kind] of rows) checksum += forward(g, h, kind);
        calls += rows.length;
        elapsed = performance.now() - start;
    } while (elapsed < 1000);
    m._free(out);
    return {perSecond: calls / elapsed * 1000, checksum};
}

async function main() {
    const inputs = rows();
    const server = await startServer(path.resolve(site));
    const browser = await Browser.launch();
    try {
        // The first navigation fetches every file from the server; the
        // service worker it installs serves the later ones from its keep.
        const ready = [];
        let firstVisit = 0;
        await browser.open(`${server.origin}/?first`);
        firstVisit = await browser.evaluate(`performance.getEntriesByName('vemra-ready')[0].startTime`);
        await browser.waitFor('navigator.serviceWorker.controller !== null', 'the service worker');
        for (let k = 0; k < NAVIGATIONS; ++k) {
            await browser.open(`${server.origin}/?run=${k}`);
            ready.push(await browser.evaluate(`performance.getEntriesByName('vemra-ready')[0].startTime`));
        }
        // The browser's calls and the native ones in turn, ROUNDS times, so
        // that a change of the machine's load shows in the pairs' spread.
        const ratios = [];
        const browserRates = [];
        const nativeRates = [];
        for (let round = 0; round < ROUNDS; ++round) {
            const browserCalls = await browser.evaluate(`(${browserCallsPerSecond.toString()})(${
                JSON.stringify(inputs)})`);
            const native = execFileSync(nativeProgram, {input: inputs.map((r) => r.join(' ')).join('\n') + '\n',
                                                        encoding: 'utf8'});
            browserRates.push(browserCalls.perSecond);
            nativeRates.push(Number(native.split(' ')[0]));
            ratios.push(nativeRates.at(-1) / browserRates.at(-1));
        }
        const size = siteSize(site);

        console.log(`engine calls/s, browser (WebAssembly), median of ${ROUNDS}: ${median(browserRates).toFixed(0)}`);
        console.log(`engine calls/s, native (libvemra), median of ${ROUNDS}:     ${median(nativeRates).toFixed(0)}`);
        console.log(`browser time per call / native, round by round: min ${Math.min(...ratios).toFixed(2)}, median ${
            median(ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)}`);
        console.log(`navigation to usable page, first visit: ${firstVisit.toFixed(0)} ms`);
        console.log(`navigation to usable page from the service worker, median of ${NAVIGATIONS}: ${
            median(ready).toFixed(0)} ms` +
                    ` (min ${Math.min(...ready).toFixed(0)}, max ${Math.max(...ready).toFixed(0)}; target < 300 ms)`);
        console.log(`site size: ${size.total} bytes = ${(size.total / 1024).toFixed(1)} KiB (target < 400 KB)`);
        console.log(`  ${size.files.join(', ')}`);
    } finally {
        await browser.close();
        await server.close();
    }
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
