// The calculator page in a real browser, one scenario per run:
//   node web-test.mjs SITE_DIR VEMRA_TOOL SCENARIO NATIVE_MESSAGES
// NATIVE_MESSAGES prints the native library's range message of each quantity.
// Exit status 0 when the scenario holds, 1 when it fails, 77 (skipped) when
// the browser is missing. Every scenario also checks that no request left the
// local server.
import {execFileSync} from 'node:child_process';
import {existsSync, readFileSync} from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

import {Browser, CHROMIUM, startServer} from './browser.mjs';

const [site, vemraTool, scenarioName, nativeMessages] = process.argv.slice(2);
const SUPPORT = 'your system administrator';  // the build names no support address

const text = (id) => `document.getElementById(${JSON.stringify(id)}).textContent`;
const value = (id) => `document.getElementById(${JSON.stringify(id)}).value`;
const results = `[${text('percentB')}, ${text('percentS')}, ${text('ir')}]`;
const reverseResults = `['reverse-glucose', 'reverse-insulin', 'reverse-specific-insulin', 'reverse-c-peptide']
    .map((id) => document.getElementById(id).textContent)`;

// The address changed in the same tab: resolves once the page has handled it.
const changeHash = (hash) => `new Promise((resolve) => {
    window.addEventListener('hashchange', () => setTimeout(resolve, 0), {once: true});
    location.hash = ${JSON.stringify(hash)};
})`;

// What both tabs show: results, messages, the tab selected, and which
// elements carry a message as an alert.
const shown = `(() => {
    const t = (id) => document.getElementById(id).textContent;
    return {
        forward: ['percentB', 'percentS', 'ir'].map(t),
        reverse: ['reverse-glucose', 'reverse-insulin', 'reverse-specific-insulin', 'reverse-c-peptide'].map(t),
        message: t('message'),
        reverseMessage: t('reverseMessage'),
        tab: document.querySelector('[role=tab][aria-selected=true]').id,
        alerts: [...document.querySelectorAll('[role=alert]')].map((element) => element.id),
    };
})()`;
const NO_FORWARD = ['', '', ''];
const NO_REVERSE = ['', '', '', ''];

async function readResults(browser) {
    return browser.evaluate(results);
}

// What the plot test checks, measured in the page: text sizes in CSS pixels,
// the lowest contrast of a text against the plot's background, the labels.
const plotFacts = `(() => {
    const svg = document.getElementById('plot');
    const box = svg.getBoundingClientRect();
    const scale = box.width / svg.viewBox.baseVal.width;
    const rgb = (colour) => colour.match(/[0-9.]+/g).slice(0, 3).map(Number);
    const luminance = (colour) => {
        const [r, g, b] = rgb(colour).map((c) => {
            const v = c / 255;
            return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const contrast = (a, b) => {
        const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
    };
    const paper = getComputedStyle(svg).backgroundColor;
    const texts = [...svg.querySelectorAll('text')];
    let lowestContrast = Infinity;
    let lowestOf = '';
    for (const t of texts) {
        const c = contrast(getComputedStyle(t).fill, paper);
        if (c < lowestContrast) [lowestContrast, lowestOf] = [c, t.textContent];
    }
    const area = svg.querySelector('.frame').getBoundingClientRect();
    const inside = (r, outer) => r.left >= outer.left - 0.5 && r.right <= outer.right + 0.5 &&
                                 r.top >= outer.top - 0.5 && r.bottom <= outer.bottom + 0.5;
    const point = document.getElementById('plotPoint');
    const reference = svg.querySelector('.reference-point');
    const labels = [...svg.querySelectorAll('.product-label')];
    const top = (id) => document.getElementById(id).getBoundingClientRect().top;
    return {
        schemeDark: luminance(paper) < 0.2,
        smallestText: Math.min(...texts.map((t) => parseFloat(getComputedStyle(t).fontSize) * scale)),
        lowestContrast,
        lowestOf,
        pointLabel: document.getElementById('plotPointLabel')?.textContent,
        pointAfterReference: !!(reference.compareDocumentPosition(point) & Node.DOCUMENT_POSITION_FOLLOWING),
        productLabels: labels.map((t) => t.textContent),
        labelsOutside: labels.filter((t) => !inside(t.getBoundingClientRect(), area)).map((t) => t.textContent),
        textsOutside: texts.filter((t) => !inside(t.getBoundingClientRect(), box)).map((t) => t.textContent),
        irBesideS: Math.abs(top('ir') - top('percentS')) < 1,
    };
})()`;

// Sets up the form through the page's own controls, without typing.
function fillForm({hormone = 0, glucoseUnit = 0, hormoneUnit = 0, glucose = '', hormoneValue = ''}) {
    return `(() => {
        const el = (id) => document.getElementById(id);
        if (el('hormone').value !== '${hormone}') {
            el('hormone').value = '${hormone}';
            el('hormone').dispatchEvent(new Event('change'));
        }
        el('glucoseUnit${glucoseUnit}').click();
        el('hormoneUnit${hormoneUnit}').click();
        el('glucose').value = ${JSON.stringify(glucose)};
        el('hormoneValue').value = ${JSON.stringify(hormoneValue)};
        el('calculate').click();
        return [el('percentB').textContent, el('percentS').textContent, el('ir').textContent,
                el('message').textContent, document.activeElement.id];
    })()`;
}

// ---- Scenarios ------------------------------------------------------------------------

