// Validates FHIR R4 JSON resources with the independent `fhir` package: one
// resource a line on standard input, one JSON answer a line on standard
// output, {"valid": bool, "messages": [...]}; unexpected properties are errors.
"use strict";
const { Fhir } = require("fhir");
const readline = require("readline");

const fhir = new Fhir();
const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
lines.on("line", (line) => {
    let answer;
    try {
        const result = fhir.validate(JSON.parse(line), { errorOnUnexpected: true });
        answer = { valid: result.valid, messages: result.messages.filter((m) => m.severity !== "info") };
    } catch (error) {
        answer = { valid: false, messages: [{ severity: "error", message: String(error) }] };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
});
