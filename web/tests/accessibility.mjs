// The page checked for accessibility by axe-core in headless Chromium:
//   node accessibility.mjs SITE_DIR
// Each state of the page a user meets (as opened, with results, with a
// message, the Reverse tab, each dialog, in light and dark mode, in English
// and in Arabic, which is written right to left) is checked
// against the WCAG 2.1 A and AA rules and axe's best practices; every
// violation is printed with the elements it names. Exit status 0 when there
// is none, 1 when there is one, 77 (skipped) where Chromium or axe-core
// (which `make deps` installs beside this file) is missing; in CI a missing
// axe-core fails.
import {existsSync, readFileSync} from 'node:fs';
import {createRequire} from 'node:module';

import {Browser, CHROMIUM, startServer} from './browser.mjs';

const [site] = process.argv.slice(2);
const RULE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];
const LANGUAGES = ['en', 'ar'];

function axeSource() {
    try {
        return readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    } catch (e) {
        return null;
    }
}

const fill = (glucose, hormoneValue) => `(() => {
    document.getElementById('glucose').value = ${JSON.stringify(glucose)};
    document.getElementById('hormoneValue').value = ${JSON.stringify(hormoneValue)};
    document.getElementById('calculate').click();
})()`;

// The states checked, each reached from the page as opened.
const STATES = [
    {name: 'as opened'},
    {name: 'with results', setUp: fill('5.0', '60')},
    {name: 'with a message', setUp: fill('30', '60')},
    {name: 'the Reverse tab with results', hash: '#percentB=100&percentS=100'},
    {name: 'the Preferences dialog', setUp: `document.getElementById('preferences').click()`},
    {name: 'the About dialog', setUp: `document.getElementById('about').click()`},
];

async function violationsOf(browser, axe) {
    await browser.evaluate(axe);
    return browser.evaluate(`axe.run(document, {runOnly: {type: 'tag', values: ${JSON.stringify(RULE_TAGS)}},
                                                resultTypes: ['violations']})
        .then((results) => results.violations.map((v) => ({
            rule: v.id, impact: v.impact, help: v.help,
            nodes: v.nodes.map((n) => n.target.join(' ')),
        })))`);
}

async function main() {
    const axe = axeSource();
    if (!axe) {
        console.log('SKIPPED: axe-core not found beside web/tests (make deps installs it with npm)');
        process.exit(process.env.CI ? 1 : 77);
    }
    if (!existsSync(CHROMIUM)) {
        console.log(`SKIPPED: ${CHROMIUM} not found (Debian package chromium)`);
        process.exit(77);
    }
    const server = await startServer(site);
    const browser = await Browser.launch();
    let found = 0;
    try {
        for (const language of LANGUAGES) {
            for (const scheme of ['light', 'dark']) {
                await browser.page('Emulation.setEmulatedMedia', {features: [{name: 'prefers-color-scheme', value: scheme}]});
                for (const [i, state] of STATES.entries()) {
                    await browser.open(`${server.origin}/index.html?lang=${language}&${scheme}-${i}${state.hash ?? ''}`);
                    if (state.setUp) await browser.evaluate(state.setUp);
                    for (const v of await violationsOf(browser, axe)) {
                        ++found;
                        console.log(`${state.name}, ${scheme}, ${language}: ${v.rule} (${v.impact}): ${v.help}\n    ${
                            v.nodes.join('\n    ')}`);
                    }
                }
            }
        }
    } finally {
        await browser.close();
        await server.close();
    }
    console.log(`${STATES.length * 2 * LANGUAGES.length} states checked, ${found} violations`);
    process.exit(found === 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