const scenarios = {
    // 5.0 mmol/l and 60 pmol/l typed from the keyboard, Enter to calculate.
    async reference(browser, origin) {
        await browser.open(`${origin}/`);
        await browser.click('glucose');
        await browser.type('5.0');
        await browser.press('Tab');
        await browser.type('60');
        await browser.press('Enter');
        assert.deepEqual(await readResults(browser), ['102.8', '89.2', '1.1']);
        // The README's picture of the page, renewed only when asked for.
        if (process.env.VEMRA_UPDATE_SCREENSHOTS === '1')
            await browser.screenshot(new URL('../../docs/web-calculator.png', import.meta.url));
        // Tab follows data entry: values, Calculate, results, the other
        // buttons, then the settings; Shift+Tab goes back the same way.
        const order = ['hormoneValue', 'calculate', 'percentB', 'percentS', 'ir', 'copy', 'print', 'about',
                       'preferences', 'glucoseUnit0', 'hormoneUnit0', 'hormone', 'tabForward', 'glucose'];
        await browser.click('glucose');
        const reached = [];
        for (let i = 0; i < order.length; ++i) {
            await browser.press('Tab');
            reached.push(await browser.evaluate('document.activeElement.id'));
        }
        assert.deepEqual(reached, order, 'Tab');
        await browser.evaluate(`document.getElementById('hormone').focus()`);
        const back = [];
        for (let i = 0; i < 4; ++i) {
            await browser.press('Tab', {shift: true});
            back.push(await browser.evaluate('document.activeElement.id'));
        }
        assert.deepEqual(back, ['hormoneUnit0', 'glucoseUnit0', 'preferences', 'about'], 'Shift+Tab');
        await browser.click('glucose');
        await browser.press('Tab', {shift: true});
        assert.equal(await browser.evaluate('document.activeElement.id'), 'tabForward', 'Shift+Tab from the first');
        await browser.click('glucose');
        assert.equal(await browser.evaluate(text('message')), '');
        assert.ok(await browser.evaluate(`!!document.getElementById('plotPoint')`), 'the point is drawn');
        assert.equal(await browser.evaluate('document.getElementById("copy").disabled'), false);
        // Any typed change clears the results again.
        await browser.press('Backspace');
        assert.deepEqual(await readResults(browser), ['', '', '']);
        assert.equal(await browser.evaluate('document.getElementById("copy").disabled'), true);
    },

    // A few hundred inputs of all three hormones, in both units, against the
    // native engine: vemra forward for %B and %S, vemra batch for IR.
    async 'forward-table'(browser, origin) {
        const rows = forwardRows();
        const expected = nativeResults(rows);
        await browser.open(`${origin}/`);
        const actual = [];
        for (const row of rows) actual.push(await browser.evaluate(fillForm(row)));
        let mismatches = 0;
        rows.forEach((row, i) => {
            const [b, s, ir, message] = actual[i];
            const want = expected[i];
            const got = want.ok ? [b, s, ir] : [message.split('\r\n')[0]];
            const wanted = want.ok ? [want.b, want.s, want.ir] : ['Unable to calculate using these input parameters'];
            if (JSON.stringify(got) !== JSON.stringify(wanted)) {
                if (++mismatches <= 10) console.log(`row ${JSON.stringify(row)}: page ${got}, native ${wanted}`);
            }
        });
        console.log(`${rows.length} rows, ${expected.filter((e) => e.ok).length} with results, ${mismatches} differ`);
        assert.equal(mismatches, 0);
    },

    // The messages for empty and refused values, one case per row.
    async messages(browser, origin) {
        await browser.open(`${origin}/`);
        const cases = [
            {name: 'glucose empty', form: {hormoneValue: '60'},
             message: 'A value for glucose must be specified', focus: 'glucose'},
            {name: 'glucose below the range', form: {glucose: '2.9', hormoneValue: '60'},
             message: 'Glucose must be between 3 and 25 mmol/l', focus: 'glucose'},
            {name: 'glucose above the range', form: {glucose: '25.1', hormoneValue: '60'},
             message: 'Glucose must be between 3 and 25 mmol/l', focus: 'glucose'},
            {name: 'glucose bound shown in mg/dl but refused', form: {glucoseUnit: 1, glucose: '450.5', hormoneValue: '60'},
             message: 'Glucose must be between 54.1 and 450.5 mg/dl', focus: 'glucose'},
            {name: 'insulin empty', form: {glucose: '5'},
             message: 'A value for Insulin must be specified', focus: 'hormoneValue'},
            {name: 'insulin in µU/ml above the range', form: {glucose: '5', hormoneUnit: 1, hormoneValue: '57.6'},
             message: 'Insulin must be between 2.9 and 57.6 µU/ml', focus: 'hormoneValue'},
            {name: 'specific insulin empty', form: {hormone: 1, glucose: '5'},
             message: 'A value for specific insulin must be specified', focus: 'hormoneValue'},
            {name: 'specific insulin in µU/ml below the range', form: {hormone: 1, glucose: '5', hormoneUnit: 1,
                                                                      hormoneValue: '2.9'},
             message: 'Specific insulin must be between 2.9 and 43.8 µU/ml', focus: 'hormoneValue'},
            {name: 'C-peptide empty', form: {hormone: 2, glucose: '5'},
             message: 'A value for C-Peptide must be specified', focus: 'hormoneValue'},
            {name: 'C-peptide above the range', form: {hormone: 2, glucose: '5', hormoneValue: '3.51'},
             message: 'C-Peptide must be between 0.2 and 3.5 nmol/l', focus: 'hormoneValue'},
            {name: 'C-peptide in ng/ml below the range', form: {hormone: 2, glucose: '5', hormoneUnit: 1,
                                                               hormoneValue: '0.6'},
             message: 'C-Peptide must be between 0.6 and 10.5 ng/ml', focus: 'hormoneValue'},
            {name: 'a lone decimal point', form: {glucose: '5', hormoneValue: '.'},
             message: 'An error has occured while attempting to calculate the results\r\n' +
                      `Please report the following code to ${SUPPORT}\r\nCode : 13 Type mismatch`},
            {name: 'glucose 54.1 mg/dl accepted', form: {glucoseUnit: 1, glucose: '54.1', hormoneValue: '60'},
             message: ''},
            {name: 'C-peptide bounds accepted', form: {hormone: 2, glucose: '25', hormoneValue: '0.2'}, message: ''},
        ];
        for (const c of cases) {
            const [, , , message, focus] = await browser.evaluate(fillForm(c.form));
            assert.equal(message, c.message, c.name);
            if (c.focus) assert.equal(focus, c.focus, `${c.name}: focus`);
        }
        // The range message of each quantity in its first unit, with the
        // numbers written as the native library writes them.
        const native = execFileSync(nativeMessages, {encoding: 'utf8'}).trim().split('\n');
        const outOfRange = [
            {name: 'glucose', form: {glucose: '2', hormoneValue: '60'}},
            {name: 'insulin', form: {glucose: '5', hormoneValue: '19'}},
            {name: 'specific insulin', form: {hormone: 1, glucose: '5', hormoneValue: '301'}},
            {name: 'C-peptide', form: {hormone: 2, glucose: '5', hormoneValue: '0.1'}},
        ];
        for (const [i, c] of outOfRange.entries()) {
            const [, , , message] = await browser.evaluate(fillForm(c.form));
            assert.equal(message, native[i], `${c.name} out of range, as the native library writes it`);
        }
    },

    // The key filter and the unit toggles, as the desktop converts the text shown.
    async units(browser, origin) {
        await browser.open(`${origin}/`);
        // A comma typed out of habit is the point, never dropped: 7,5 is not 75.
        await browser.click('glucose');
        await browser.type('7,5,x');
        assert.equal(await browser.evaluate(value('glucose')), '7.5', 'the comma is taken as the point');
        await browser.evaluate(`document.getElementById('glucose').value = ''`);
        await browser.click('glucose');
        await browser.type('5a-+ e.5.');
        assert.equal(await browser.evaluate(value('glucose')), '5.5', 'only digits and one point are typed');
        await browser.click('glucoseUnit1');
        assert.equal(await browser.evaluate(value('glucose')), '99');
        await browser.click('glucoseUnit0');
        assert.equal(await browser.evaluate(value('glucose')), '5.5');
        await browser.click('hormoneValue');
        await browser.type('60');
        await browser.click('hormoneUnit1');
        assert.equal(await browser.evaluate(value('hormoneValue')), '8.6');
        await browser.click('hormoneUnit0');
        assert.equal(await browser.evaluate(value('hormoneValue')), '59.7');
        // Each hormone keeps its unit; selecting one empties the box.
        await browser.click('hormoneUnit1');
        const select = (index) => browser.evaluate(`(() => {
            const list = document.getElementById('hormone');
            list.value = '${index}';
            list.dispatchEvent(new Event('change'));
            const checked = document.querySelector('input[name=hormoneUnit]:checked');
            return [checked.value, checked.nextElementSibling.textContent, ${value('hormoneValue')}];
        })()`);
        assert.deepEqual(await select(2), ['0', 'nmol/l', '']);
        assert.deepEqual(await select(0), ['1', 'µU/ml', '']);
        // The result boxes take no typing.
        assert.equal(await browser.evaluate(`document.getElementById('percentB').tagName`), 'OUTPUT');
    },

    // A link fills the form and calculates; every calculation writes the link.
    async link(browser, origin) {
        await browser.open(`${origin}/#glucose=5.0&insulin=60`);
        assert.deepEqual(await readResults(browser), ['102.8', '89.2', '1.1']);
        assert.equal(await browser.evaluate('location.hash'),
                     '#glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l');
        await browser.open(`${origin}/#glucose=90&glucose-unit=mg/dl&c-peptide=0.46&hormone-unit=nmol/l`);
        const forward = execFileSync(vemraTool, ['forward', String(90 * 0.0555), '0.46', '--hormone', 'c-peptide'],
                                    {encoding: 'utf8'});
        const [b, s] = [...forward.matchAll(/^%[BS]\s+(\S+)$/gm)].map((m) => m[1]);
        const [shownB, shownS] = await readResults(browser);
        assert.deepEqual([shownB, shownS], [b, s]);
        assert.equal(await browser.evaluate(`document.getElementById('glucoseUnit1').checked`), true);
        // Typed anew and calculated: the address follows.
        await browser.evaluate(fillForm({hormone: 1, glucose: '6.1', hormoneValue: '40.5', hormoneUnit: 1}));
        assert.equal(await browser.evaluate('location.hash'),
                     '#glucose=6.1&glucose-unit=mmol/l&specific-insulin=40.5&hormone-unit=%C2%B5U/ml');
        // That link, opened afresh, shows the same results.
        const shown = await readResults(browser);
        const hash = await browser.evaluate('location.hash');
        await browser.open(`${origin}/index.html${hash}`);
        assert.deepEqual(await readResults(browser), shown);
        // A unit that is not one of the quantity's calculates nothing.
        await browser.open(`${origin}/#glucose=5.0&insulin=60&hormone-unit=mg/dl`);
        assert.deepEqual(await readResults(browser), ['', '', '']);
        // A value a box cannot hold leaves that box empty, and its message shows.
        const refused = [
            {name: 'letters for glucose', hash: 'glucose=abc&insulin=60',
             message: 'A value for glucose must be specified', focus: 'glucose', hormoneValue: '60'},
            {name: 'too long for the insulin box', hash: 'glucose=5.0&insulin=600000',
             message: 'A value for Insulin must be specified', focus: 'hormoneValue', hormoneValue: ''},
            {name: 'glucose out of range', hash: 'glucose=30&insulin=60',
             message: 'Glucose must be between 3 and 25 mmol/l', focus: 'glucose', hormoneValue: '60'},
        ];
        for (const c of refused) {
            await browser.open(`${origin}/#${c.hash}`);
            assert.deepEqual(await browser.evaluate(`[${text('message')}, document.activeElement.id, ${
                value('hormoneValue')}]`), [c.message, c.focus, c.hormoneValue], c.name);
            assert.deepEqual(await readResults(browser), ['', '', ''], c.name);
        }
        // A link of %B and %S opens the reverse tab with its four results.
        await browser.open(`${origin}/#percentB=102.8&percentS=89.2`);
        assert.equal(await browser.evaluate(`document.getElementById('reversePanel').hidden`), false);
        assert.equal(await browser.evaluate(`document.getElementById('tabReverse').ariaSelected`), 'true');
        const native = execFileSync(vemraTool, ['reverse', '102.8', '89.2'], {encoding: 'utf8'});
        const expected = [...native.matchAll(/^(?:Glucose|Insulin|Specific insulin|C-peptide)\s+(\S+)/gm)]
                             .map((m) => m[1]);
        assert.equal(expected.length, 4);
        assert.deepEqual(await browser.evaluate(reverseResults), expected);
        await browser.open(`${origin}/#percentB=abc&percentS=89.2`);
        assert.notEqual(await browser.evaluate(text('reverseMessage')), '', 'a %B the box cannot hold');
        assert.deepEqual(await browser.evaluate(reverseResults), ['', '', '', '']);
    },

    // Keys and units as batch reads a header's: any letter case, every
    // spelling of the unit, escaped or not. Each link gives the results of
    // the unit's own spelling, and the link written back spells it so.
    async 'link-units'(browser, origin) {
        const cases = [
            {name: 'mg/dL', hash: 'glucose=90&glucose-unit=mg/dL&insulin=60',
             written: 'glucose=90&glucose-unit=mg/dl&insulin=60&hormone-unit=pmol/l'},
            {name: 'MMOL/L', hash: 'glucose=5.0&glucose-unit=MMOL/L&insulin=60',
             written: 'glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l'},
            {name: 'µU/mL escaped', hash: 'glucose=5.0&insulin=8.6&hormone-unit=%C2%B5U/mL',
             written: 'glucose=5.0&glucose-unit=mmol/l&insulin=8.6&hormone-unit=%C2%B5U/ml'},
            {name: 'µU/ml as typed', hash: 'glucose=5.0&insulin=8.6&hormone-unit=µU/ml',
             written: 'glucose=5.0&glucose-unit=mmol/l&insulin=8.6&hormone-unit=%C2%B5U/ml'},
            {name: 'uU/ml', hash: 'glucose=5.0&insulin=8.6&hormone-unit=uU/ml',
             written: 'glucose=5.0&glucose-unit=mmol/l&insulin=8.6&hormone-unit=%C2%B5U/ml'},
            {name: 'the Greek mu', hash: 'glucose=5.0&insulin=8.6&hormone-unit=%CE%BCU/ml',
             written: 'glucose=5.0&glucose-unit=mmol/l&insulin=8.6&hormone-unit=%C2%B5U/ml'},
            {name: 'mIU/L', hash: 'glucose=5.0&specific-insulin=8.6&hormone-unit=mIU/L',
             written: 'glucose=5.0&glucose-unit=mmol/l&specific-insulin=8.6&hormone-unit=%C2%B5U/ml'},
            {name: 'NG/ML', hash: 'glucose=5.0&c-peptide=1.4&hormone-unit=NG/ML',
             written: 'glucose=5.0&glucose-unit=mmol/l&c-peptide=1.4&hormone-unit=ng/ml'},
            {name: 'keys in any letter case', hash: 'GLUCOSE=5.0&Glucose-Unit=mmol/l&C-Peptide=0.46',
             written: 'glucose=5.0&glucose-unit=mmol/l&c-peptide=0.46&hormone-unit=nmol/l'},
        ];
        for (const [i, c] of cases.entries()) {
            await browser.open(`${origin}/index.html?own-spelling-${i}#${c.written}`);
            const expected = await readResults(browser);
            assert.notDeepEqual(expected, NO_FORWARD, `${c.name}: the unit's own spelling`);
            await browser.open(`${origin}/index.html?case-${i}#${c.hash}`);
            const page = await browser.evaluate(shown);
            assert.deepEqual([page.forward, page.message], [expected, ''], c.name);
            assert.equal(await browser.evaluate('location.hash'), `#${c.written}`, `${c.name}: the link written`);
        }
    },

    // A link the page cannot use, and a link with a value its box cannot
    // take, each opened afresh and reached by changing the address after
    // results on both tabs: the message shows in the link's tab as an alert,
    // and that tab shows no numbers. A link that cannot be used leaves none
    // on either tab.
    async 'link-refused'(browser, origin) {
        const INSULIN_UNITS = 'is not a unit of Insulin (pmol/l or µU/ml)';
        const KEYS = 'glucose, glucose-unit, insulin, specific-insulin, c-peptide, hormone-unit, percentB, percentS';
        const REVERSE_REFUSED = 'an input is zero, negative or not a number';
        const refused = [
            {name: 'a hormone unit nobody knows', hash: 'glucose=5&insulin=60&hormone-unit=pg/ml', alert: 'message',
             text: `The link's hormone-unit "pg/ml" ${INSULIN_UNITS}`},
            {name: 'a glucose unit nobody knows', hash: 'glucose=5&glucose-unit=mmol/mol&insulin=60', alert: 'message',
             text: 'The link\'s glucose-unit "mmol/mol" is not a unit of Glucose (mmol/l or mg/dl)'},
            {name: "insulin's unit for C-peptide", hash: 'glucose=5&c-peptide=1&hormone-unit=%C2%B5U/ml',
             alert: 'message', text: 'The link\'s hormone-unit "µU/ml" is not a unit of C-Peptide (nmol/l or ng/ml)'},
            {name: 'a mu that is no UTF-8', hash: 'glucose=5&insulin=8.6&hormone-unit=%B5U/ml', alert: 'message',
             text: `The link's hormone-unit "\\xB5U/ml" ${INSULIN_UNITS}`},
            {name: 'an unknown key', hash: 'glucose=5&insulin=60&glucos=5', alert: 'message',
             text: `The link's key "glucos" is not one of ${KEYS}`},
            {name: 'an unknown key in a reverse link', hash: 'percentB=100&percentS=100&percentC=1',
             alert: 'reverseMessage', text: `The link's key "percentC" is not one of ${KEYS}`},
            {name: 'a broken escape', hash: 'glucose=5%ZZ&insulin=60', alert: 'message',
             text: 'The link\'s "glucose=5%ZZ" has a \'%\' without two hexadecimal digits after it'},
            {name: 'a broken escape in %B', hash: 'percentB=1%ZZ&percentS=89.2', alert: 'reverseMessage',
             text: 'The link\'s "percentB=1%ZZ" has a \'%\' without two hexadecimal digits after it'},
            {name: 'values of both tabs', hash: 'glucose=5&insulin=60&percentB=100', alert: 'message',
             text: 'The link gives values of both tabs, glucose and percentB'},
        ];
        // Values the rules leave to the boxes: the tab's own message, as for
        // the same boxes calculated by hand.
        const badValues = [
            {name: 'letters for glucose', hash: 'glucose=abc&insulin=60', alert: 'message',
             text: 'A value for glucose must be specified'},
            {name: 'glucose out of range', hash: 'glucose=30&insulin=60', alert: 'message',
             text: 'Glucose must be between 3 and 25 mmol/l'},
            {name: 'letters for %B', hash: 'percentB=abc&percentS=89.2', alert: 'reverseMessage', text: REVERSE_REFUSED},
            {name: 'a negative %S', hash: 'percentB=100&percentS=-5', alert: 'reverseMessage', text: REVERSE_REFUSED},
            {name: 'a %B too long for its box', hash: 'percentB=100000&percentS=89.2', alert: 'reverseMessage',
             text: REVERSE_REFUSED},
            {name: 'a decimal comma', hash: 'percentB=1,5&percentS=89.2', alert: 'reverseMessage',
             text: REVERSE_REFUSED},
            {name: 'no %S', hash: 'percentB=100', alert: 'reverseMessage', text: REVERSE_REFUSED},
        ];
        const tabOf = {message: 'tabForward', reverseMessage: 'tabReverse'};
        const check = async (c, how, clearsBoth) => {
            const page = await browser.evaluate(shown);
            const where = `${c.name} (${how})`;
            assert.equal(page[c.alert], c.text, where);
            assert.ok(page.alerts.includes(c.alert), `${where}: shown as an alert`);
            assert.equal(page.tab, tabOf[c.alert], `${where}: the tab`);
            if (clearsBoth || c.alert === 'message') assert.deepEqual(page.forward, NO_FORWARD, `${where}: %B, %S, IR`);
            if (clearsBoth || c.alert === 'reverseMessage')
                assert.deepEqual(page.reverse, NO_REVERSE, `${where}: the steady state`);
        };
        const cases = [...refused.map((c) => [c, true]), ...badValues.map((c) => [c, false])];
        for (const [i, [c, clearsBoth]] of cases.entries()) {
            await browser.open(`${origin}/index.html?case-${i}#${c.hash}`);
            await check(c, 'opened', clearsBoth);
            await browser.open(`${origin}/#percentB=100&percentS=100`);
            await browser.evaluate(changeHash('#glucose=5&c-peptide=1.0'));
            const before = await browser.evaluate(shown);
            assert.deepEqual([before.forward, before.reverse], [['164.2', '45.5', '2.2'], ['4.9', '53.8', '46.9', '0.46']],
                             `${c.name}: results before`);
            await browser.evaluate(changeHash(`#${c.hash}`));
            await check(c, 'address changed', clearsBoth);
        }
        // A usable link after one that could not be used calculates, and the
        // message goes from both tabs.
        await browser.open(`${origin}/#glucose=5&insulin=60&percentS=1`);
        await browser.evaluate(changeHash('#percentB=100&percentS=100'));
        await browser.evaluate(changeHash('#glucose=5.0&insulin=60'));
        const after = await browser.evaluate(shown);
        assert.deepEqual([after.forward, after.message, after.reverseMessage], [['102.8', '89.2', '1.1'], '', '']);
    },

    // Factors and units survive a reload; factors outside their spans are refused.
    async preferences(browser, origin) {
        await browser.open(`${origin}/`);
        await browser.click('preferences');
        assert.equal(await browser.evaluate(value('factorInsulin')), '6.945');
        assert.equal(await browser.evaluate(value('factorSpecificInsulin')), '6.850');
        assert.equal(await browser.evaluate(value('factorCPeptide')), '0.333');
        // Each caption reads true with its box: 6.945 pmol/l is 1 µU/ml.
        const captions = await browser.evaluate(`['factorInsulin', 'factorSpecificInsulin', 'factorCPeptide']
            .map((id) => document.getElementById(id).nextElementSibling.textContent)`);
        assert.deepEqual(captions, ['pmol/l = 1 µU/ml', 'pmol/l = 1 µU/ml', 'nmol/l = 1 ng/ml']);
        // Factors outside their quantity's span are refused: a reciprocal, a
        // factor just past either end, one that does not divide. So is a text
        // that is no number of the page's form: a sign, a second point, the
        // comma where the separator is the point, letters, nothing. The box
        // with the refused factor is selected.
        const insulinRefusal = 'The conversion factor for insulin must be a number from 2.315 to 20.835 ' +
            '(pmol/l per µU/ml); the usual value is 6.945';
        for (const refused of ['0.144', '2.314', '20.836', '0', '1e6', '-6.945', '+6.945', '6.9.45', '6,945', '6e1',
                               'abc', '']) {
            await browser.evaluate(`document.getElementById('factorInsulin').value = '${refused}'`);
            await browser.click('preferencesOk');
            assert.equal(await browser.evaluate(text('preferencesMessage')), insulinRefusal, refused);
            assert.equal(await browser.evaluate(`document.getElementById('preferencesDialog').open`), true);
            assert.equal(await browser.evaluate(`document.activeElement.id`), 'factorInsulin', refused);
        }
        await browser.evaluate(`document.getElementById('factorInsulin').value = '6.945'`);
        await browser.evaluate(`document.getElementById('factorCPeptide').value = '3.003'`);
        await browser.click('preferencesOk');
        assert.equal(await browser.evaluate(text('preferencesMessage')),
                     'The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); ' +
                     'the usual value is 0.333');
        assert.equal(await browser.evaluate(`document.activeElement.id`), 'factorCPeptide');
        await browser.evaluate(`document.getElementById('factorCPeptide').value = '0.333'`);
        // Blanks around the number are allowed.
        await browser.evaluate(`document.getElementById('factorInsulin').value = ' 6.000\t'`);
        await browser.click('preferencesOk');
        assert.equal(await browser.evaluate(`document.getElementById('preferencesDialog').open`), false);
        await browser.click('glucoseUnit1');
        await browser.click('hormoneUnit1');
        await browser.reload();
        assert.equal(await browser.evaluate(`document.getElementById('glucoseUnit1').checked`), true);
        assert.equal(await browser.evaluate(`document.getElementById('hormoneUnit1').checked`), true);
        await browser.click('preferences');
        assert.equal(await browser.evaluate(value('factorInsulin')), '6.000');
        // Defaults then Cancel changes nothing.
        await browser.click('preferencesDefaults');
        assert.equal(await browser.evaluate(value('factorInsulin')), '6.945');
        await browser.press('Escape');
        assert.equal(await browser.evaluate(`document.getElementById('preferencesDialog').open`), false);
        await browser.evaluate(`document.getElementById('hormoneUnit0').click()`);
        await browser.evaluate(`(() => {
            const box = document.getElementById('hormoneValue');
            box.value = '60';
            document.getElementById('hormoneUnit1').click();
        })()`);
        assert.equal(await browser.evaluate(value('hormoneValue')), '10.0', '60 pmol/l / 6.000');
        // Stored factors outside their spans give way to the defaults, so a
        // unit toggle never turns 60 into 0.0.
        await browser.evaluate(`localStorage.setItem('VEMRACalculator', JSON.stringify({Hormone: 0, SIInsulin: true,
            InsConv: 5e-324, SpecInsConv: 1e308, CPepConv: 3.003}))`);
        await browser.reload();
        await browser.evaluate(`(() => {
            document.getElementById('hormoneValue').value = '60';
            document.getElementById('hormoneUnit1').click();
        })()`);
        assert.equal(await browser.evaluate(value('hormoneValue')), '8.6', '60 pmol/l / 6.945');
        await browser.click('preferences');
        assert.equal(await browser.evaluate(value('factorInsulin')), '6.945');
        assert.equal(await browser.evaluate(value('factorSpecificInsulin')), '6.850');
        assert.equal(await browser.evaluate(value('factorCPeptide')), '0.333');
    },

    // Copy puts the desktop's five lines on the clipboard.
    async copy(browser, origin) {
        await browser.send('Browser.grantPermissions', {
            origin,
            permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'],
        });
        await browser.open(`${origin}/`);
        await browser.evaluate(fillForm({glucose: '5.0', hormoneValue: '8.6', hormoneUnit: 1}));
        await browser.click('copy');
        const copied = await browser.evaluate('navigator.clipboard.readText()');
        const [b, s, ir] = await readResults(browser);
        assert.equal(copied, `Plasma glucose\t5.0\tmmol/l\r\nInsulin\t8.6\tµU/ml\r\nVEMRA %B\t${b}\r\n` +
                             `VEMRA %S\t${s}\r\nVEMRA IR\t${ir}\r\n`);
        await browser.evaluate(fillForm({hormone: 2, glucose: '5.0', hormoneValue: '0.46'}));
        await browser.click('copy');
        const lines = (await browser.evaluate('navigator.clipboard.readText()')).split('\r\n');
        assert.equal(lines[1], 'C-peptide\t0.46\tnmol/l');
    },

    // Where the user's decimal separator is a comma, the comma is typed and shown.
    async comma(browser, origin) {
        await browser.open(`${origin}/`);
        await browser.click('glucose');
        await browser.type('7.5');
        assert.equal(await browser.evaluate(value('glucose')), '7,5', 'the point is taken as the comma: 7.5 is not 75');
        await browser.evaluate(`document.getElementById('glucose').value = ''`);
        await browser.type('5.,5,');
        assert.equal(await browser.evaluate(value('glucose')), '5,5', 'one separator, whichever mark is typed');
        await browser.click('glucoseUnit1');
        assert.equal(await browser.evaluate(value('glucose')), '99');
        await browser.click('glucoseUnit0');
        await browser.click('hormoneValue');
        await browser.type('60');
        await browser.press('Enter');
        assert.deepEqual(await readResults(browser), ['85,1', '87,1', '1,1']);
        // A German browser's page speaks German, in the catalogue's words.
        assert.equal(await browser.evaluate('document.documentElement.lang'), 'de');
        const [, , , message] = await browser.evaluate(fillForm({glucoseUnit: 1, glucose: '30', hormoneValue: '60'}));
        assert.equal(message, 'Glukose muss zwischen 54,1 und 450,5 mg/dl liegen');
    },

    // The language: a browser set to Chinese gets Chinese; the menu's
    // choice, in each language's own name, is kept for the next visit; a
    // link's ?lang= chooses as the menu does, and follows the menu; Arabic is
    // written right to left. Values and results stay across a change,
    // written in the new language's numbers.
    async languages(browser, origin) {
        const facts = `(() => {
            const el = (id) => document.getElementById(id);
            return {lang: document.documentElement.lang, dir: document.documentElement.dir,
                    calculate: el('calculate').textContent, tab: el('tabReverse').textContent,
                    footer: document.querySelector('footer p').textContent,
                    menu: el('language').selectedOptions[0].textContent};
        })()`;
        const choose = (tag) => browser.evaluate(`(() => {
            const menu = document.getElementById('language');
            menu.value = [...menu.options].find((option) => option.lang === ${JSON.stringify(tag)}).value;
            menu.dispatchEvent(new Event('change'));
        })()`);
        const kept = `localStorage.getItem('VEMRALanguage')`;
        await browser.open(`${origin}/`);
        assert.deepEqual(await browser.evaluate('navigator.languages'), ['zh-CN'], 'the browser is set to Chinese');
        assert.deepEqual(await browser.evaluate(facts), {lang: 'zh-CN', dir: 'ltr', calculate: '计算', tab: '反向',
                                                         footer: await footerOf('zh-CN'), menu: '简体中文'});
        assert.deepEqual(await browser.evaluate(`[...document.getElementById('language').options]
            .map((option) => [option.lang, option.textContent])`),
                         [['en', 'English'], ['de', 'Deutsch'], ['fr', 'Français'], ['es', 'Español'],
                          ['zh-CN', '简体中文'], ['ar', 'العربية']], 'the menu, each language in its own name');
        assert.equal(await browser.evaluate(kept), null, 'nothing kept before a choice');
        await browser.evaluate(fillForm({glucose: '5.0', hormoneValue: '60'}));
        await choose('de');
        const german = await browser.evaluate(facts);
        assert.deepEqual([german.lang, german.calculate, german.tab, german.menu], ['de', 'Berechnen', 'Umgekehrt', 'Deutsch']);
        assert.deepEqual(await browser.evaluate(`[${value('glucose')}, ${results}]`), ['5,0', ['102,8', '89,2', '1,1']],
                         'values and results written anew');
        assert.equal(await browser.evaluate(kept), 'de');
        await browser.open(`${origin}/index.html?again`);
        assert.equal((await browser.evaluate(facts)).lang, 'de', 'the choice kept over the browser\'s');
        const linked = [
            {name: 'Arabic', query: '?lang=ar', lang: 'ar', dir: 'rtl', calculate: 'حساب'},
            {name: 'French among other parameters', query: '?x=1&lang=fr-CA', lang: 'fr', dir: 'ltr', calculate: 'Calculer'},
            {name: 'Spanish with a calculation', query: '?lang=es#glucose=5.0&insulin=60', lang: 'es', dir: 'ltr',
             calculate: 'Calcular', results: ['102,8', '89,2', '1,1']},
            {name: 'English by a link', query: '?lang=en', lang: 'en', dir: 'ltr', calculate: 'Calculate'},
            {name: 'a language not spoken', query: '?lang=ja', lang: 'de', dir: 'ltr', calculate: 'Berechnen'},
        ];
        for (const c of linked) {
            await browser.open(`${origin}/index.html${c.query}`);
            const shown = await browser.evaluate(facts);
            assert.deepEqual([shown.lang, shown.dir, shown.calculate], [c.lang, c.dir, c.calculate], c.name);
            if (c.results) assert.deepEqual(await readResults(browser), c.results, c.name);
            assert.equal(await browser.evaluate(kept), 'de', `${c.name}: the menu's choice stays kept`);
        }
        // A link that cannot be used says why in the language.
        await browser.open(`${origin}/index.html?lang=de#glucose=5&insulin=60&hormone-unit=pg/ml`);
        assert.equal(await browser.evaluate(text('message')),
                     'hormone-unit "pg/ml" des Links ist keine Einheit für Insulin (pmol/l oder µU/ml)');
        // The menu chosen on a page opened by a link: the address follows.
        await browser.open(`${origin}/index.html?lang=ar#glucose=5.0&insulin=60`);
        await choose('en');
        assert.equal(await browser.evaluate('location.search'), '?lang=en');
        assert.deepEqual(await readResults(browser), ['102.8', '89.2', '1.1']);
        assert.equal(await browser.evaluate(kept), 'en');
        if (process.env.VEMRA_UPDATE_SCREENSHOTS === '1') {
            await browser.open(`${origin}/index.html?lang=ar#glucose=5.0&insulin=60`);
            await browser.screenshot(new URL('../../docs/web-calculator-ar.png', import.meta.url));
        }
    },

    // Numbers in the language: typed with its mark or the point, in ASCII or
    // Arabic-Indic digits; results, the Reverse tab and the unit toggles
    // written in its mark and digits; the link always with the point and
    // ASCII digits; a grouped number pasted is refused.
    async 'locale-numbers'(browser, origin) {
        const cases = [
            {name: 'German with its comma', lang: 'de', typed: ['5,0', '60'], shown: '5,0',
             results: ['102,8', '89,2', '1,1'], converted: '90', reverse: ['4,9', '53,8', '46,9', '0,46']},
            {name: 'German with the point', lang: 'de', typed: ['5.0', '60'], shown: '5,0',
             results: ['102,8', '89,2', '1,1'], converted: '90', reverse: ['4,9', '53,8', '46,9', '0,46']},
            {name: 'Arabic in its digits', lang: 'ar', typed: ['٥٫٠', '٦٠'], shown: '٥٫٠',
             results: ['١٠٢٫٨', '٨٩٫٢', '١٫١'], converted: '٩٠', reverse: ['٤٫٩', '٥٣٫٨', '٤٦٫٩', '٠٫٤٦']},
            {name: 'Arabic in ASCII digits and the point', lang: 'ar', typed: ['5.0', '60'], shown: '٥٫٠',
             results: ['١٠٢٫٨', '٨٩٫٢', '١٫١'], converted: '٩٠', reverse: ['٤٫٩', '٥٣٫٨', '٤٦٫٩', '٠٫٤٦']},
            {name: 'Arabic in Extended Arabic-Indic digits', lang: 'ar', typed: ['۵٫۰', '۶۰'], shown: '٥٫٠',
             results: ['١٠٢٫٨', '٨٩٫٢', '١٫١'], converted: '٩٠', reverse: ['٤٫٩', '٥٣٫٨', '٤٦٫٩', '٠٫٤٦']},
        ];
        for (const [i, c] of cases.entries()) {
            await browser.open(`${origin}/index.html?lang=${c.lang}&case=${i}`);
            await browser.click('glucose');
            await browser.type(c.typed[0]);
            assert.equal(await browser.evaluate(value('glucose')), c.shown, `${c.name}: typed`);
            await browser.click('hormoneValue');
            await browser.type(c.typed[1]);
            await browser.press('Enter');
            assert.deepEqual(await readResults(browser), c.results, c.name);
            assert.equal(await browser.evaluate('location.hash'),
                         '#glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l', `${c.name}: the link`);
            await browser.click('glucoseUnit1');
            assert.equal(await browser.evaluate(value('glucose')), c.converted, `${c.name}: in mg/dl`);
            await browser.click('glucoseUnit0');  // kept in the settings for the next case
            await browser.open(`${origin}/index.html?lang=${c.lang}&case=${i}#percentB=100&percentS=100`);
            assert.deepEqual(await browser.evaluate(reverseResults), c.reverse, `${c.name}: the Reverse tab`);
        }
        // Pasted: the point that groups thousands in German is refused whole,
        // a decimal point taken as the comma; mixed digits refused.
        const pasted = [
            {name: 'grouped in German', lang: 'de', text: '1.234', box: ''},
            {name: 'a decimal point in German', lang: 'de', text: '1.5', box: '1,5'},
            {name: 'mixed digits in Arabic', lang: 'ar', text: '5٠', box: ''},
            {name: 'Arabic-Indic digits and the point in German', lang: 'de', text: '٥.٥', box: '5,5'},
            {name: 'the Arabic mark in German', lang: 'de', text: '5٫5', box: ''},
        ];
        for (const c of pasted) {
            await browser.open(`${origin}/index.html?lang=${c.lang}&paste=${encodeURIComponent(c.name)}`);
            await browser.evaluate(`document.getElementById('glucose').focus()`);
            await browser.page('Input.insertText', {text: c.text});
            assert.equal(await browser.evaluate(value('glucose')), c.box, c.name);
        }
    },

    // Every text fits its element, unclipped, in every language and in the
    // pseudo-language: the main tab with results and with a message, the
    // Reverse tab, both dialogs, at a desktop's and a phone's width.
    async fit(browser, origin) {
        await browser.open(`${origin}/`);
        const tags = [...(await browser.evaluate(`(() => {
            const menu = document.getElementById('language');
            return [...menu.options].map((option) => option.lang);
        })()`)), 'qps-ploc'];
        const states = [
            {name: 'with results', hash: '#glucose=5.0&insulin=60'},
            {name: 'with a message', hash: '#glucose=30&insulin=60'},
            {name: 'the Reverse tab', hash: '#percentB=100&percentS=100'},
            {name: 'the Preferences dialog', setUp: `document.getElementById('preferences').click()`},
            {name: 'the About dialog', setUp: `document.getElementById('about').click()`},
        ];
        const problems = [];
        for (const width of [1280, 360]) {
            await browser.page('Emulation.setDeviceMetricsOverride', {width, height: 900, deviceScaleFactor: 1,
                                                                     mobile: width < 600});
            for (const tag of tags) {
                for (const [i, state] of states.entries()) {
                    await browser.open(`${origin}/index.html?lang=${tag}&fit=${width}-${i}${state.hash ?? ''}`);
                    if (state.setUp) await browser.evaluate(state.setUp);
                    for (const problem of await browser.evaluate(unfitTexts))
                        problems.push(`${tag}, ${state.name}, ${width} px: ${problem}`);
                    if (tag === 'qps-ploc' && width === 1280)
                        for (const english of await browser.evaluate(untranslatedTexts))
                            problems.push(`${state.name}: "${english}" is not from the catalogue`);
                }
            }
        }
        assert.deepEqual(problems, [], 'texts that do not fit');
    },

    // One printed page; a phone-wide screen needs no sideways scrolling.
    async layout(browser, origin) {
        await browser.open(`${origin}/`);
        // The footer: version, licence and the notice that results are estimates.
        const footer = await browser.evaluate(`document.querySelector('footer').innerText`);
        assert.match(footer, /VEMRA Calculator \d+\.\d+\.\d+/);
        assert.match(footer, /BSD-3-Clause/);
        assert.match(footer, /Results are estimates from a model, to be read by a qualified person; they are no diagnosis on their own\./);
        await browser.evaluate(fillForm({glucose: '5.0', hormoneValue: '60'}));
        const {data} = await browser.page('Page.printToPDF', {paperWidth: 8.27, paperHeight: 11.69});
        const pdf = Buffer.from(data, 'base64').toString('latin1');
        assert.equal(pdf.match(/\/Type\s*\/Page[^s]/g).length, 1, 'printed pages');
        await browser.page('Emulation.setDeviceMetricsOverride', {width: 360, height: 740, deviceScaleFactor: 2,
                                                                 mobile: true});
        await browser.reload();
        assert.ok(await browser.evaluate('document.documentElement.scrollWidth <= 360'), 'fits 360 px');
        for (const id of ['glucose', 'hormoneValue', 'calculate', 'percentB', 'ir', 'plot'])
            assert.ok(await browser.evaluate(`document.getElementById('${id}').getBoundingClientRect().right <= 360`),
                      `${id} within the screen`);
    },

    // The plot at a phone's and a desktop's width, in light and dark mode.
    async plot(browser, origin) {
        await browser.open(`${origin}/`);
        for (const width of [360, 1280]) {
            await browser.page('Emulation.setDeviceMetricsOverride', {width, height: 900, deviceScaleFactor: 1,
                                                                     mobile: width < 600});
            for (const scheme of ['light', 'dark']) {
                const where = `${width} px, ${scheme}`;
                await browser.page('Emulation.setEmulatedMedia', {features: [{name: 'prefers-color-scheme',
                                                                              value: scheme}]});
                await browser.reload();
                await browser.evaluate(fillForm({glucose: '5.0', hormoneValue: '60'}));
                const plot = await browser.evaluate(plotFacts);
                assert.equal(plot.schemeDark, scheme === 'dark', where);
                assert.ok(plot.smallestText >= 12, `${where}: smallest text ${plot.smallestText} px`);
                assert.ok(plot.lowestContrast >= 4.5, `${where}: contrast ${plot.lowestContrast} (${plot.lowestOf})`);
                assert.equal(plot.pointLabel, '102.8/89.2', where);
                assert.ok(plot.pointAfterReference, `${where}: the point is drawn over the reference mark`);
                assert.deepEqual(plot.productLabels, ['×¼', '×½', '×1', '×2', '×4'], where);
                assert.deepEqual(plot.labelsOutside, [], `${where}: line labels outside the plotting area`);
                assert.deepEqual(plot.textsOutside, [], `${where}: texts outside the plot`);
                if (width >= 1280) assert.ok(plot.irBesideS, `${where}: "= IR :" on the line of %S`);
            }
        }
        // Printed from dark mode, the page is dark ink on light paper.
        await browser.page('Emulation.setEmulatedMedia', {media: 'print', features: [{name: 'prefers-color-scheme',
                                                                                      value: 'dark'}]});
        assert.equal((await browser.evaluate(plotFacts)).schemeDark, false, 'printed');
    },

    // Installable, and once visited, usable with the server stopped.
    async offline(browser, origin, server) {
        await browser.open(`${origin}/`);
        const manifest = await browser.evaluate(`fetch(document.querySelector('link[rel=manifest]').href)
            .then((response) => response.json())`);
        assert.equal(manifest.name, 'VEMRA2 Calculator');
        assert.equal(manifest.display, 'standalone');
        assert.ok(manifest.icons.length > 0, 'an icon');
        const {errors} = await browser.page('Page.getAppManifest');
        assert.deepEqual(errors, [], 'the manifest as the browser reads it');
        await browser.waitFor('navigator.serviceWorker.controller !== null', 'the service worker');
        await server.close();
        await assert.rejects(fetch(`${origin}/`), 'the server is stopped');
        await browser.open(`${origin}/#glucose=5.0&insulin=60`);
        assert.deepEqual(await readResults(browser), ['102.8', '89.2', '1.1'], 'calculated with the server stopped');
        await browser.open(`${origin}/index.html?again#percentB=100&percentS=100`);
        assert.deepEqual(await browser.evaluate(reverseResults), ['4.9', '53.8', '46.9', '0.46']);
        assert.equal(await browser.evaluate(`fetch('vemra.wasm').then((r) => r.ok, () => 'refused')`), true,
                     'the module from the service worker');
    },

    // The reverse tab against vemra reverse, reached from the keyboard.
    async reverse(browser, origin) {
        await browser.open(`${origin}/`);
        await browser.evaluate(`document.getElementById('tabForward').focus()`);
        await browser.press('ArrowRight');
        assert.equal(await browser.evaluate(`document.getElementById('reversePanel').hidden`), false);
        await browser.click('reverseB');
        await browser.type('100');
        await browser.press('Tab');
        await browser.type('100');
        await browser.press('Enter');
        const shown = await browser.evaluate(reverseResults);
        const native = execFileSync(vemraTool, ['reverse', '100', '100'], {encoding: 'utf8'});
        const expected = [...native.matchAll(/^(?:Glucose|Insulin|Specific insulin|C-peptide)\s+(\S+)/gm)].map((m) => m[1]);
        assert.deepEqual(shown, expected);
        assert.deepEqual(shown, ['4.9', '53.8', '46.9', '0.46']);
        // The reverse tab writes its own link, which opened afresh shows the same.
        assert.equal(await browser.evaluate('location.hash'), '#percentB=100&percentS=100');
        await browser.open(`${origin}/index.html#percentB=100&percentS=100`);
        assert.deepEqual(await browser.evaluate(reverseResults), shown);
        // An empty box reaches the library as no number, which it refuses.
        await browser.evaluate(`document.getElementById('reverseS').select()`);
        await browser.press('Backspace');
        await browser.press('Enter');
        assert.notEqual(await browser.evaluate(text('reverseMessage')), '');
        assert.equal(await browser.evaluate(text('reverse-glucose')), '');
    },
};

