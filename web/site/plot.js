'use strict';
// The patient's point on the %B–%S plane, drawn as `vemra batch --plot` draws
// a cohort: log scales of at least 10 % to 1000 % on both axes, widened to
// take the point, the healthy reference 100/100 and straight lines of
// constant %B × %S at ¼, ½, 1, 2 and 4 times 100 × 100.
window.VemraPlot = (() => {
    const SVG = 'http://www.w3.org/2000/svg';
    // The drawing is made in CSS pixels at the width the plot is shown, so
    // that its texts keep their size on every screen; 480 × 400 where the
    // plot is not laid out (a hidden tab).
    const WIDTH = 480;
    const ASPECT = 400 / 480;
    const MARGIN = {left: 80, right: 16, top: 14, bottom: 104};
    const REFERENCE = 100;
    const PRODUCT_MULTIPLES = [0.25, 0.5, 1, 2, 4];
    const PRODUCT_LABELS = ['×¼', '×½', '×1', '×2', '×4'];
    const LEAST_LOW_DECADE = 1;
    const LEAST_HIGH_DECADE = 3;
    const MINOR_TICKS = [2, 3, 4, 5, 6, 7, 8, 9];
    const LABELLED_MINOR_TICKS = [2, 5];

    function element(name, attributes, text) {
        const node = document.createElementNS(SVG, name);
        for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
        if (text !== undefined) node.textContent = text;
        return node;
    }

    // The decades that cover the point, and never fewer than 10 % to 1000 %.
    function decades(value) {
        const range = {low: LEAST_LOW_DECADE, high: LEAST_HIGH_DECADE};
        if (value > 0 && Number.isFinite(value)) {
            const log = Math.log10(value);
            range.low = Math.min(range.low, Math.floor(log));
            range.high = Math.max(range.high, Math.ceil(log));
        }
        return range;
    }

    function frame(sRange, bRange, width) {
        const height = Math.round(width * ASPECT);
        const area = {
            left: MARGIN.left,
            top: MARGIN.top,
            width: width - MARGIN.left - MARGIN.right,
            height: height - MARGIN.top - MARGIN.bottom,
        };
        area.right = area.left + area.width;
        area.bottom = area.top + area.height;
        return {
            width,
            height,
            area,
            s: sRange,
            b: bRange,
            x: (s) => area.left + (Math.log10(s) - sRange.low) / (sRange.high - sRange.low) * area.width,
            y: (b) => area.bottom - (Math.log10(b) - bRange.low) / (bRange.high - bRange.low) * area.height,
        };
    }

    // A tick's number, written with the point, as the page's language writes it.
    const tickLabel = (value) => numerals(String(Number(value.toPrecision(6))));

    function grid(svg, f) {
        const group = element('g', {class: 'grid'});
        const axis = (range, horizontal) => {
            const count = range.high - range.low;
            for (let d = range.low; d <= range.high; ++d) {
                for (let m = 1; m <= 9; ++m) {
                    if (d === range.high && m > 1) break;
                    const decade = m === 1;
                    if (!decade && !MINOR_TICKS.includes(m)) continue;
                    const value = m * Math.pow(10, d);
                    const labelled = decade || (count <= 3 && LABELLED_MINOR_TICKS.includes(m));
                    const cls = decade ? 'decade' : 'minor';
                    if (horizontal) {
                        const y = f.y(value);
                        group.append(element('line', {x1: f.area.left, x2: f.area.right, y1: y, y2: y, class: cls}));
                        if (labelled)
                            group.append(element('text', {x: f.area.left - 6, y: y + 4, class: 'tick',
                                                          'text-anchor': 'end'}, tickLabel(value)));
                    } else {
                        const x = f.x(value);
                        group.append(element('line', {x1: x, x2: x, y1: f.area.top, y2: f.area.bottom, class: cls}));
                        if (labelled)
                            group.append(element('text', {x, y: f.area.bottom + 17, class: 'tick',
                                                          'text-anchor': 'middle'}, tickLabel(value)));
                    }
                }
            }
        };
        axis(f.b, true);
        axis(f.s, false);
        svg.append(group);
    }

    // %B × %S = multiple × 100 × 100 is a straight line of slope -1 on log
    // scales. Each is labelled inside the area where it leaves it: on the
    // right, or at the bottom for the lines below the reference (¼, ½) that
    // leave through the floor, or at the top.
    function productCurves(svg, f) {
        const lines = element('g', {class: 'products', 'clip-path': 'url(#plotArea)'});
        const labels = element('g', {class: 'product-labels'});
        const sLow = Math.pow(10, f.s.low);
        const sHigh = Math.pow(10, f.s.high);
        const bLow = Math.pow(10, f.b.low);
        const bHigh = Math.pow(10, f.b.high);
        PRODUCT_MULTIPLES.forEach((multiple, k) => {
            const product = multiple * REFERENCE * REFERENCE;
            lines.append(element('line', {
                x1: f.x(sLow), y1: f.y(product / sLow), x2: f.x(sHigh), y2: f.y(product / sHigh),
                class: multiple === 1 ? 'product reference' : 'product',
            }));
            const bAtRight = product / sHigh;
            let at;
            if (bAtRight < bLow)
                at = {x: f.x(product / bLow) - 4, y: f.area.bottom - 6, anchor: 'end'};
            else if (bAtRight > bHigh)
                at = {x: f.x(product / bHigh) + 4, y: f.area.top + 14, anchor: 'start'};
            else
                at = {x: f.area.right - 4, y: f.y(bAtRight) - 5, anchor: 'end'};
            labels.append(element('text', {x: at.x, y: at.y, class: 'product-label', 'text-anchor': at.anchor},
                                  PRODUCT_LABELS[k]));
        });
        svg.append(lines);
        svg.append(labels);
    }

    function referencePoint(svg, f) {
        const x = f.x(REFERENCE);
        const y = f.y(REFERENCE);
        const group = element('g', {class: 'reference-point'});
        group.append(element('circle', {cx: x, cy: y, r: 6}));
        group.append(element('line', {x1: x - 9, x2: x + 9, y1: y, y2: y}));
        group.append(element('line', {x1: x, x2: x, y1: y - 9, y2: y + 9}));
        const label = element('text', {x: x + 12, y: y - 10}, texts.plotReference);
        group.append(label);
        svg.append(group);
        // A label longer than the room to its right goes to the left of the mark.
        if (x + 12 + label.getComputedTextLength() > f.width) {
            label.setAttribute('x', x - 12);
            label.setAttribute('text-anchor', 'end');
        }
    }

    // Drawn after the reference mark, so on top of it, with its %B/%S
    // below and to the right (the reference's label is above it).
    function patientPoint(svg, f, point) {
        const x = f.x(point.percentS);
        const y = f.y(point.percentB);
        const group = element('g', {class: 'patient-point', id: 'plotPoint'});
        group.append(element('title', {}, texts.plotPoint));
        group.append(element('circle', {cx: x, cy: y, r: 6}));
        const right = x < f.area.right - 110;
        group.append(element('text', {x: right ? x + 10 : x - 10, y: y + 20, 'text-anchor': right ? 'start' : 'end',
                                      id: 'plotPointLabel'}, point.label));
        svg.append(group);
    }

    // A text of two lines, centred on x.
    function twoLines(attributes, first, second, lineHeight) {
        const text = element('text', attributes);
        text.append(element('tspan', {x: attributes.x ?? 0, dy: 0}, first));
        text.append(element('tspan', {x: attributes.x ?? 0, dy: lineHeight}, second));
        return text;
    }

    // The lines of a text centred in `room` pixels, each shown whole: drawn
    // narrower, at the same size, where its language makes it longer.
    function fitLines(text, room) {
        for (const line of text.children) {
            if (line.getComputedTextLength() <= room) continue;
            line.setAttribute('textLength', room);
            line.setAttribute('lengthAdjust', 'spacingAndGlyphs');
        }
    }

    function labels(svg, f) {
        const {area} = f;
        svg.append(element('rect', {x: area.left, y: area.top, width: area.width, height: area.height,
                                    class: 'frame'}));
        const middle = area.left + area.width / 2;
        const across = 2 * Math.min(middle, f.width - middle) - 4;
        const axisS = twoLines({x: middle, y: area.bottom + 38, class: 'axis', 'text-anchor': 'middle'},
                               texts.plotAxisS, texts.plotAxisScale, 16);
        const cy = area.top + area.height / 2;
        const axisB = twoLines({x: 0, y: 0, class: 'axis', 'text-anchor': 'middle',
                                transform: `translate(16 ${cy}) rotate(-90)`},
                               texts.plotAxisB, texts.plotAxisScale, 16);
        const note = twoLines({x: middle, y: area.bottom + 78, class: 'note', 'text-anchor': 'middle'},
                              texts.plotLines, texts.plotLinesAt, 16);
        svg.append(axisS, axisB, note);
        fitLines(axisS, across);
        fitLines(axisB, 2 * Math.min(cy, f.height - cy) - 4);
        fitLines(note, across);
    }

    // The width the plot is shown at, in CSS pixels.
    function shownWidth(svg) {
        const width = svg.getBoundingClientRect().width;
        return width > 0 ? Math.round(width) : WIDTH;
    }

    // point: {percentB, percentS, label}, or null for the plane alone.
    function drawAtWidth(svg, point) {
        const shown = point && point.percentB > 0 && point.percentS > 0 ? point : null;
        const f = frame(decades(shown ? shown.percentS : NaN), decades(shown ? shown.percentB : NaN), shownWidth(svg));
        svg.setAttribute('viewBox', `0 0 ${f.width} ${f.height}`);
        svg.replaceChildren();
        const clip = element('clipPath', {id: 'plotArea'});
        clip.append(element('rect', {x: f.area.left, y: f.area.top, width: f.area.width, height: f.area.height}));
        svg.append(clip);
        grid(svg, f);
        productCurves(svg, f);
        referencePoint(svg, f);
        if (shown) patientPoint(svg, f, shown);
        labels(svg, f);
    }

    // Drawn again whenever the plot's width changes.
    const drawn = new WeakMap();
    const resized = new ResizeObserver((entries) => {
        for (const {target} of entries) {
            const last = drawn.get(target);
            if (last && last.width !== shownWidth(target)) draw(target, last.point);
        }
    });

    function draw(svg, point) {
        drawAtWidth(svg, point);
        if (!drawn.has(svg)) resized.observe(svg);
        drawn.set(svg, {point, width: shownWidth(svg)});
    }

    // The labels' texts in the page's language (texts.json): plotAxisS,
    // plotAxisB, plotAxisScale, plotLines, plotLinesAt, plotReference,
    // plotPoint; and what writes a number of the point in its numerals.
    let texts = {};
    let numerals = (text) => text;
    function setTexts(given, inNumerals) {
        texts = given;
        numerals = inNumerals;
    }

    return {draw, setTexts};
})();
