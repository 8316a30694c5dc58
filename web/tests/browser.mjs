// A headless Chromium driven over the DevTools protocol (through the
// browser's debugging pipe, so no port is opened), and a static server on
// 127.0.0.1 that records every request it receives.
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';

const MIME_TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.webmanifest': 'application/manifest+json',
};

export async function startServer(root) {
    const requests = [];
    const server = http.createServer((request, response) => {
        requests.push(request.url);
        const pathname = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const file = path.join(root, pathname.endsWith('/') ? `${pathname}index.html` : pathname);
        if (!file.startsWith(root) || !statSync(file, {throwIfNoEntry: false})?.isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'Content-Type': MIME_TYPES[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-store',
        });
        response.end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}`;
    // Closing also ends the connections the browser keeps open, so that
    // nothing more reaches the files once it returns.
    const close = () => new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
    });
    return {origin, requests, close};
}

export const CHROMIUM = process.env.VEMRA_CHROMIUM || '/usr/bin/chromium';

// One browser with one page; `events` holds every protocol event of the page.
export class Browser {
    static async launch(locale = 'en-US') {
        const profile = mkdtempSync(path.join(tmpdir(), 'vemra-chromium-'));
        const args = [
            '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--disable-default-apps', '--disable-extensions', '--mute-audio', `--lang=${locale}`,
            // The browser's preferred languages (navigator.languages), as a user's settings give them.
            `--accept-lang=${locale}`,
            `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
        ];
        const child = spawn(CHROMIUM, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
        const browser = new Browser(child, profile);
        await browser.openPage();
        await browser.page('Emulation.setLocaleOverride', {locale});
        return browser;
    }

    constructor(child, profile) {
        this.child = child;
        this.profile = profile;
        this.nextId = 1;
        this.pending = new Map();
        this.events = [];
        this.stderr = '';
        child.stderr.on('data', (data) => {
            this.stderr = (this.stderr + data).slice(-4000);
        });
        let buffer = Buffer.alloc(0);
        child.stdio[4].on('data', (data) => {
            buffer = Buffer.concat([buffer, data]);
            let end;
            while ((end = buffer.indexOf(0)) >= 0) {
                const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
                buffer = buffer.subarray(end + 1);
                this.dispatch(message);
            }
        });
        this.exited = new Promise((resolve) => child.on('exit', resolve));
        child.on('exit', () => {
            for (const {reject} of this.pending.values())
                reject(new Error(`the browser ended\n${this.stderr}`));
            this.pending.clear();
        });
    }

    dispatch(message) {
        if (message.id !== undefined) {
            const waiting = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (!waiting) return;
            if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
            else waiting.resolve(message.result);
        } else if (message.sessionId === this.sessionId) {
            this.events.push(message);
        }
    }

    send(method, params = {}, sessionId = undefined) {
        const id = this.nextId++;
        const message = {id, method, params};
        if (sessionId) message.sessionId = sessionId;
        return new Promise((resolve, reject) => {
            this.pending.set(id, {resolve, reject, method});
            this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
        });
    }

    // A command to the page.
    page(method, params = {}) {
        return this.send(method, params, this.sessionId);
    }

    async openPage() {
        const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
        const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
        this.sessionId = sessionId;
        await this.page('Page.enable');
        await this.page('Runtime.enable');
        await this.page('Network.enable');
        await this.page('Log.enable');
        // The page's own focus, as in a window in front: needed for the clipboard.
        await this.page('Emulation.setFocusEmulationEnabled', {enabled: true});
    }

    // Evaluates an expression in the page; awaits a promise it returns.
    async evaluate(expression) {
        const {result, exceptionDetails} = await this.page('Runtime.evaluate', {
            expression,
            awaitPromise: true,
            returnByValue: true,
        });
        if (exceptionDetails)
            throw new Error(`in the page: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
        return result.value;
    }

    async waitFor(expression, what, timeoutMs = 15000) {
        const until = Date.now() + timeoutMs;
        while (Date.now() < until) {
            // While a navigation replaces the document, the expression may fail.
            if (await this.evaluate(expression).catch(() => false)) return;
            await new Promise((resolve) => setTimeout(resolve, 20));
        }
        throw new Error(`timed out waiting for ${what}`);
    }

    // Navigates and waits until the calculator is ready to use.
    async open(url) {
        await this.page('Page.navigate', {url});
        await this.waitFor(`document.readyState === 'complete' && document.documentElement.dataset.ready === 'true'`,
                           `the page ${url}`);
    }

    // A PNG picture of the page as it stands, written to `file`.
    async screenshot(file) {
        const {data} = await this.page('Page.captureScreenshot', {format: 'png'});
        writeFileSync(file, Buffer.from(data, 'base64'));
    }

    async reload() {
        await this.page('Page.reload', {ignoreCache: true});
        await new Promise((resolve) => setTimeout(resolve, 50));
        await this.waitFor(`document.readyState === 'complete' && document.documentElement.dataset.ready === 'true'`,
                           'the reloaded page');
    }

    // Keys as a keyboard sends them: printable characters, or Tab, Enter,
    // Backspace; with Shift held where `shift` is set.
    async press(key, {shift = false} = {}) {
        const special = {
            Tab: {code: 'Tab', windowsVirtualKeyCode: 9, text: ''},
            Enter: {code: 'Enter', windowsVirtualKeyCode: 13, text: '\r'},
            Backspace: {code: 'Backspace', windowsVirtualKeyCode: 8, text: ''},
            Escape: {code: 'Escape', windowsVirtualKeyCode: 27, text: ''},
            ArrowRight: {code: 'ArrowRight', windowsVirtualKeyCode: 39, text: ''},
            ArrowDown: {code: 'ArrowDown', windowsVirtualKeyCode: 40, text: ''},
        }[key];
        const description = special ? {key, ...special} : {key, text: key, unmodifiedText: key};
        const {text, ...keys} = description;
        const down = shift ? {...keys, modifiers: 8} : keys;
        await this.page('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', text, ...down});
        await this.page('Input.dispatchKeyEvent', {type: 'keyUp', ...down});
    }

    async type(text) {
        for (const c of text) await this.press(c);
    }

    // Clicks the middle of the element with the given id, as a mouse does.
    async click(id) {
        const box = await this.evaluate(`(() => {
            const r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect();
            return {x: r.left + r.width / 2, y: r.top + r.height / 2};
        })()`);
        for (const type of ['mousePressed', 'mouseReleased'])
            await this.page('Input.dispatchMouseEvent', {type, x: box.x, y: box.y, button: 'left', clickCount: 1});
    }

    // Every URL the page asked for.
    requestedUrls() {
        return this.events.filter((e) => e.method === 'Network.requestWillBeSent').map((e) => e.params.request.url);
    }

    // Uncaught exceptions, console errors and the browser's own error
    // reports (a refused request, a security policy violation) of the page.
    pageErrors() {
        const errors = [];
        for (const {method, params} of this.events) {
            if (method === 'Runtime.exceptionThrown')
                errors.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
            else if (method === 'Runtime.consoleAPICalled' && params.type === 'error')
                errors.push(params.args.map((a) => a.value ?? a.description).join(' '));
            else if (method === 'Log.entryAdded' && params.entry.level === 'error')
                errors.push(`${params.entry.text} ${params.entry.url || ''}`);
        }
        return errors;
    }

    async close() {
        try {
            await this.send('Browser.close');
        } catch (e) {
            // already gone
        }
        const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
        await this.exited;
        clearTimeout(timer);
        rmSync(this.profile, {recursive: true, force: true});
    }
}