// Scenarios that need a browser in another language.
const LANGUAGES = {comma: 'de-DE', languages: 'zh-CN'};

// The footer's first line in a language, as the build wrote it from the catalogue.
let siteTexts = null;
async function footerOf(tag) {
    siteTexts ??= JSON.parse(readFileSync(path.join(site, 'texts.json'), 'utf8'));
    return siteTexts[tag].footer;
}

// In the pseudo-language, the texts shown that are plain English words, and
// so come from no catalogue: every catalogue text there has accented
// letters. The program's and the model's names, units, numbers and what the
// build says of its maker are the same in every language.
const untranslatedTexts = `(() => {
    const same = new Set(['VEMRA', 'VEMRA2', 'Calculator', 'IR', 'BSD-3-Clause', 'mmol', 'mg', 'dl', 'pmol', 'ml', 'nmol',
                          'ng', 'Pseudo', 'English', 'Deutsch']);
    const found = new Set();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const element = node.parentElement;
        if (element.closest('[hidden], dialog:not([open]), .about p:not([data-text]), [data-text=aboutLicence]'))
            continue;
        if (!element.closest('.visually-hidden') && element.getClientRects().length === 0) continue;
        for (const word of node.textContent.split(/[\\s·:=()/,.;]+/))
            if (/[A-Za-z]{2}/.test(word) && !/[^\\x00-\\x7f]/.test(word) && !same.has(word))
                found.add(node.textContent.trim());
    }
    for (const element of document.querySelectorAll('[aria-label]'))
        if (!/[^\\x00-\\x7f]/.test(element.getAttribute('aria-label'))) found.add(element.getAttribute('aria-label'));
    return [...found];
})()`;

