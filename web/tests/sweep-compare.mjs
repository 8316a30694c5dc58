// Every input of the engine's sweep through the page's WebAssembly engine,
// its codes and outputs compared bit for bit with the native engine's:
//   node sweep-compare.mjs SWEEP_MODULE_JS NATIVE_PROGRAM [RANDOM]
// SWEEP_MODULE_JS is the page's engine objects linked for node with the
// sweep's cases (SweepExports.cpp); NATIVE_PROGRAM is web_sweep_native. Both
// sides digest the same chunks of inputs (SweepCases.h); a chunk whose digests
// differ is printed from both sides, its lines with another code or output. Exit status 0 when every chunk agrees, 1 otherwise.
import {execFile} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {availableParallelism} from 'node:os';
import path from 'node:path';
import {promisify} from 'node:util';
import {Worker, isMainThread, parentPort, workerData} from 'node:worker_threads';

const CHUNK = 4096;
const MAX_WORKERS = 8;
const SHOWN_CHUNKS = 3;
const SHOWN_LINES = 10;

async function loadSweep(modulePath, random) {
    const create = createRequire(import.meta.url)(modulePath);
    // Handed over as bytes: the glue would otherwise fetch() a file path.
    const module = await create({wasmBinary: readFileSync(modulePath.replace(/\.js$/, '.wasm'))});
    const size = module._vemra_sweep_prepare(random);
    return {module, size};
}

function digestOf(module, first, count) {
    const out = module._malloc(8);
    module._vemra_sweep_digest(first, count, out);
    const low = module.getValue(out, 'i32') >>> 0;
    const high = module.getValue(out + 4, 'i32') >>> 0;
    module._free(out);
    return high.toString(16).padStart(8, '0') + low.toString(16).padStart(8, '0');
}

// A worker: the digests of every chunk whose number is its own modulo the count of workers.
async function digestChunks({modulePath, random, worker, workers}) {
    const {module, size} = await loadSweep(modulePath, random);
    const digests = {};
    for (let c = worker; c * CHUNK < size; c += workers) digests[c] = digestOf(module, c * CHUNK, CHUNK);
    parentPort.postMessage(digests);
}

// A sweep line without its last three fields, the solver's raw last step and
// its count of steady states: the inputs, the code and the outputs.
const answer = (line) => (line ?? '').split(' ').slice(0, -3).join(' ');

function runWorker(data) {
    return new Promise((resolve, reject) => {
        const worker = new Worker(new URL(import.meta.url), {workerData: data});
        worker.once('message', resolve);
        worker.once('error', reject);
        worker.once('exit', (code) => code !== 0 && reject(new Error(`worker exited with ${code}`)));
    });
}

async function main() {
    const [moduleArgument, programArgument, randomArgument] = process.argv.slice(2);
    const modulePath = path.resolve(moduleArgument);
    const nativeProgram = path.resolve(programArgument);
    const random = Number(randomArgument ?? 300000);
    const run = promisify(execFile);
    const native = run(nativeProgram, ['digests', String(random), String(CHUNK)], {maxBuffer: 1 << 26});
    const workers = Math.max(1, Math.min(MAX_WORKERS, availableParallelism()));
    const parts = await Promise.all(
        Array.from({length: workers}, (_, worker) => runWorker({modulePath, random, worker, workers})));
    const wasm = Object.assign({}, ...parts);
    const nativeDigests = (await native).stdout.trim().split('\n');

    const chunks = nativeDigests.length;
    const differing = [];
    for (let c = 0; c < chunks; ++c)
        if (wasm[c] !== nativeDigests[c]) differing.push(c);
    if (Object.keys(wasm).length !== chunks) {
        console.log(`the WebAssembly engine digested ${Object.keys(wasm).length} chunks, the native ${chunks}`);
        process.exit(1);
    }

    const {module, size} = await loadSweep(modulePath, random);
    for (const c of differing.slice(0, SHOWN_CHUNKS)) {
        const first = c * CHUNK;
        const ours = module.UTF8ToString(module._vemra_sweep_lines(first, CHUNK)).split('\n');
        const theirs = (await run(nativeProgram, ['lines', String(random), String(first), String(CHUNK)],
                                  {maxBuffer: 1 << 26})).stdout.split('\n');
        let shown = 0;
        for (let k = 0; k < ours.length && shown < SHOWN_LINES; ++k)
            if (answer(ours[k]) !== answer(theirs[k])) {
                console.log(`input ${first + k}:\n  WebAssembly ${ours[k]}\n  native      ${theirs[k]}`);
                ++shown;
            }
    }
    console.log(`${size} inputs in ${chunks} chunks of ${CHUNK} on ${workers} workers: ${differing.length} differ`);
    process.exit(differing.length === 0 ? 0 : 1);
}

if (isMainThread) {
    main().catch((error) => {
        console.error(error);
        process.exit(1);
    });
} else {
    digestChunks(workerData).catch((error) => {
        console.error(error);
        process.exit(1);
    });
}
