'use strict';
// The VEMRA2 Calculator as a web page. Units, conversion factors, accepted
// ranges, input messages, result texts, the digits shown, how a box's text
// reads as a number and how the page's link reads and is written all come
// from the C library and the page's additions inside the WebAssembly module
// (vemra.h, PageRules.cpp); this script wires them to the page, keeps the
// preferences in the browser and draws the plot.
(() => {
    // vemra.h: VEMRA_QUANTITY_*, hormone kinds.
    const Quantity = {GLUCOSE: 0, INSULIN: 1, SPECIFIC_INSULIN: 2, C_PEPTIDE: 3};
    const FIRST_UNIT = 0;
    const SECOND_UNIT = 1;

    const APP_TITLE = 'VEMRA Calculator';
    const SETTINGS_KEY = 'VEMRACalculator';
    const RESULT_DECIMALS = 1;
    const FACTOR_DECIMALS = 3;
    // Reverse results: the decimals to which the library rounds each quantity.
    const REVERSE_DECIMALS = {glucose: 1, insulin: 1, specificInsulin: 1, cPeptide: 2};

    // The three hormones of the list, by list index.
    const HORMONES = [
        {quantity: Quantity.INSULIN, kind: -1, flag: 'SIInsulin',
         factor: 'InsConv', factorBox: 'factorInsulin'},
        {quantity: Quantity.SPECIFIC_INSULIN, kind: 0, flag: 'SISpecificInsulin',
         factor: 'SpecInsConv', factorBox: 'factorSpecificInsulin'},
        {quantity: Quantity.C_PEPTIDE, kind: 1, flag: 'SICPeptide',
         factor: 'CPepConv', factorBox: 'factorCPeptide'},
    ];

    // A failure inside a command, shown as the desktop shows it: number and description.
    class RunError extends Error {
        constructor(number, description) {
            super(description);
            this.number = number;
            this.description = description;
        }
    }
    const typeMismatch = () => new RunError(13, 'Type mismatch');
    const divisionByZero = () => new RunError(11, 'Division by zero');

    // The order Tab follows through the calculate tab: the order of data
    // entry, as the desktop window's (TabOrder in app/core/Calculator.h).
    // Units and the hormone are settings that persist across runs, so they
    // come last. A unit pair is entered at its checked button; disabled
    // buttons are passed over.
    // The reverse tab's outputs.
    const REVERSE_OUTPUTS = ['reverse-glucose', 'reverse-insulin', 'reverse-specific-insulin', 'reverse-c-peptide'];
    const BOX_LENGTH = 5;  // characters an input box holds

    const TAB_ORDER = [
        'glucose', 'hormoneValue', 'calculate', 'percentB', 'percentS', 'ir',
        'copy', 'print', 'about', 'preferences', 'glucoseUnits', 'hormoneUnits', 'hormone',
    ];

    // ---- The C library --------------------------------------------------------------
    class Library {
        constructor(module) {
            this.m = module;
            this.textBuffer = module._malloc(64);
            this.doubles = module._malloc(4 * 8);
            // The result codes the page tells apart, as the module names them.
            this.codes = {
                OK: module._vemra_page_code_ok(),
                MISSING: module._vemra_page_code_input_missing(),
                OUT_OF_RANGE: module._vemra_page_code_input_out_of_range(),
            };
        }
        string(pointer) {
            return pointer ? this.m.UTF8ToString(pointer) : '';
        }
        double(index) {
            return this.m.getValue(this.doubles + 8 * index, 'double');
        }
        unitText(quantity, unit) {
            return this.string(this.m._vemra_unit_text(quantity, unit));
        }
        defaultFactor(quantity) {
            return this.m._vemra_default_factor(quantity);
        }
        resultText(code) {
            return this.string(this.m._vemra_result_text(code));
        }
        formatFixed(value, decimals) {
            const length = this.m._vemra_format_fixed(value, decimals, this.textBuffer, 64);
            return length < 0 ? '' : this.m.UTF8ToString(this.textBuffer, length);
        }
        checkInput(quantity, unit, value, factor) {
            const code = this.m._vemra_check_input(quantity, unit, value, factor, this.doubles);
            return {code, firstUnitValue: this.double(0)};
        }
        // The empty-value message, or the range message in the unit in use.
        inputMessage(quantity, unit, factor, check, separator) {
            if (check !== this.codes.OUT_OF_RANGE) return this.string(this.m._vemra_input_message(quantity, check));
            this.m.stringToUTF8(separator, this.textBuffer, 8);
            return this.string(this.m._vemra_page_range_message(quantity, unit, factor, this.textBuffer));
        }
        // Whether a conversion factor lies in its quantity's span; the page
        // takes no other, from its Preferences or from the browser's storage.
        plausibleFactor(quantity, factor) {
            return this.m._vemra_page_plausible_factor(quantity, factor) === 1;
        }
        // The message that refuses another, naming the span and the usual factor.
        factorRefusal(quantity, separator) {
            this.m.stringToUTF8(separator, this.textBuffer, 8);
            return this.string(this.m._vemra_page_factor_refusal(quantity, this.textBuffer));
        }
        // A box's whole text as a number, as the page takes it: digits with
        // at most one separator, blanks around it; null when it is none.
        parseDecimal(text, separator) {
            const value = this.withText(text, (pointer) =>
                this.m._vemra_page_parse_decimal(pointer, separator.codePointAt(0)));
            return Number.isNaN(value) ? null : value;
        }
        // The number a box's text starts with, as a unit toggle converts it:
        // digits with at most one separator, nothing skipped; 0 when none.
        readLeadingDecimal(text, separator) {
            return this.withText(text, (pointer) =>
                this.m._vemra_page_read_leading_decimal(pointer, separator.codePointAt(0)));
        }
        // What `use` returns for a copy of the text as UTF-8 in the module's
        // memory, which it holds only during the call.
        withText(text, use) {
            return this.withTexts([text], use);
        }
        // The same for several texts, handed to `use` in their order.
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
        // The link in the address as the module reads it, for the hormone
        // in use: its tab, hormone, units and values' texts, and the
        // messages of a link that cannot be used.
        readLink(hash, hormone) {
            const json = this.withText(hash, (link) => this.string(this.m._vemra_page_read_link(link, hormone)));
            return JSON.parse(json);
        }
        // The links the page writes after the '#', values with the point.
        calculateLink(hormone, glucoseUnit, glucose, hormoneUnit, hormoneValue) {
            return this.withTexts([glucose, hormoneValue], (g, h) =>
                this.string(this.m._vemra_page_calculate_link(hormone, glucoseUnit, g, hormoneUnit, h)));
        }
        reverseLink(percentB, percentS) {
            return this.withTexts([percentB, percentS], (b, s) => this.string(this.m._vemra_page_reverse_link(b, s)));
        }
        insulinResistance(percentS) {
            return this.m._vemra_page_insulin_resistance(percentS);
        }
        copyLabel(quantity) {
            return this.string(this.m._vemra_page_copy_label(quantity));
        }
        listEntry(quantity) {
            return this.string(this.m._vemra_page_list_entry(quantity));
        }
        forward(glucose, hormone, kind) {
            const code = this.m._vemra_forward(glucose, hormone, kind, this.doubles, this.doubles + 8);
            return {code, percentB: this.double(0), percentS: this.double(1)};
        }
        reverse(percentB, percentS) {
            const d = this.doubles;
            const code = this.m._vemra_reverse(percentB, percentS, d, d + 8, d + 16, d + 24);
            return {
                code,
                glucose: this.double(0),
                insulin: this.double(1),
                specificInsulin: this.double(2),
                cPeptide: this.double(3),
            };
        }
    }

    // ---- Numbers as the user writes them ------------------------------------------------
    // The character the user's locale puts between integer and fraction digits.
    const decimalSeparator = (() => {
        const written = new Intl.NumberFormat().format(1.1);
        return written.length >= 2 && /[^0-9]/.test(written[1]) ? written[1] : '.';
    })();
    const isDigit = (c) => c >= '0' && c <= '9';
    // The other decimal mark (',' where the separator is '.', '.' where it is
    // ','), typed out of habit, stands for the separator: dropped, it would
    // turn 7,5 into 75.
    const otherDecimalMark = {'.': ',', ',': '.'}[decimalSeparator] ?? null;
    const withSeparator = (text) => (otherDecimalMark ? text.replaceAll(otherDecimalMark, decimalSeparator) : text);

    // Text the input boxes may hold: digits and at most one separator.
    function admissible(text) {
        let separators = 0;
        for (const c of text) {
            if (c === decimalSeparator) ++separators;
            else if (!isDigit(c)) return false;
        }
        return separators <= 1;
    }

    // ---- Preferences, kept in the browser -------------------------------------------------
    function defaultSettings(lib) {
        return {
            Hormone: 0,
            SIGlucose: true,
            SIInsulin: true,
            SISpecificInsulin: true,
            SICPeptide: true,
            InsConv: lib.defaultFactor(Quantity.INSULIN),
            SpecInsConv: lib.defaultFactor(Quantity.SPECIFIC_INSULIN),
            CPepConv: lib.defaultFactor(Quantity.C_PEPTIDE),
            GlucoseConv: lib.defaultFactor(Quantity.GLUCOSE),
        };
    }

    // Stored values of the wrong type, a hormone the list cannot show or a
    // factor no person can mean give way to the defaults.
    function loadSettings(lib) {
        const settings = defaultSettings(lib);
        let stored = null;
        try {
            stored = JSON.parse(localStorage.getItem(SETTINGS_KEY) || 'null');
        } catch (e) {
            stored = null;
        }
        if (!stored || typeof stored !== 'object') return settings;
        if (Number.isInteger(stored.Hormone) && stored.Hormone >= 0 && stored.Hormone < HORMONES.length)
            settings.Hormone = stored.Hormone;
        for (const flag of ['SIGlucose', 'SIInsulin', 'SISpecificInsulin', 'SICPeptide'])
            if (typeof stored[flag] === 'boolean') settings[flag] = stored[flag];
        for (const hormone of HORMONES) {
            const factor = stored[hormone.factor];
            if (typeof factor === 'number' && lib.plausibleFactor(hormone.quantity, factor))
                settings[hormone.factor] = factor;
        }
        return settings;
    }

    function saveSettings(settings) {
        const {GlucoseConv, ...stored} = settings;
        try {
            localStorage.setItem(SETTINGS_KEY, JSON.stringify(stored));
        } catch (e) {
            // Storage refused (private window, quota): the page works on without it.
        }
    }

    // ---- The page --------------------------------------------------------------------------
    class Calculator {
        constructor(lib) {
            this.lib = lib;
            this.settings = loadSettings(lib);
            // A build without a support address asks for a report to the
            // user's system administrator.
            this.supportEmail = document.body.dataset.supportEmail || 'your system administrator';
            this.el = (id) => document.getElementById(id);
            this.preferencesShown = false;
            this.plotted = false;
        }

        start() {
            this.fillUnitCaptions();
            this.wireInputs();
            this.wireButtons();
            this.wireTabOrder();
            this.wireTabs();
            this.wireReverse();
            this.el('hormone').value = String(this.settings.Hormone);
            this.hormoneClick();
            this.el(this.settings.SIGlucose ? 'glucoseUnit0' : 'glucoseUnit1').checked = true;
            this.glucoseUnitClick(this.settings.SIGlucose ? FIRST_UNIT : SECOND_UNIT);
            this.plot(null);
            this.el('calculate').disabled = false;
            this.el('reverseCalculate').disabled = false;
            window.addEventListener('hashchange', () => this.applyLink(location.hash));
            if (location.hash.length > 1) this.applyLink(location.hash);
            document.documentElement.dataset.ready = 'true';
            performance.mark('vemra-ready');
        }

        // -- units -----------------------------------------------------------------------
        fillUnitCaptions() {
            const lib = this.lib;
            HORMONES.forEach((hormone, index) => {
                this.el('hormone').options[index].textContent = lib.listEntry(hormone.quantity);
            });
            for (const unit of [FIRST_UNIT, SECOND_UNIT])
                this.el(`glucoseUnit${unit}`).nextElementSibling.textContent = lib.unitText(Quantity.GLUCOSE, unit);
            for (const hormone of HORMONES) {
                // Read with the box before it: "6.945 pmol/l = 1 µU/ml", as
                // the program divides by the factor to go to the second unit.
                const caption = `${lib.unitText(hormone.quantity, FIRST_UNIT)} = 1 ${
                    lib.unitText(hormone.quantity, SECOND_UNIT)}`;
                this.el(hormone.factorBox).nextElementSibling.textContent = caption;
            }
            const reverseUnits = {
                reverseGlucoseUnit: Quantity.GLUCOSE,
                reverseInsulinUnit: Quantity.INSULIN,
                reverseSpecificInsulinUnit: Quantity.SPECIFIC_INSULIN,
                reverseCPeptideUnit: Quantity.C_PEPTIDE,
            };
            for (const [id, quantity] of Object.entries(reverseUnits))
                this.el(id).textContent = lib.unitText(quantity, FIRST_UNIT);
        }

        hormone() {
            return HORMONES[Number(this.el('hormone').value)];
        }
        glucoseUnit() {
            return this.el('glucoseUnit0').checked ? FIRST_UNIT : SECOND_UNIT;
        }
        hormoneUnit() {
            return this.el('hormoneUnit0').checked ? FIRST_UNIT : SECOND_UNIT;
        }
        // The number a box's text starts with, which a unit toggle converts.
        leadingNumber(box) {
            return this.lib.readLeadingDecimal(box.value, decimalSeparator);
        }
        format(value, decimals) {
            return this.lib.formatFixed(value, decimals).replace('.', decimalSeparator);
        }

        clearOutputs() {
            for (const id of ['percentB', 'percentS', 'ir']) this.el(id).textContent = '';
            this.el('copy').disabled = true;
            this.el('print').disabled = true;
            this.el('message').textContent = '';
            if (this.plotted) this.plot(null);
        }

        // The plane, with the point of the last result or without one.
        plot(point) {
            window.VemraPlot.draw(this.el('plot'), point);
            this.plotted = point !== null;
        }

        // The flag, not the radio button, decides whether to convert.
        glucoseUnitClick(unit) {
            this.clearOutputs();
            const box = this.el('glucose');
            const factor = this.settings.GlucoseConv;
            if (unit === SECOND_UNIT) {
                if (this.settings.SIGlucose && box.value !== '')
                    box.value = this.format(this.leadingNumber(box) / factor, 0);
                this.settings.SIGlucose = false;
            } else {
                if (!this.settings.SIGlucose && box.value !== '')
                    box.value = this.format(this.leadingNumber(box) * factor, 1);
                this.settings.SIGlucose = true;
            }
            saveSettings(this.settings);
        }

        hormoneUnitClick(unit) {
            this.clearOutputs();
            const hormone = this.hormone();
            const box = this.el('hormoneValue');
            const factor = this.settings[hormone.factor];
            if (unit === SECOND_UNIT) {
                if (this.settings[hormone.flag] && box.value !== '')
                    box.value = this.format(this.leadingNumber(box) / factor, 1);
                this.settings[hormone.flag] = false;
            } else {
                if (!this.settings[hormone.flag] && box.value !== '')
                    box.value = this.format(this.leadingNumber(box) * factor, 1);
                this.settings[hormone.flag] = true;
            }
            saveSettings(this.settings);
        }

        // Each hormone keeps its own unit; the entered value is not kept.
        hormoneClick() {
            this.clearOutputs();
            const hormone = this.hormone();
            this.settings.Hormone = Number(this.el('hormone').value);
            this.el('hormoneValue').value = '';
            for (const unit of [FIRST_UNIT, SECOND_UNIT])
                this.el(`hormoneUnit${unit}`).nextElementSibling.textContent =
                    this.lib.unitText(hormone.quantity, unit);
            const unit = this.settings[hormone.flag] ? FIRST_UNIT : SECOND_UNIT;
            this.el(`hormoneUnit${unit}`).checked = true;
            this.hormoneUnitClick(unit);
        }

        // -- typing ----------------------------------------------------------------------
        // Digits and one decimal separator, the other decimal mark taken as
        // the separator; any accepted change clears the results.
        filterBox(box, onChange) {
            box.addEventListener('beforeinput', (event) => {
                if (!event.inputType.startsWith('insert')) return;
                // Typed text comes as data, pasted or dropped text may come as a transfer.
                const given = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
                const typed = withSeparator(given);
                const {selectionStart: start, selectionEnd: end, value} = box;
                const separatorTyped = typed.includes(decimalSeparator);
                // As on the desktop, a second separator is refused even when the
                // selection it would replace holds the first.
                if (!admissible(typed) || (separatorTyped && value.includes(decimalSeparator)) ||
                    !admissible(value.slice(0, start) + typed + value.slice(end))) {
                    event.preventDefault();
                    return;
                }
                if (typed === given) return;
                // The separator goes in where the other mark was typed, within
                // the box's length limit, as the browser inserts text.
                event.preventDefault();
                const room = box.maxLength >= 0 ? box.maxLength - value.length + (end - start) : typed.length;
                const text = typed.slice(0, Math.max(0, room));
                if (text === '') return;
                box.setRangeText(text, start, end, 'end');
                box.dispatchEvent(new Event('input', {bubbles: true}));
            });
            box.addEventListener('input', onChange);
            box.addEventListener('focus', () => box.select());
        }

        wireInputs() {
            const clear = () => this.clearOutputs();
            this.filterBox(this.el('glucose'), clear);
            this.filterBox(this.el('hormoneValue'), clear);
            for (const unit of [FIRST_UNIT, SECOND_UNIT]) {
                this.el(`glucoseUnit${unit}`).addEventListener('click', () => this.glucoseUnitClick(unit));
                this.el(`hormoneUnit${unit}`).addEventListener('click', () => this.hormoneUnitClick(unit));
            }
            this.el('hormone').addEventListener('change', () => this.hormoneClick());
        }

        // The element of TAB_ORDER that Tab can reach, or null.
        tabStop(id) {
            const element = this.el(id);
            if (element.tagName === 'FIELDSET')
                return element.querySelector('input:checked') ?? element.querySelector('input');
            return element.disabled ? null : element;
        }

        // Tab and Shift+Tab follow TAB_ORDER; from either end the browser's
        // own order leaves the form (to the tabs above it).
        wireTabOrder() {
            const stops = () => TAB_ORDER.map((id) => this.tabStop(id)).filter((element) => element !== null);
            this.el('forwardForm').addEventListener('keydown', (event) => {
                if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
                const order = stops();
                const here = order.indexOf(document.activeElement);
                if (here < 0) return;
                const next = here + (event.shiftKey ? -1 : 1);
                if (next < 0) return;
                event.preventDefault();
                (order[next] ?? this.el('tabForward')).focus();
            });
        }

        wireButtons() {
            this.el('forwardForm').addEventListener('submit', (event) => {
                event.preventDefault();
                this.calculateCommand();
            });
            this.el('copy').addEventListener('click', () => this.copyCommand());
            this.el('print').addEventListener('click', () => window.print());
            this.el('about').addEventListener('click', () => this.el('aboutDialog').showModal());
            this.el('preferences').addEventListener('click', () => this.showPreferences());
            this.el('preferencesDefaults').addEventListener('click', () => this.preferencesDefaults());
            this.el('preferencesCancel').addEventListener('click', () => this.el('preferencesDialog').close());
            this.el('preferencesForm').addEventListener('submit', (event) => {
                if (!this.preferencesOk()) event.preventDefault();
            });
        }

        // -- calculate -------------------------------------------------------------------
        say(text, focus) {
            this.el('message').textContent = text;
            if (focus) focus.focus();
        }

        errorReport(attempted, error) {
            const number = error.number < 0 ? String(error.number) : ` ${error.number}`;
            return `${attempted}\r\nPlease report the following code to ${this.supportEmail}\r\nCode :${number} ${
                error.description}`;
        }

        calculateCommand() {
            try {
                this.runCalculate();
            } catch (error) {
                if (!(error instanceof RunError)) throw error;
                this.say(this.errorReport('An error has occured while attempting to calculate the results', error));
                this.el('calculate').disabled = false;
            }
        }

        // The value of one box in the first unit, or the message that refuses it.
        checkBox(quantity, box, unit, factor) {
            const text = box.value;
            const number = text === '' ? NaN : this.lib.parseDecimal(text, decimalSeparator);
            if (number === null) throw typeMismatch();
            const {code, firstUnitValue} = this.lib.checkInput(quantity, unit, number, factor);
            const codes = this.lib.codes;
            if (code === codes.OK) return {value: firstUnitValue};
            const message = this.lib.inputMessage(quantity, unit, factor, code, decimalSeparator);
            if (code === codes.MISSING || code === codes.OUT_OF_RANGE) return {message};
            throw new RunError(code, this.lib.resultText(code));
        }

        runCalculate() {
            this.el('message').textContent = '';
            const glucoseBox = this.el('glucose');
            const hormoneBox = this.el('hormoneValue');
            const glucose = this.checkBox(Quantity.GLUCOSE, glucoseBox, this.glucoseUnit(), this.settings.GlucoseConv);
            if (glucose.message !== undefined) return this.say(glucose.message, glucoseBox);
            const hormone = this.hormone();
            const measured =
                this.checkBox(hormone.quantity, hormoneBox, this.hormoneUnit(), this.settings[hormone.factor]);
            if (measured.message !== undefined) return this.say(measured.message, hormoneBox);

            const calculate = this.el('calculate');
            calculate.disabled = true;
            this.el('copy').disabled = true;
            this.el('print').disabled = true;
            for (const id of ['percentB', 'percentS', 'ir']) this.el(id).textContent = '';

            const result = this.lib.forward(glucose.value, measured.value, hormone.kind);
            const {percentB, percentS} = result;
            if (result.code === this.lib.codes.OK && Number.isFinite(percentB) && Number.isFinite(percentS)) {
                this.el('percentB').textContent = this.format(percentB, RESULT_DECIMALS);
                this.el('percentS').textContent = this.format(percentS, RESULT_DECIMALS);
                if (percentS === 0) throw divisionByZero();
                this.el('ir').textContent = this.format(this.lib.insulinResistance(percentS), RESULT_DECIMALS);
                const label = `${this.el('percentB').textContent}/${this.el('percentS').textContent}`;
                this.plot({percentB, percentS, label});
            } else {
                this.say(`Unable to calculate using these input parameters\r\nPlease report the values to ${
                    this.supportEmail}`);
            }
            this.el('copy').disabled = false;
            this.el('print').disabled = false;
            calculate.disabled = false;
            this.writeLink();
        }

        // -- copy ------------------------------------------------------------------------
        resultsText() {
            const hormone = this.hormone();
            const glucoseUnit = this.lib.unitText(Quantity.GLUCOSE, this.glucoseUnit());
            const hormoneUnit = this.lib.unitText(hormone.quantity, this.hormoneUnit());
            const lines = [
                [this.lib.copyLabel(Quantity.GLUCOSE), this.el('glucose').value, glucoseUnit],
                [this.lib.copyLabel(hormone.quantity), this.el('hormoneValue').value, hormoneUnit],
                ['VEMRA %B', this.el('percentB').textContent],
                ['VEMRA %S', this.el('percentS').textContent],
                ['VEMRA IR', this.el('ir').textContent],
            ];
            return lines.map((fields) => fields.join('\t') + '\r\n').join('');
        }

        async copyCommand() {
            const text = this.resultsText();
            try {
                await navigator.clipboard.writeText(text);
            } catch (e) {
                if (!this.copyThroughSelection(text))
                    this.say('The results could not be copied to the clipboard. Please try again.');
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
            this.el('copy').focus();
            return copied;
        }

        // -- preferences -----------------------------------------------------------------
        // The boxes are filled at the first showing only; later showings show
        // what they held when the dialog was last closed.
        showPreferences() {
            if (!this.preferencesShown) {
                for (const hormone of HORMONES)
                    this.el(hormone.factorBox).value = this.format(this.settings[hormone.factor], FACTOR_DECIMALS);
                this.preferencesShown = true;
            }
            this.el('preferencesMessage').textContent = '';
            this.el('preferencesDialog').showModal();
        }

        preferencesDefaults() {
            for (const hormone of HORMONES)
                this.el(hormone.factorBox).value =
                    this.format(this.lib.defaultFactor(hormone.quantity), FACTOR_DECIMALS);
        }

        // Every factor divides in the unit conversions and the range bounds:
        // only factors a person can mean are taken, and nothing changes until
        // all three are.
        preferencesOk() {
            const values = [];
            for (const hormone of HORMONES) {
                const box = this.el(hormone.factorBox);
                const value = this.lib.parseDecimal(box.value, decimalSeparator);
                if (value === null || !this.lib.plausibleFactor(hormone.quantity, value)) {
                    this.el('preferencesMessage').textContent =
                        this.lib.factorRefusal(hormone.quantity, decimalSeparator);
                    box.focus();
                    box.select();
                    return false;
                }
                values.push(value);
            }
            HORMONES.forEach((hormone, i) => {
                this.settings[hormone.factor] = values[i];
            });
            saveSettings(this.settings);
            return true;
        }

        // -- the link in the address bar ------------------------------------------------
        // #glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l
        writeLink() {
            const withPoint = (id) => this.el(id).value.replace(decimalSeparator, '.');
            const link = this.lib.calculateLink(this.hormone().quantity, this.glucoseUnit(), withPoint('glucose'),
                                                this.hormoneUnit(), withPoint('hormoneValue'));
            history.replaceState(null, '', `#${link}`);
        }

        // A value from the link as the box would hold it, or '' where the
        // box could not hold it: that box then shows its own message.
        static boxText(text) {
            const inBox = text.replace('.', decimalSeparator);
            return admissible(inBox) && inBox.length <= BOX_LENGTH ? inBox : '';
        }

        // Fills the form from the link and calculates: the calculate tab for
        // a link of glucose and hormone, the reverse tab for one of %B and
        // %S. A value the box cannot hold leaves that box empty, so the
        // calculation shows that box's message. A link that cannot be used
        // (a key or a unit nobody knows) fills nothing. A message the other
        // tab shows, as of an earlier link, goes.
        applyLink(hash) {
            const link = this.lib.readLink(hash, this.hormone().quantity);
            if (link.problems.length > 0) {
                this.refuseLink(link);
            } else if (link.tab === 'reverse') {
                this.el('message').textContent = '';
                this.applyReverseLink(link);
            } else if (link.tab === 'calculate') {
                this.el('reverseMessage').textContent = '';
                this.applyCalculateLink(link);
            }
        }

        // No result stays on either tab; the link's tab, or the one shown
        // where the link names none, says why.
        refuseLink(link) {
            this.clearOutputs();
            this.clearReverseOutputs();
            const reverse = link.tab === 'reverse' || (link.tab === '' && !this.el('reversePanel').hidden);
            this.selectTab(reverse ? 'tabReverse' : 'tabForward');
            this.el(reverse ? 'reverseMessage' : 'message').textContent = link.problems.join('\r\n');
        }

        applyCalculateLink(link) {
            const hormoneIndex = HORMONES.findIndex((hormone) => hormone.quantity === link.hormone);
            this.el('hormone').value = String(hormoneIndex);
            this.hormoneClick();
            const glucoseBox = this.el('glucose');
            glucoseBox.value = '';
            this.el(`glucoseUnit${link.glucoseUnit}`).checked = true;
            this.glucoseUnitClick(link.glucoseUnit);
            this.el(`hormoneUnit${link.hormoneUnit}`).checked = true;
            this.hormoneUnitClick(link.hormoneUnit);
            glucoseBox.value = Calculator.boxText(link.glucose);
            this.el('hormoneValue').value = Calculator.boxText(link.hormoneValue);
            this.selectTab('tabForward');
            this.calculateCommand();
        }

        applyReverseLink(link) {
            this.el('reverseB').value = Calculator.boxText(link.percentB);
            this.el('reverseS').value = Calculator.boxText(link.percentS);
            this.selectTab('tabReverse');
            this.reverseCommand();
        }

        // #percentB=102.8&percentS=89.2
        writeReverseLink() {
            const withPoint = (id) => this.el(id).value.replace(decimalSeparator, '.');
            history.replaceState(null, '', `#${this.lib.reverseLink(withPoint('reverseB'), withPoint('reverseS'))}`);
        }

        // -- tabs --------------------------------------------------------------------------
        selectTab(id) {
            for (const tab of document.querySelectorAll('[role="tab"]')) {
                const selected = tab.id === id;
                tab.setAttribute('aria-selected', String(selected));
                tab.tabIndex = selected ? 0 : -1;
                this.el(tab.getAttribute('aria-controls')).hidden = !selected;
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
        wireReverse() {
            const clear = () => this.clearReverseOutputs();
            this.filterBox(this.el('reverseB'), clear);
            this.filterBox(this.el('reverseS'), clear);
            this.el('reverseForm').addEventListener('submit', (event) => {
                event.preventDefault();
                this.reverseCommand();
            });
        }

        clearReverseOutputs() {
            for (const id of REVERSE_OUTPUTS) this.el(id).textContent = '';
            this.el('reverseMessage').textContent = '';
        }

        reverseCommand() {
            this.clearReverseOutputs();
            const b = this.lib.parseDecimal(this.el('reverseB').value, decimalSeparator);
            const s = this.lib.parseDecimal(this.el('reverseS').value, decimalSeparator);
            // An empty or unreadable box goes to the library as no number,
            // which it refuses with its own text.
            const result = this.lib.reverse(b === null ? NaN : b, s === null ? NaN : s);
            if (result.code !== this.lib.codes.OK) {
                this.el('reverseMessage').textContent = this.lib.resultText(result.code);
                return;
            }
            this.el('reverse-glucose').textContent = this.format(result.glucose, REVERSE_DECIMALS.glucose);
            this.el('reverse-insulin').textContent = this.format(result.insulin, REVERSE_DECIMALS.insulin);
            this.el('reverse-specific-insulin').textContent =
                this.format(result.specificInsulin, REVERSE_DECIMALS.specificInsulin);
            this.el('reverse-c-peptide').textContent = this.format(result.cPeptide, REVERSE_DECIMALS.cPeptide);
            this.writeReverseLink();
        }
    }

    // The service worker keeps the site for use without the network. A page
    // opened from a file, or in a browser without service workers, works on
    // without it.
    if ('serviceWorker' in navigator && window.isSecureContext) {
        navigator.serviceWorker.register('sw.js').catch(() => {});
    }

    window.createVemraModule().then((module) => {
        const calculator = new Calculator(new Library(module));
        window.vemraCalculator = calculator;
        calculator.start();
    });
})();