// The texts of the page as it stands that do not fit their element: an
// element with text of its own wider or higher than it shows, a list whose
// entry is wider than the list, a text of the plot outside it, or a page
// wider than the screen.
const unfitTexts = `(() => {
    const problems = [];
    const name = (e) => e.id ? '#' + e.id : e.tagName.toLowerCase() + (e.className ? '.' + e.className : '');
    const shown = (e) => e.getClientRects().length > 0 && !e.closest('.visually-hidden');
    const ownText = (e) => [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
    for (const e of document.querySelectorAll('body *')) {
        if (!shown(e) || e.closest('svg') || e.tagName === 'OPTION') continue;
        const style = getComputedStyle(e);
        if (style.display === 'inline' || !(ownText(e) || e.tagName === 'INPUT')) continue;
        if (e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight)
            problems.push(name(e) + ' "' + (e.value ?? e.textContent).trim() + '" ' + e.scrollWidth + '×' +
                          e.scrollHeight + ' in ' + e.clientWidth + '×' + e.clientHeight);
    }
    const canvas = document.createElement('canvas').getContext('2d');
    for (const list of document.querySelectorAll('select')) {
        if (!shown(list)) continue;
        const style = getComputedStyle(list);
        canvas.font = style.font;
        const room = list.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 16;
        for (const option of list.options)
            if (canvas.measureText(option.textContent).width > room)
                problems.push(name(list) + ' "' + option.textContent + '" wider than the list');
    }
    const plot = document.getElementById('plot');
    if (shown(plot)) {
        const box = plot.getBoundingClientRect();
        for (const t of plot.querySelectorAll('text')) {
            const r = t.getBoundingClientRect();
            if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
                problems.push('"' + t.textContent + '" outside the plot');
        }
    }
    if (document.documentElement.scrollWidth > innerWidth)
        problems.push('the page is ' + document.documentElement.scrollWidth + ' px wide in ' + innerWidth);
    return problems;
})()`;

