'use strict';
// The VEMRA2 Calculator as a web page: a face of the calculator's core, which
// runs inside the WebAssembly module with the engine (PageCalculator.cpp).
// This script turns the page's events into calls on the core and draws what
// the core says; it keeps the settings section in the browser's storage,
// follows the link in the address and draws the plot. Every text, check and
// number shown comes from the module, in the language the user chose; the
// page's own texts come from texts.json, which the build writes from the
// same catalogues.
(() => {
    const SETTINGS_KEY = 'VEMRACalculator';
    // The language chosen in the menu (its BCP 47 tag), kept beside the settings.
    const LANGUAGE_KEY = 'VEMRALanguage';
    const FIRST_UNIT = 0;
    const SECOND_UNIT = 1;
    // The C library's quantity numbers, for the units' captions.
    const GLUCOSE = 0;
    const STEADY_STATE_QUANTITIES = [0, 1, 2, 3];

    // The core's boxes, unit pairs, commands and controls (Calculator.h), by number.
    const BOX_IDS = ['glucose', 'hormoneValue', 'percentB', 'percentS', 'ir'];
    const OUTPUT_BOXES = new Set([2, 3, 4]);
    const UNIT_PAIRS = ['glucoseUnit', 'hormoneUnit'];
    const COMMAND_IDS = ['calculate', 'copy', 'print'];
    const CONTROL_IDS = ['glucose', 'hormoneValue', 'calculate', 'percentB', 'percentS', 'ir', 'copy', 'print',
                         'about', 'preferences', null, 'glucoseUnits', 'hormoneUnits', 'hormone'];
    const FACTOR_BOXES = ['factorInsulin', 'factorSpecificInsulin', 'factorCPeptide'];
    const REVERSE_OUTPUTS = ['reverse-glucose', 'reverse-insulin', 'reverse-specific-insulin', 'reverse-c-peptide'];
    const REVERSE_UNITS = ['reverseGlucoseUnit', 'reverseInsulinUnit', 'reverseSpecificInsulinUnit',
                           'reverseCPeptideUnit'];

    const el = (id) => document.getElementById(id);

    // ---- The module ------------------------------------------------------------------
    // Calls with texts: UTF-8 copies in the module's memory during the call,
    // texts back read at once.
    class Core {
        constructor(module) {
            this.m = module;
        }
        string(pointer) {
            return pointer ? this.m.UTF8ToString(pointer) : '';
        }
        withTexts(texts, use) {
            const pointers = [];
            try {
                for (const text of texts) {
                    const size = this.m.lengthBytesUTF8(text) + 1;
                    const pointer = this.m._malloc(size);
                    pointers.push(pointer);
                    this.m.stringToUTF8(text, pointer, size);
                }
                return use(...pointers);
            } finally {
                for (const pointer of pointers) this.m._free(pointer);
            }
        }
        call(name, ...args) {
            return this.m[`_vemra_page_${name}`](...args);
        }
        // A call whose text arguments go as copies and whose answer is a text.
        text(name, ...texts) {
            return this.withTexts(texts, (...pointers) => this.answer(name, ...pointers));
        }
        // A call whose answer is a text.
        answer(name, ...args) {
            return this.string(this.call(name, ...args));
        }
    }

    // The settings section in the browser's storage: keys in any letter case,
    // as a settings file reads them; values kept as the core writes them.
    class Profile {
        constructor() {
            let stored = null;
            try {
                stored = JSON.parse(localStorage.getItem(SETTINGS_KEY) || 'null');
            } catch (e) {
                stored = null;
            }
            this.entries = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
        }
        keyOf(key) {
            return Object.keys(this.entries).find((k) => k.toLowerCase() === key.toLowerCase());
        }
        read(key) {
            const found = this.keyOf(key);
            const value = found === undefined ? undefined : this.entries[found];
            if (typeof value === 'boolean') return value ? 'True' : 'False';
            return typeof value === 'string' || typeof value === 'number' ? String(value) : '';
        }
        write(key, value) {
            const found = this.keyOf(key);
            if (found !== undefined) delete this.entries[found];
            this.entries[key] = value;
            try {
                localStorage.setItem(SETTINGS_KEY, JSON.stringify(this.entries));
            } catch (e) {
                // Storage refused (private window, quota): the page works on without it.
            }
        }
    }

    // The browser's storage, where it lets the page keep anything.
    const storage = {
        read(key) {
            try {
                return localStorage.getItem(key);
            } catch (e) {
                return null;
            }
        },
        write(key, value) {
            try {
                localStorage.setItem(key, value);
            } catch (e) {
                // Storage refused (private window, quota): the page works on without it.
            }
        },
    };

    // ---- The page --------------------------------------------------------------------
    class Calculator {
        constructor(module, texts) {
            this.module = module;
            this.allTexts = texts;
            this.core = new Core(module);
            this.preferencesShown = false;
            this.plotted = false;
            module.pageView = this.view();
            module.pageProfile = new Profile();
        }

        // What the core calls to draw the main tab.
        view() {
            return {
                text: (box) => (OUTPUT_BOXES.has(box) ? el(BOX_IDS[box]).textContent : el(BOX_IDS[box]).value),
                setText: (box, text) => {
                    if (OUTPUT_BOXES.has(box)) {
                        el(BOX_IDS[box]).textContent = text;
                        // Results emptied: what was said and drawn of them goes.
                        if (text === '') this.resultsCleared();
                    } else {
                        el(BOX_IDS[box]).value = text;
                    }
                },
                selectUnit: (pair, unit) => {
                    el(`${UNIT_PAIRS[pair]}${unit}`).checked = true;
                },
                setHormoneUnitCaptions: (first, second) => {
                    el('hormoneUnit0').nextElementSibling.textContent = first;
                    el('hormoneUnit1').nextElementSibling.textContent = second;
                },
                setHormoneEntry: (index, entry) => {
                    el('hormone').options[index].textContent = entry;
                },
                selectHormone: (index) => {
                    el('hormone').value = String(index);
                },
                enable: (command, enabled) => {
                    el(COMMAND_IDS[command]).disabled = !enabled;
                },
                focus: (box) => el(BOX_IDS[box]).focus(),
                show: (text) => {
                    el('message').textContent = text;
                },
                resultsShown: (percentB, percentS) => {
                    this.plot({percentB, percentS, label: `${el('percentB').textContent}/${el('percentS').textContent}`});
                },
            };
        }

        // -- language --------------------------------------------------------------------
        // The language a link's ?lang= names, else the one last chosen in the
        // menu, else the first of the browser's that the core speaks.
        chosenLanguage() {
            const core = this.core;
            const linked = core.withTexts([location.search], (query) => core.call('query_language', query));
            if (linked >= 0) return linked;
            const kept = storage.read(LANGUAGE_KEY);
            const stored = kept ? core.withTexts([kept], (tag) => core.call('language_of_tag', tag)) : -1;
            if (stored >= 0) return stored;
            const preferred = (navigator.languages ?? [navigator.language]).join('\n');
            return core.withTexts([preferred], (tags) => core.call('choose_language', tags));
        }

        // Starts the core in the language and shows every text in it.
        startIn(language) {
            const core = this.core;
            this.language = JSON.parse(core.answer('language', language));
            core.withTexts([document.body.dataset.supportEmail], (email) => core.call('start', language, email));
            const root = document.documentElement;
            root.lang = this.language.tag;
            root.dir = this.language.dir;
            this.texts = this.allTexts[this.language.tag] ?? this.allTexts.en;
            for (const element of document.querySelectorAll('[data-text]'))
                element.textContent = this.texts[element.dataset.text];
            for (const element of document.querySelectorAll('[data-label]'))
                element.setAttribute('aria-label', this.texts[element.dataset.label]);
            for (const element of document.querySelectorAll('[data-caption]')) {
                const [owner, control] = element.dataset.caption.split(':');
                element.textContent = core.text('caption', owner, control);
            }
            window.VemraPlot.setTexts(this.texts, (text) => core.text('numerals', text));
            this.fillUnitCaptions();
            this.showInMenu(this.language);
        }

        // The menu shows the language in use; one it does not list (the
        // pseudo-language of the tests, chosen by a link) is added to it.
        showInMenu(language) {
            const menu = el('language');
            const value = String(language.language);
            if (![...menu.options].some((option) => option.value === value)) menu.append(this.menuOption(language));
            menu.value = value;
        }

        menuOption(language) {
            const option = document.createElement('option');
            option.value = String(language.language);
            option.lang = language.tag;
            option.dir = language.dir;
            option.textContent = language.name;
            return option;
        }

        // The menu lists each language in its own name, and in its own language.
        fillLanguageMenu() {
            const menu = el('language');
            for (const language of JSON.parse(this.core.answer('languages'))) menu.append(this.menuOption(language));
            menu.addEventListener('change', () => this.changeLanguage(Number(menu.value)));
        }

        // A language chosen in the menu is kept for the next visit, and a
        // link's ?lang= follows it. The boxes keep their numbers, written
        // anew in the language; results shown are calculated again in it.
        changeLanguage(language) {
            const chosen = JSON.parse(this.core.answer('language', language));
            storage.write(LANGUAGE_KEY, chosen.tag);
            const address = new URL(location.href);
            if (address.searchParams.has('lang')) {
                address.searchParams.set('lang', chosen.tag);
                history.replaceState(null, '', address);
            }
            const boxes = ['glucose', 'hormoneValue', 'reverseB', 'reverseS'];
            const values = boxes.map((id) => this.linkText(id));
            const calculated = el('percentB').textContent !== '';
            const reversed = el('reverse-glucose').textContent !== '';
            this.startIn(language);
            this.clearReverseOutputs();
            el('message').textContent = '';
            el('preferencesMessage').textContent = '';
            this.preferencesShown = false;
            boxes.forEach((id, i) => {
                el(id).value = this.boxText(values[i]);
            });
            this.plot(null);
            if (calculated) this.calculateCommand();
            if (reversed) this.reverseCommand();
        }

        start() {
            const core = this.core;
            this.fillLanguageMenu();
            this.startIn(this.chosenLanguage());
            this.wireInputs();
            this.wireButtons();
            this.wireTabOrder();
            this.wireTabs();
            this.wireReverse();
            this.plot(null);
            el('calculate').disabled = false;
            el('reverseCalculate').disabled = false;
            core.call('opened');
            window.addEventListener('hashchange', () => this.applyLink(location.hash));
            if (location.hash.length > 1) this.applyLink(location.hash);
            document.documentElement.dataset.ready = 'true';
            performance.mark('vemra-ready');
        }

        unitText(quantity, unit) {
            return this.core.string(this.module._vemra_unit_text(quantity, unit));
        }

        fillUnitCaptions() {
            for (const unit of [FIRST_UNIT, SECOND_UNIT])
                el(`glucoseUnit${unit}`).nextElementSibling.textContent = this.unitText(GLUCOSE, unit);
            FACTOR_BOXES.forEach((id, hormone) => {
                el(id).nextElementSibling.textContent = this.core.answer('factor_caption', hormone);
            });
            REVERSE_UNITS.forEach((id, i) => {
                el(id).textContent = this.unitText(STEADY_STATE_QUANTITIES[i], FIRST_UNIT);
            });
        }

        resultsCleared() {
            el('message').textContent = '';
            if (this.plotted) this.plot(null);
        }

        // The plane, with the point of the last result or without one.
        plot(point) {
            window.VemraPlot.draw(el('plot'), point);
            this.plotted = point !== null;
        }

        // -- typing ----------------------------------------------------------------------
        // Text inserted other than as one typed character (paste, drop, and
        // anything typed on the Reverse tab) replaces the selection when the
        // core lets the box hold the result, which it may rewrite: the
        // browser inserts it as it stands, or the box takes the rewritten
        // text. Returns whether the box changed other than by the browser.
        insertChecked(box, given, event) {
            const {selectionStart: start, selectionEnd: end, value} = box;
            const wanted = value.slice(0, start) + given + value.slice(end);
            const pointer = this.core.withTexts([wanted], (text) => this.core.call('enterable_text', text));
            const text = pointer ? this.core.string(pointer) : null;
            if (text === wanted) return false;
            event.preventDefault();
            if (text === null) return false;
            box.value = text;
            box.setSelectionRange(text.length, text.length);
            return true;
        }

        // The text an insertion brings: typed text as data, pasted or
        // dropped text perhaps as a transfer.
        static inserted(event) {
            if (!event.inputType.startsWith('insert')) return '';
            return event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
        }

        // The main tab's two boxes: a typed character goes through the core's
        // key filter, other text through its check; any change clears the results.
        filterInputBox(box, which) {
            box.addEventListener('beforeinput', (event) => {
                const given = Calculator.inserted(event);
                if (given === '') return;
                if (event.inputType !== 'insertText' || [...given].length !== 1) {
                    if (this.insertChecked(box, given, event)) this.core.call('input_edited');
                    return;
                }
                const typed = given.codePointAt(0);
                const {selectionStart: start, selectionEnd: end} = box;
                const taken = this.core.call('typed_character', which, typed, end - start);
                if (taken === typed) return;
                event.preventDefault();
                if (taken >= 0) box.setRangeText(String.fromCodePoint(taken), start, end, 'end');
            });
            box.addEventListener('input', () => this.core.call('input_edited'));
            box.addEventListener('focus', () => box.select());
        }

        wireInputs() {
            this.filterInputBox(el('glucose'), BOX_IDS.indexOf('glucose'));
            this.filterInputBox(el('hormoneValue'), BOX_IDS.indexOf('hormoneValue'));
            for (const unit of [FIRST_UNIT, SECOND_UNIT]) {
                el(`glucoseUnit${unit}`).addEventListener('click', () => this.core.call('glucose_units_click', unit));
                el(`hormoneUnit${unit}`).addEventListener('click', () => this.core.call('hormone_units_click', unit));
            }
            el('hormone').addEventListener('change', () => this.core.call('hormone_click', Number(el('hormone').value)));
        }

        // The element of a control that Tab can reach, or null.
        tabStop(id) {
            const element = el(id);
            if (element.tagName === 'FIELDSET')
                return element.querySelector('input:checked') ?? element.querySelector('input');
            return element.disabled ? null : element;
        }

        // Tab and Shift+Tab follow the core's order; from either end the
        // browser's own order leaves the form (to the tabs above it).
        wireTabOrder() {
            const ids = [];
            for (let i = 0, control; (control = this.core.call('tab_stop', i)) >= 0; ++i)
                if (CONTROL_IDS[control]) ids.push(CONTROL_IDS[control]);
            const stops = () => ids.map((id) => this.tabStop(id)).filter((element) => element !== null);
            el('forwardForm').addEventListener('keydown', (event) => {
                if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
                const order = stops();
                const here = order.indexOf(document.activeElement);
                if (here < 0) return;
                const next = here + (event.shiftKey ? -1 : 1);
                if (next < 0) return;
                event.preventDefault();
                (order[next] ?? el('tabForward')).focus();
            });
        }

        wireButtons() {
            el('forwardForm').addEventListener('submit', (event) => {
                event.preventDefault();
                this.calculateCommand();
            });
            el('copy').addEventListener('click', () => this.copyCommand());
            el('print').addEventListener('click', () => window.print());
            el('about').addEventListener('click', () => el('aboutDialog').showModal());
            el('preferences').addEventListener('click', () => this.showPreferences());
            el('preferencesDefaults').addEventListener('click', () => this.preferencesDefaults());
            el('preferencesCancel').addEventListener('click', () => el('preferencesDialog').close());
            el('preferencesForm').addEventListener('submit', (event) => {
                if (!this.preferencesOk()) event.preventDefault();
            });
        }

        // Calculate enables Copy once it has run to the engine; the link then
        // follows what was calculated.
        calculateCommand() {
            this.core.call('calculate');
            if (!el('copy').disabled) this.writeLink();
        }

        // -- copy ------------------------------------------------------------------------
        async copyCommand() {
            const text = this.core.text('results_text');
            try {
                await navigator.clipboard.writeText(text);
            } catch (e) {
                if (!this.copyThroughSelection(text)) el('message').textContent = this.core.text('copy_failed_text');
            }
        }

        // Where the clipboard interface is refused, the older copy command.
        copyThroughSelection(text) {
            const area = document.createElement('textarea');
            area.value = text;
            area.setAttribute('readonly', '');
            area.className = 'offscreen';
            document.body.append(area);
            area.select();
            let copied = false;
            try {
                copied = document.execCommand('copy');
            } catch (e) {
                copied = false;
            }
            area.remove();
            el('copy').focus();
            return copied;
        }

        // -- preferences -----------------------------------------------------------------
        // The boxes are filled at the first showing only; later showings show
        // what they held when the dialog was last closed.
        showPreferences() {
            if (!this.preferencesShown) {
                FACTOR_BOXES.forEach((id, hormone) => {
                    el(id).value = this.core.answer('factor_text', hormone);
                });
                this.preferencesShown = true;
            }
            el('preferencesMessage').textContent = '';
            el('preferencesDialog').showModal();
        }

        preferencesDefaults() {
            FACTOR_BOXES.forEach((id, hormone) => {
                el(id).value = this.core.answer('default_factor_text', hormone);
            });
        }

        preferencesOk() {
            const refused = this.core.withTexts(FACTOR_BOXES.map((id) => el(id).value),
                                                (...texts) => this.core.call('accept_factors', ...texts));
            if (refused < 0) return true;
            el('preferencesMessage').textContent = this.core.text('factor_refusal');
            const box = el(FACTOR_BOXES[refused]);
            box.focus();
            box.select();
            return false;
        }

        // -- the link in the address bar ------------------------------------------------
        readLink(hash) {
            const hormone = this.core.call('hormone_quantity');
            return JSON.parse(this.core.withTexts([hash], (link) =>
                this.core.answer('read_link', link, hormone, this.language.language)));
        }

        linkText(id) {
            return this.core.text('link_text_from_box', el(id).value);
        }

        // #glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l
        writeLink() {
            const unit = (pair) => (el(`${pair}0`).checked ? FIRST_UNIT : SECOND_UNIT);
            const hormone = this.core.call('hormone_quantity');
            const link = this.core.withTexts([this.linkText('glucose'), this.linkText('hormoneValue')], (g, h) =>
                this.core.answer('calculate_link', hormone, unit('glucoseUnit'), g, unit('hormoneUnit'), h));
            history.replaceState(null, '', `#${link}`);
        }

        // #percentB=102.8&percentS=89.2
        writeReverseLink() {
            const link = this.core.text('reverse_link', this.linkText('reverseB'), this.linkText('reverseS'));
            history.replaceState(null, '', `#${link}`);
        }

        boxText(value) {
            return this.core.text('box_text_from_link', value);
        }

        // Fills the form from the link and calculates: the calculate tab for
        // a link of glucose and hormone, the reverse tab for one of %B and
        // %S. A link that cannot be used fills nothing, and its messages
        // show. A message the other tab shows, as of an earlier link, goes.
        applyLink(hash) {
            const link = this.readLink(hash);
            if (link.problems.length > 0) {
                this.refuseLink(link);
            } else if (link.tab === 'reverse') {
                el('message').textContent = '';
                this.applyReverseLink(link);
            } else if (link.tab === 'calculate') {
                el('reverseMessage').textContent = '';
                this.applyCalculateLink(link);
            }
        }

        // No result stays on either tab; the link's tab, or the one shown
        // where the link names none, says why.
        refuseLink(link) {
            this.core.call('input_edited');
            this.clearReverseOutputs();
            const reverse = link.tab === 'reverse' || (link.tab === '' && !el('reversePanel').hidden);
            this.selectTab(reverse ? 'tabReverse' : 'tabForward');
            el(reverse ? 'reverseMessage' : 'message').textContent = link.problems.join('\r\n');
        }

        applyCalculateLink(link) {
            const core = this.core;
            const index = core.call('hormone_index_of', link.hormone);
            el('hormone').value = String(index);
            core.call('hormone_click', index);
            el('glucose').value = '';
            el(`glucoseUnit${link.glucoseUnit}`).checked = true;
            core.call('glucose_units_click', link.glucoseUnit);
            el(`hormoneUnit${link.hormoneUnit}`).checked = true;
            core.call('hormone_units_click', link.hormoneUnit);
            el('glucose').value = this.boxText(link.glucose);
            el('hormoneValue').value = this.boxText(link.hormoneValue);
            this.selectTab('tabForward');
            this.calculateCommand();
        }

        applyReverseLink(link) {
            el('reverseB').value = this.boxText(link.percentB);
            el('reverseS').value = this.boxText(link.percentS);
            this.selectTab('tabReverse');
            this.reverseCommand();
        }

        // -- tabs --------------------------------------------------------------------------
        selectTab(id) {
            for (const tab of document.querySelectorAll('[role="tab"]')) {
                const selected = tab.id === id;
                tab.setAttribute('aria-selected', String(selected));
                tab.tabIndex = selected ? 0 : -1;
                el(tab.getAttribute('aria-controls')).hidden = !selected;
            }
        }

        wireTabs() {
            const tabs = [...document.querySelectorAll('[role="tab"]')];
            tabs.forEach((tab, i) => {
                tab.addEventListener('click', () => this.selectTab(tab.id));
                tab.addEventListener('keydown', (event) => {
                    const step = {ArrowRight: 1, ArrowLeft: -1}[event.key];
                    if (!step) return;
                    const next = tabs[(i + step + tabs.length) % tabs.length];
                    this.selectTab(next.id);
                    next.focus();
                    event.preventDefault();
                });
            });
        }

        // -- reverse -----------------------------------------------------------------------
        // The Reverse tab's boxes take what the main tab's take, by the core's check.
        filterReverseBox(box) {
            box.addEventListener('beforeinput', (event) => {
                const given = Calculator.inserted(event);
                if (given !== '' && this.insertChecked(box, given, event)) this.clearReverseOutputs();
            });
            box.addEventListener('input', () => this.clearReverseOutputs());
            box.addEventListener('focus', () => box.select());
        }

        wireReverse() {
            this.filterReverseBox(el('reverseB'));
            this.filterReverseBox(el('reverseS'));
            el('reverseForm').addEventListener('submit', (event) => {
                event.preventDefault();
                this.reverseCommand();
            });
        }

        clearReverseOutputs() {
            for (const id of REVERSE_OUTPUTS) el(id).textContent = '';
            el('reverseMessage').textContent = '';
        }

        reverseCommand() {
            this.clearReverseOutputs();
            const core = this.core;
            const calculated = core.withTexts([el('reverseB').value, el('reverseS').value],
                                              (b, s) => core.call('reverse', b, s));
            if (!calculated) {
                el('reverseMessage').textContent = core.answer('reverse_message');
                return;
            }
            REVERSE_OUTPUTS.forEach((id, i) => {
                el(id).textContent = core.answer('reverse_output', i);
            });
            this.writeReverseLink();
        }
    }

    // The service worker keeps the site for use without the network. A page
    // opened from a file, or in a browser without service workers, works on
    // without it.
    if ('serviceWorker' in navigator && window.isSecureContext) {
        navigator.serviceWorker.register('sw.js').catch(() => {});
    }

    const texts = fetch('texts.json').then((response) => response.json());
    Promise.all([window.createVemraModule(), texts]).then(([module, pageTexts]) => {
        const calculator = new Calculator(module, pageTexts);
        window.vemraCalculator = calculator;
        calculator.start();
    });
})();