// ---- The table for the forward comparison -------------------------------------------

// A fixed pseudo-random sequence, so every run compares the same rows.
function random(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const GLUCOSE_FACTOR = 0.0555;
const HORMONE_ROWS = [
    {option: 'insulin', factor: 6.945, low: 20, high: 400, decimals: 1},
    {option: 'specific-insulin', factor: 6.85, low: 20, high: 300, decimals: 1},
    {option: 'c-peptide', factor: 0.333, low: 0.2, high: 3.5, decimals: 2},
];

// 100 rows per hormone; every fourth row in the second units.
function forwardRows() {
    const next = random(20261216);
    const rows = [];
    HORMONE_ROWS.forEach((hormone, index) => {
        for (let k = 0; k < 100; ++k) {
            const second = k % 4 === 3;
            const glucoseMmol = 3 + next() * 22;
            const level = hormone.low + next() * (hormone.high - hormone.low);
            const glucose = second ? String(Math.round(glucoseMmol / GLUCOSE_FACTOR)) : glucoseMmol.toFixed(1);
            const hormoneValue = second ? (level / hormone.factor).toFixed(hormone.decimals)
                                        : level.toFixed(hormone.decimals);
            rows.push({hormone: index, glucoseUnit: second ? 1 : 0, hormoneUnit: second ? 1 : 0, glucose,
                       hormoneValue});
        }
    });
    // Only rows inside the accepted ranges: the others never reach the engine.
    return rows.filter((row) => {
        const hormone = HORMONE_ROWS[row.hormone];
        const g = Number(row.glucose) * (row.glucoseUnit ? GLUCOSE_FACTOR : 1);
        const h = Number(row.hormoneValue) * (row.hormoneUnit ? hormone.factor : 1);
        return g >= 3 && g <= 25 && h >= hormone.low && h <= hormone.high;
    });
}

function nativeResults(rows) {
    const forward = rows.map((row) => {
        const hormone = HORMONE_ROWS[row.hormone];
        const g = row.glucoseUnit ? Number(row.glucose) * GLUCOSE_FACTOR : Number(row.glucose);
        const h = row.hormoneUnit ? Number(row.hormoneValue) * hormone.factor : Number(row.hormoneValue);
        let output;
        try {
            output = execFileSync(vemraTool, ['forward', String(g), String(h), '--hormone', hormone.option],
                                  {encoding: 'utf8'});
        } catch (e) {
            return {ok: false};
        }
        const [b, s] = [...output.matchAll(/^%[BS]\s+(\S+)$/gm)].map((m) => m[1]);
        return {ok: true, b, s};
    });
    // IR as the batch writes it, hormone by hormone in the first units.
    HORMONE_ROWS.forEach((hormone, index) => {
        const mine = rows.map((row, i) => ({row, i})).filter(({row}) => row.hormone === index);
        const csv = 'glucose,hormone\n' + mine.map(({row}) => {
            const g = row.glucoseUnit ? Number(row.glucose) * GLUCOSE_FACTOR : Number(row.glucose);
            const h = row.hormoneUnit ? Number(row.hormoneValue) * hormone.factor : Number(row.hormoneValue);
            return `${g},${h}`;
        }).join('\n') + '\n';
        const output = execFileSync(vemraTool, ['batch', '--hormone', hormone.option, '--hormone-column', 'hormone',
                                                '--no-progress', '--any-range'],
                                    {input: csv, encoding: 'utf8', stdio: ['pipe', 'pipe', 'ignore']});
        const lines = output.trim().split('\n').slice(1);
        mine.forEach(({i}, k) => {
            const [, , b, s, ir] = lines[k].split(',');
            if (forward[i].ok) {
                assert.deepEqual([b, s], [forward[i].b, forward[i].s], `vemra batch and vemra forward, row ${i}`);
                forward[i].ir = ir;
            }
        });
    });
    return forward;
}

// ---- Running one scenario -------------------------------------------------------------

async function main() {
    if (!existsSync(CHROMIUM)) {
        console.log(`SKIPPED: ${CHROMIUM} not found (Debian package chromium)`);
        process.exit(77);
    }
    const scenario = scenarios[scenarioName];
    if (!scenario) throw new Error(`no scenario ${scenarioName}; known: ${Object.keys(scenarios).join(', ')}`);
    const server = await startServer(site);
    const browser = await Browser.launch(LANGUAGES[scenarioName]);
    try {
        await scenario(browser, server.origin, server);
        const foreign = browser.requestedUrls().filter((url) => !url.startsWith(`${server.origin}/`) &&
                                                                !url.startsWith('data:') && url !== 'about:blank');
        assert.deepEqual(foreign, [], 'requests that left the local server');
        assert.deepEqual(browser.pageErrors(), [], 'errors in the page');
        assert.ok(server.requests.length > 0, 'the page came from the local server');
    } finally {
        await browser.close();
        await server.close();
    }
    console.log(`${scenarioName}: passed`);
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
