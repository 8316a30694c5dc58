#!/usr/bin/python3
"""`vemra serve` as a client sees it: the real server on loopback, called
with a real HTTP client, its answers checked against `vemra forward` and
`vemra reverse` and validated as FHIR R4 by the independent validator.

Usage: fhir_server_test.py VEMRA VALIDATOR_DIR [unittest arguments]
"""

import http.client
import json
import os
import re
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

VEMRA = ""
VALIDATOR_DIR = ""
UCUM = "http://unitsofmeasure.org"
LOINC = "http://loinc.org"
FHIR_JSON = "application/fhir+json"
READ_TIMEOUT = 10  # the server's, seconds
STOP_GRACE = 5
# The validator knows only the value sets of the specification: it notes that
# the service's own codes are in none of them, for a binding that is an example.
OWN_CODE_WARNING = re.compile(r'Code "[a-z-]+" \((urn:vemra:code-system|https://terminology.example.org/vemra)\) '
                              r'not found in value set')


class Validator:
    """The npm package `fhir`, one resource a line."""

    def __init__(self):
        script = os.path.join(VALIDATOR_DIR, "validate.js")
        if not os.path.isdir(os.path.join(VALIDATOR_DIR, "node_modules", "fhir")):
            raise RuntimeError(f"the FHIR validator is not installed in {VALIDATOR_DIR}: run make deps")
        self.process = subprocess.Popen(["node", script], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        cwd=VALIDATOR_DIR)
        self.lock = threading.Lock()

    def check(self, resource_):
        with self.lock:
            self.process.stdin.write(json.dumps(resource_) + "\n")
            self.process.stdin.flush()
            return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)


VALIDATOR = None


class Server:
    """`vemra serve` on a free loopback port, its log in a temporary file."""

    def __init__(self, *args, listen="127.0.0.1:0"):
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([VEMRA, "serve", "--listen", listen, *args], stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        line = self.process.stdout.readline()
        match = re.fullmatch(r"listening on http://(.+):(\d+)/\n", line)
        if not match:
            self.process.kill()
            raise RuntimeError(f"vemra serve said {line!r}; log: {self.log_text()}")
        self.host, self.port = match.group(1), int(match.group(2))

    def log_text(self):
        self.log.seek(0)
        return self.log.read()

    def connection(self, timeout=30):
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(STOP_GRACE + 5)
        self.process.stdout.close()
        return status


def call(server, method, path, body=None, headers=None, connection=None):
    """(status, headers, parsed body or None, raw body) of one request; every
    JSON answer validated as FHIR R4."""
    own = connection is None
    connection = connection or server.connection()
    data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
    all_headers = {"Content-Type": FHIR_JSON} if data is not None else {}
    all_headers.update(headers or {})
    connection.request(method, path, body=data, headers=all_headers)
    response = connection.getresponse()
    raw = response.read()
    if own:
        connection.close()
    parsed = json.loads(raw) if raw else None
    if parsed is not None:
        verdict = VALIDATOR.check(parsed)
        problems = [m for m in verdict["messages"] if not OWN_CODE_WARNING.fullmatch(m["message"])]
        assert verdict["valid"] and not problems, f"{method} {path}: not valid FHIR R4: {problems} {raw!r}"
    return response.status, response, parsed, raw


def quantity(value, code):
    return {"value": value, "system": UCUM, "code": code, "unit": code}


def observation(value, code, loinc=None, id_=None, when=None):
    resource_ = {"resourceType": "Observation", "status": "final",
                 "code": {"coding": [{"system": LOINC, "code": loinc}]} if loinc else {"text": "lab value"},
                 "valueQuantity": quantity(value, code)}
    if id_:
        resource_["id"] = id_
    if when:
        resource_["effectiveDateTime"] = when
    return resource_


def parameters(*entries):
    return {"resourceType": "Parameters", "parameter": list(entries)}


def as_quantity(name, value, code):
    return {"name": name, "valueQuantity": quantity(value, code)}


def as_observation(name, value, code, **kwargs):
    return {"name": name, "resource": observation(value, code, **kwargs)}


def vemra_forward(glucose, hormone_value, hormone):
    """%B, %S and IR as `vemra forward` prints them, and %S unrounded."""
    shown = subprocess.run([VEMRA, "forward", repr(glucose), repr(hormone_value), "--hormone", hormone],
                           capture_output=True, text=True, check=True).stdout
    lines = dict(line.split(None, 1) for line in shown.splitlines()[1:])
    exact = json.loads(subprocess.run([VEMRA, "--json", "forward", repr(glucose), repr(hormone_value), "--hormone",
                                       hormone], capture_output=True, text=True, check=True).stdout)
    return lines["%B"], lines["%S"], lines["IR"], exact["percentS"]


def vemra_reverse(percent_b, percent_s):
    shown = subprocess.run([VEMRA, "reverse", repr(percent_b), repr(percent_s)], capture_output=True, text=True,
                           check=True).stdout
    return [line.split()[-2] for line in shown.splitlines()[1:]]


def components(answer):
    result = answer["parameter"][0]["resource"]
    return {c["code"]["coding"][0]["code"]: c for c in result["component"]}, result


def outcome_issue(answer):
    assert answer["resourceType"] == "OperationOutcome", answer
    return answer["issue"][0]


# name, hormone, glucose mmol/l, hormone in its first unit, glucose mg/dl,
# hormone in its second unit, second unit's UCUM code, factor
REFERENCE_CASES = [
    ("insulin", "insulin", 5.0, 60.0, 90.0, 8.6, "u[IU]/mL", 6.945),
    ("insulin_milli_units", "insulin", 8.6, 95.0, 155.0, 13.7, "m[IU]/L", 6.945),
    ("specific_insulin", "specific-insulin", 5.0, 60.0, 90.0, 8.8, "u[IU]/mL", 6.85),
    ("c_peptide", "c-peptide", 4.9, 0.46, 88.0, 1.4, "ng/mL", 0.333),
]
LOINC_OF = {"glucose": "2345-7", "insulin": "20448-7", "c-peptide": "1986-9", "specific-insulin": None}
FIRST_UNIT = {"glucose": "mmol/L", "insulin": "pmol/L", "specific-insulin": "pmol/L", "c-peptide": "nmol/L"}


class ServiceTest(unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        status = cls.server.stop()
        if status != 0:
            raise AssertionError(f"vemra serve exited with {status}: {cls.server.log_text()}")

    def forward(self, *entries, expected=200):
        status, _, answer, raw = call(self.server, "POST", "/$vemra-forward", parameters(*entries))
        self.assertEqual(status, expected, raw)
        return answer, raw

    def check_result(self, answer, raw, expected):
        parts, result = components(answer)
        percent_b, percent_s, ir, exact_s = expected
        self.assertEqual(result["status"], "final")
        self.assertEqual(str(parts["percent-b"]["valueQuantity"]["value"]), percent_b)
        self.assertEqual(str(parts["percent-s"]["valueQuantity"]["value"]), percent_s)
        self.assertEqual(str(parts["ir"]["valueQuantity"]["value"]), ir)
        self.assertEqual(parts["percent-b"]["valueQuantity"]["code"], "%")
        self.assertEqual(parts["ir"]["valueQuantity"]["code"], "1")
        self.assertEqual(parts["ir"]["extension"][0]["valueDecimal"], 100 / exact_s)
        self.assertEqual([parts[c]["code"]["coding"][0]["display"] for c in ("percent-b", "percent-s", "ir")],
                         ["%B", "%S", "IR"])
        # Every component value is written with its one decimal, 100.0 too.
        self.assertEqual(len(re.findall(rb'"valueQuantity":\{"value":-?\d+\.\d,', raw)), 3, raw)

    def test_reference_cases_in_both_unit_systems_as_quantities_and_observations(self):
        for name, hormone, glucose, value, glucose_mg, value_second, code, factor in REFERENCE_CASES:
            systems = [("first_units", glucose, "mmol/L", value, FIRST_UNIT[hormone], glucose, value),
                       ("second_units", glucose_mg, "mg/dL", value_second, code, glucose_mg * 0.0555,
                        value_second * factor)]
            for system, g, g_code, h, h_code, g_first, h_first in systems:
                expected = vemra_forward(g_first, h_first, hormone)
                forms = {
                    "quantities": (as_quantity("glucose", g, g_code), as_quantity(hormone, h, h_code)),
                    "observations": (as_observation("glucose", g, g_code, loinc=LOINC_OF["glucose"], id_="g1",
                                                    when="2026-03-01T08:00:00Z"),
                                     as_observation(hormone, h, h_code, loinc=LOINC_OF[hormone], id_="h1",
                                                    when="2026-03-01T08:00:00Z")),
                }
                for form, entries in forms.items():
                    with self.subTest(case=name, units=system, form=form):
                        answer, raw = self.forward(*entries)
                        self.check_result(answer, raw, expected)
                        result = answer["parameter"][0]["resource"]
                        if form == "observations":
                            self.assertEqual(result["derivedFrom"], [{"reference": "Observation/g1"},
                                                                     {"reference": "Observation/h1"}])
                            self.assertEqual(result["effectiveDateTime"], "2026-03-01T08:00:00Z")
                        else:
                            self.assertNotIn("derivedFrom", result)
                            self.assertNotIn("effectiveDateTime", result)
                        if system == "second_units":
                            self.assertIn("factor 0.0555", result["note"][0]["text"])
                            self.assertIn(f"factor {factor}", result["note"][0]["text"])
                        else:
                            self.assertNotIn("note", result)

    def test_texts_follow_each_requests_accept_language(self):
        # name, Accept-Language (None: no header), Content-Language, the
        # out-of-range glucose's diagnostics, the result's display.
        cases = [
            ("no_header", None, "en", "glucose out of range 3-25 mmol/l",
             "Beta-cell function, insulin sensitivity and insulin resistance"),
            ("german", "de", "de", "Glukose außerhalb des Bereichs 3-25 mmol/l",
             "Betazellfunktion, Insulinsensitivität und Insulinresistenz"),
            ("french_region", "fr-CH", "fr", "glucose hors de l'intervalle 3-25 mmol/l",
             "Fonction des cellules bêta, sensibilité à l'insuline et résistance à l'insuline"),
            ("arabic_isolates_numbers_and_units", "ar", "ar",
             "الجلوكوز خارج النطاق \u20663\u2069-\u206625\u2069 \u2066mmol/l\u2069",
             "وظيفة خلايا بيتا والحساسية للأنسولين ومقاومة الأنسولين"),
            ("chinese", "zh-CN", "zh-CN", "葡萄糖超出范围 3-25 mmol/l", "胰岛β细胞功能、胰岛素敏感性和胰岛素抵抗"),
            ("heaviest_weight_first", "fr;q=0.5, de;q=0.9, *;q=0.1", "de",
             "Glukose außerhalb des Bereichs 3-25 mmol/l",
             "Betazellfunktion, Insulinsensitivität und Insulinresistenz"),
            ("weight_zero_is_refused", "de;q=0, es", "es", "glucosa fuera del intervalo 3-25 mmol/l",
             "Función de la célula beta, sensibilidad a la insulina y resistencia a la insulina"),
            ("none_of_ours_is_english", "ja, ko;q=0.5, zh-TW;q=0.2", "en", "glucose out of range 3-25 mmol/l",
             "Beta-cell function, insulin sensitivity and insulin resistance"),
        ]
        refused = parameters(as_quantity("glucose", 2.0, "mmol/L"), as_quantity("insulin", 60, "pmol/L"))
        accepted = parameters(as_quantity("glucose", 5.0, "mmol/L"), as_quantity("insulin", 60, "pmol/L"))
        connection = self.server.connection()
        try:
            for name, accept, language, diagnostics, display in cases:
                with self.subTest(name):
                    headers = {"Accept-Language": accept} if accept else {}
                    # One connection, each request in its own language.
                    status, response, answer, _ = call(self.server, "POST", "/$vemra-forward", refused, headers,
                                                       connection)
                    self.assertEqual(status, 422)
                    self.assertEqual(response.getheader("Content-Language"), language)
                    self.assertIn("Accept-Language", response.getheader("Vary"))
                    issue = outcome_issue(answer)
                    self.assertEqual((issue["code"], issue["diagnostics"]), ("value", diagnostics))
                    status, response, answer, _ = call(self.server, "POST", "/$vemra-forward", accepted, headers,
                                                       connection)
                    self.assertEqual(status, 200)
                    self.assertEqual(response.getheader("Content-Language"), language)
                    parts, result = components(answer)
                    self.assertEqual(result["code"]["coding"][0]["code"], "steady-state-model")
                    self.assertEqual(result["code"]["coding"][0]["display"], display)
                    self.assertEqual({c: parts[c]["code"]["coding"][0]["display"] for c in parts},
                                     {"percent-b": "%B", "percent-s": "%S", "ir": "IR"})
        finally:
            connection.close()
        # The engine's refusal and a structural one, each in its request's language.
        status, response, answer, _ = call(self.server, "POST", "/$vemra-reverse",
                                           parameters({"name": "percent-b", "valueDecimal": -1},
                                                      {"name": "percent-s", "valueDecimal": 100}),
                                           {"Accept-Language": "fr"})
        self.assertEqual((status, response.getheader("Content-Language")), (422, "fr"))
        self.assertEqual(outcome_issue(answer)["diagnostics"],
                         "pas de solution (code -6): une entrée est nulle, négative ou n'est pas un nombre")
        status, _, answer, _ = call(self.server, "POST", "/$vemra-forward", b"{", {"Accept-Language": "de"})
        self.assertEqual(status, 400)
        self.assertEqual(outcome_issue(answer)["diagnostics"], "der Body ist kein JSON")

    def test_c_peptide_in_picomoles_per_litre(self):
        # The rules' pmol/l: each value gives the digits of the same value in nmol/l, down to 100 / %S
        # unrounded, at both ends of the range too; read as nmol/l, each would be a thousand times off.
        cases = [(460, 0.46), (330, 0.33), (1234.5, 1.2345), (200, 0.2), (3500, 3.5)]
        for pmol, nmol in cases:
            expected = vemra_forward(4.9, nmol, "c-peptide")
            forms = {"quantity": as_quantity("c-peptide", pmol, "pmol/l"),
                     "observation": as_observation("c-peptide", pmol, "pmol/L", loinc=LOINC_OF["c-peptide"])}
            for form, entry in forms.items():
                with self.subTest(pmol=pmol, form=form):
                    answer, raw = self.forward(as_quantity("glucose", 4.9, "mmol/l"), entry)
                    self.check_result(answer, raw, expected)
                    self.assertIn("c-peptide: pmol/L to nmol/L with factor 0.001",
                                  answer["parameter"][0]["resource"]["note"][0]["text"])

    def test_operation_path_may_encode_its_dollar(self):
        body = parameters({"name": "percent-b", "valueDecimal": 100}, {"name": "percent-s", "valueDecimal": 100})
        self.assertEqual(call(self.server, "POST", "/%24vemra-reverse", body)[2],
                         call(self.server, "POST", "/$vemra-reverse", body)[2])

    def test_factor_parameter_overrides_the_rules_factor(self):
        answer, raw = self.forward(as_quantity("glucose", 5.0, "mmol/L"), as_quantity("insulin", 8.6, "u[IU]/mL"),
                                   {"name": "insulin-factor", "valueDecimal": 6.0})
        self.check_result(answer, raw, vemra_forward(5.0, 8.6 * 6.0, "insulin"))

    def test_time_is_copied_only_when_the_observations_agree_on_a_valid_one(self):
        cases = [
            ("agree_with_offset", "2026-03-01T08:00:00.5+01:00", "2026-03-01T08:00:00.5+01:00", True),
            ("agree_on_a_day", "2026-03-01", "2026-03-01", True),
            ("disagree", "2026-03-01", "2026-03-02", False),
            ("one_without", "2026-03-01", None, False),
            ("no_date_time", "yesterday", "yesterday", False),
            ("time_without_zone", "2026-03-01T08:00:00", "2026-03-01T08:00:00", False),
            ("month_13", "2026-13-01", "2026-13-01", False),
        ]
        for name, glucose_time, insulin_time, copied in cases:
            with self.subTest(name):
                answer, _ = self.forward(as_observation("glucose", 5.0, "mmol/L", when=glucose_time),
                                         as_observation("insulin", 60, "pmol/L", when=insulin_time))
                result = answer["parameter"][0]["resource"]
                self.assertEqual(result.get("effectiveDateTime"), glucose_time if copied else None)

    def test_reverse_against_vemra_reverse(self):
        for percent_b, percent_s in [(100, 100), (150.0, 50.0)]:
            for form in ("decimal", "quantity"):
                with self.subTest(percent_b=percent_b, percent_s=percent_s, form=form):
                    def entry(name, value):
                        return ({"name": name, "valueDecimal": value} if form == "decimal" else
                                {"name": name, "valueQuantity": quantity(value, "%")})
                    status, _, answer, _ = call(self.server, "POST", "/$vemra-reverse",
                                                parameters(entry("percent-b", percent_b), entry("percent-s", percent_s)))
                    self.assertEqual(status, 200)
                    got = {p["name"]: p["valueQuantity"] for p in answer["parameter"]}
                    self.assertEqual(list(got), ["glucose", "insulin", "specific-insulin", "c-peptide"])
                    self.assertEqual([str(got[n]["value"]) for n in got], vemra_reverse(percent_b, percent_s))
                    self.assertEqual([got[n]["code"] for n in got], ["mmol/L", "pmol/L", "pmol/L", "nmol/L"])

    def test_batch_bundle_answers_each_entry_in_order(self):
        def entry(operation, resource_):
            return {"request": {"method": "POST", "url": operation}, "resource": resource_}
        forward = parameters(as_quantity("glucose", 5.0, "mmol/L"), as_quantity("insulin", 60, "pmol/L"))
        bundle = {"resourceType": "Bundle", "type": "batch", "entry": [
            entry("$vemra-forward", forward),
            entry("$vemra-forward", parameters(as_quantity("glucose", 2.0, "mmol/L"), as_quantity("insulin", 60, "pmol/L"))),
            entry("/$vemra-reverse", parameters({"name": "percent-b", "valueDecimal": 100},
                                                {"name": "percent-s", "valueDecimal": 100})),
            entry("Patient", forward),
        ]}
        status, _, answer, raw = call(self.server, "POST", "/", bundle)
        self.assertEqual(status, 200, raw)
        self.assertEqual(answer["type"], "batch-response")
        self.assertEqual([e["response"]["status"] for e in answer["entry"]],
                         ["200 OK", "422 Unprocessable Entity", "200 OK", "404 Not Found"])
        single = self.forward(*forward["parameter"])[0]
        self.assertEqual(answer["entry"][0]["resource"], single)
        self.assertEqual(outcome_issue(answer["entry"][1]["resource"])["diagnostics"], "glucose out of range 3-25 mmol/l")

    def test_batch_entry_limit(self):
        entry = {"request": {"method": "POST", "url": "$vemra-reverse"}, "resource": parameters()}
        status, _, answer, _ = call(self.server, "POST", "/", {"resourceType": "Bundle", "type": "batch",
                                                                "entry": [entry] * 10001})
        self.assertEqual(status, 413)
        self.assertEqual(outcome_issue(answer)["code"], "too-long")

    def test_metadata_and_operation_definitions(self):
        status, _, statement, _ = call(self.server, "GET", "/metadata")
        self.assertEqual(status, 200)
        self.assertEqual((statement["fhirVersion"], statement["format"], statement["kind"]), ("4.0.1", ["json"], "instance"))
        self.assertEqual(statement["software"]["name"], "vemra")
        operations = statement["rest"][0]["operation"]
        self.assertEqual(statement["rest"][0]["mode"], "server")
        self.assertEqual([o["name"] for o in operations], ["vemra-forward", "vemra-reverse"])
        for operation in operations:
            status, _, definition, _ = call(self.server, "GET", "/OperationDefinition/" + operation["name"])
            self.assertEqual(status, 200)
            self.assertEqual(definition["url"], operation["definition"])
            for parameter in definition["parameter"]:
                self.assertTrue({"name", "use", "min", "max", "type", "documentation"} <= set(parameter), parameter)
        status, _, _, _ = call(self.server, "GET", "/metadata?_format=json")
        self.assertEqual(status, 200)

    def test_errors(self):
        g = as_quantity("glucose", 5.0, "mmol/L")
        i = as_quantity("insulin", 60, "pmol/L")
        forward = "/$vemra-forward"
        cases = [
            # name, method, path, body, headers, status, issue code, diagnostics, expression
            ("not_json", "POST", forward, b"{", None, 400, "structure", "the body is no JSON", None),
            ("not_parameters", "POST", forward, {"resourceType": "Patient"}, None, 400, "structure", None, None),
            ("missing_glucose", "POST", forward, parameters(i), None, 422, "required", "glucose missing", "glucose"),
            ("missing_hormone", "POST", forward, parameters(g), None, 422, "required", None, "insulin"),
            ("doubled_glucose", "POST", forward, parameters(g, g, i), None, 422, "structure", None, "glucose"),
            ("two_hormones", "POST", forward, parameters(g, i, as_quantity("c-peptide", 0.5, "nmol/L")), None, 422,
             "structure", None, "c-peptide"),
            ("unknown_parameter", "POST", forward, parameters(g, i, {"name": "weight", "valueDecimal": 80}), None, 422,
             "not-supported", None, "weight"),
            ("unknown_unit", "POST", forward, parameters(as_quantity("glucose", 5.0, "mmol/mL"), i), None, 422, "value",
             None, "glucose"),
            ("unit_of_another_system", "POST", forward,
             parameters({"name": "glucose", "valueQuantity": {"value": 5.0, "system": "urn:lab", "code": "mmol/L"}}, i),
             None, 422, "value", None, "glucose"),
            ("loinc_code_of_another_quantity", "POST", forward,
             parameters(as_observation("glucose", 5.0, "mmol/L", loinc="1986-9"), i), None, 422, "value", None, "glucose"),
            ("specific_insulin_with_glucose_code", "POST", forward,
             parameters(g, as_observation("specific-insulin", 60, "pmol/L", loinc="2345-7")), None, 422, "value", None,
             "specific-insulin"),
            ("censored_string", "POST", forward, parameters(g, {"name": "insulin", "valueString": "<20"}), None, 422,
             "value", "insulin not a number", "insulin"),
            ("censored_comparator", "POST", forward,
             parameters(g, {"name": "insulin", "valueQuantity": dict(quantity(20, "pmol/L"), comparator="<")}), None,
             422, "value", None, "insulin"),
            ("out_of_range", "POST", forward, parameters(g, as_quantity("insulin", 401, "pmol/L")), None, 422, "value",
             "insulin out of range 20-400 pmol/l", "insulin"),
            ("out_of_range_c_peptide_picomoles", "POST", forward,
             parameters(g, as_quantity("c-peptide", 3501, "pmol/L")), None, 422, "value",
             "C-peptide out of range 200-3500 pmol/l", "c-peptide"),
            ("out_of_range_second_unit", "POST", forward, parameters(as_quantity("glucose", 40, "mg/dL"), i), None, 422,
             "value", "glucose out of range 54.1-450.4 mg/dl", "glucose"),
            ("implausible_factor", "POST", forward,
             parameters(g, i, {"name": "insulin-factor", "valueDecimal": 1e7}), None, 422, "value", None,
             "insulin-factor"),
            ("model_refuses", "POST", "/$vemra-reverse",
             parameters({"name": "percent-b", "valueDecimal": -5}, {"name": "percent-s", "valueDecimal": 100}), None,
             422, "value", None, None),
            ("reverse_missing", "POST", "/$vemra-reverse", parameters({"name": "percent-b", "valueDecimal": 100}),
             None, 422, "required", "%S missing", "percent-s"),
            ("other_path", "GET", "/Patient/1", None, None, 404, None, None, None),
            ("get_of_an_operation", "GET", forward, None, None, 405, None, None, None),
            ("other_method", "PUT", forward, parameters(g, i), None, 405, None, None, None),
            ("delete", "DELETE", "/metadata", None, None, 405, None, None, None),
            ("xml_body", "POST", forward, b"<Parameters/>", {"Content-Type": "application/fhir+xml"}, 415, None, None,
             None),
            ("xml_format", "GET", "/metadata?_format=xml", None, None, 415, None, None, None),
            ("body_too_large", "POST", forward, b" " * (64 * 1024 + 1), None, 413, "too-long", None, None),
            ("headers_too_large", "GET", "/metadata", None, {"X-Filler": "x" * (16 * 1024)}, 431, "too-long", None,
             None),
        ]
        for name, method, path, body, headers, status, code, diagnostics, expression in cases:
            with self.subTest(name):
                got, response, answer, raw = call(self.server, method, path, body, headers)
                self.assertEqual(got, status, raw)
                issue = outcome_issue(answer)
                self.assertEqual(issue["severity"], "error")
                if code:
                    self.assertEqual(issue["code"], code)
                if diagnostics:
                    self.assertEqual(issue["diagnostics"], diagnostics)
                if expression:
                    self.assertEqual(issue["expression"], [f"Parameters.parameter.where(name = '{expression}')"])
        # In the pseudo-language every diagnostic of the service comes from the
        # catalogue, and nothing else in the answer changes (headers past the
        # limit are refused before their language is read).
        for name, method, path, body, headers, status, _, _, _ in cases:
            if name == "headers_too_large":
                continue
            with self.subTest(name, language="qps-ploc"):
                plain = outcome_issue(call(self.server, method, path, body, headers)[2])
                got, response, answer, raw = call(self.server, method, path, body,
                                                  dict(headers or {}, **{"Accept-Language": "qps-ploc"}))
                self.assertEqual(got, status, raw)
                self.assertEqual(response.getheader("Content-Language"), "qps-ploc")
                issue = outcome_issue(answer)
                self.assertIn("\u00b7", issue["diagnostics"])
                self.assertEqual({k: v for k, v in issue.items() if k != "diagnostics"},
                                 {k: v for k, v in plain.items() if k != "diagnostics"})

    def test_chunked_body_over_the_limit_gets_413(self):
        chunk = b" " * 4096
        with socket.create_connection((self.server.host, self.server.port), timeout=30) as client:
            client.sendall(b"POST /$vemra-forward HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           b"Transfer-Encoding: chunked\r\n\r\n")
            try:
                for _ in range(17):  # 68 KiB
                    client.sendall(b"1000\r\n" + chunk + b"\r\n")
            except OSError:
                pass  # the server may close before the last chunk
            answer = b""
            while chunk_read := client.recv(65536):
                answer += chunk_read
        self.assertTrue(answer.startswith(b"HTTP/1.1 413 "), answer[:100])

    def test_keep_alive_and_no_cross_origin_access_by_default(self):
        connection = self.server.connection()
        for _ in range(3):
            status, response, _, _ = call(self.server, "GET", "/metadata", headers={"Origin": "https://app.example"},
                                          connection=connection)
            self.assertEqual(status, 200)
            self.assertIsNone(response.getheader("Access-Control-Allow-Origin"))
        connection.close()
        status, _, _, _ = call(self.server, "OPTIONS", "/$vemra-forward",
                               headers={"Origin": "https://app.example", "Access-Control-Request-Method": "POST"})
        self.assertEqual(status, 405)


class ConnectionsTest(unittest.TestCase):
    """The connection limit, slow clients and the stop, each on a server of its own."""

    def test_allowed_origin_gets_preflights(self):
        server = Server("--allow-origin", "https://app.example")
        try:
            status, response, _, _ = call(server, "OPTIONS", "/$vemra-forward",
                                          headers={"Origin": "https://app.example",
                                                   "Access-Control-Request-Method": "POST"})
            self.assertEqual(status, 204)
            self.assertEqual(response.getheader("Access-Control-Allow-Origin"), "https://app.example")
            status, response, _, _ = call(server, "GET", "/metadata", headers={"Origin": "https://other.example"})
            self.assertIsNone(response.getheader("Access-Control-Allow-Origin"))
        finally:
            self.assertEqual(server.stop(), 0)

    def test_connection_beyond_the_limit_gets_503(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
        server = Server()
        connections = []
        try:
            for _ in range(1000):
                connection = server.connection()
                self.assertEqual(call(server, "GET", "/metadata", connection=connection)[0], 200)
                connections.append(connection)
            self.assertEqual(call(server, "GET", "/metadata")[0], 503)
            connections.pop().close()
            time.sleep(0.2)
            self.assertEqual(call(server, "GET", "/metadata")[0], 200)
        finally:
            for connection in connections:
                connection.close()
            self.assertEqual(server.stop(), 0)
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

    def test_200_clients_beside_a_slow_one(self):
        # One thread: the slow client must not hold it.
        server = Server("--threads", "1")
        slow = socket.create_connection((server.host, server.port))
        try:
            slow.sendall(b"POST /$vemra-forward HTTP/1.1\r\nHost: x\r\nContent-Type: application/fhir+json\r\n"
                         b"Content-Length: 500\r\n\r\n{\"resourceType\":")
            expected = vemra_forward(5.0, 60.0, "insulin")
            body = parameters(as_quantity("glucose", 5.0, "mmol/L"), as_quantity("insulin", 60, "pmol/L"))
            failures = []

            def client():
                try:
                    status, _, answer, raw = call(server, "POST", "/$vemra-forward", body)
                    parts, _ = components(answer)
                    if status != 200 or str(parts["percent-b"]["valueQuantity"]["value"]) != expected[0]:
                        failures.append(raw)
                except Exception as error:  # noqa: BLE001 - every failure is reported
                    failures.append(repr(error))

            clients = [threading.Thread(target=client) for _ in range(200)]
            for thread in clients:
                thread.start()
            for thread in clients:
                thread.join()
            self.assertEqual(failures, [])
            # The slow client is cut off at the read timeout, not served.
            slow.settimeout(READ_TIMEOUT + 5)
            started = time.monotonic()
            self.assertEqual(slow.recv(1024), b"")
            self.assertGreater(time.monotonic() - started, 1)
        finally:
            slow.close()
            self.assertEqual(server.stop(), 0)

    def test_sigterm_finishes_requests_in_flight(self):
        server = Server()
        body = json.dumps(parameters(as_quantity("glucose", 5.0, "mmol/L"), as_quantity("insulin", 60, "pmol/L"))).encode()
        idle = server.connection()
        self.assertEqual(call(server, "GET", "/metadata", connection=idle)[0], 200)
        in_flight = socket.create_connection((server.host, server.port))
        in_flight.sendall(b"POST /$vemra-forward HTTP/1.1\r\nHost: x\r\nContent-Type: application/fhir+json\r\n"
                          b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body[:10])
        time.sleep(0.3)
        server.process.send_signal(signal.SIGTERM)
        time.sleep(0.3)
        # No new connection is taken; the idle one is closed.
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((server.host, server.port), timeout=2)
        self.assertEqual(idle.sock.recv(1), b"")
        in_flight.sendall(body[10:])
        in_flight.settimeout(STOP_GRACE)
        answer = b""
        while chunk := in_flight.recv(65536):
            answer += chunk
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"), answer)
        self.assertIn(b"Connection: close", answer)
        in_flight.close()
        idle.close()
        self.assertEqual(server.process.wait(STOP_GRACE + 5), 0)
        server.stop()

    def test_sigterm_ends_a_request_that_never_finishes_after_the_grace(self):
        server = Server()
        stalled = socket.create_connection((server.host, server.port))
        stalled.sendall(b"POST /$vemra-forward HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{")
        time.sleep(0.3)
        server.process.send_signal(signal.SIGTERM)
        self.assertEqual(server.process.wait(STOP_GRACE + 5), 0)
        self.assertIn("requests still open after the grace period", server.log_text())
        stalled.close()
        server.stop()

    def test_logs_hold_no_values_and_no_header_values(self):
        server = Server()
        call(server, "POST", "/$vemra-forward",
             parameters(as_observation("glucose", 6.37, "mmol/L", id_="patient-obs-77"), as_quantity("insulin", 61.3, "pmol/L")),
             headers={"Authorization": "Bearer secret-token-value"})
        call(server, "GET", "/Patient/jane-doe")
        self.assertEqual(server.stop(), 0)
        log = server.log_text()
        for secret in ("6.37", "61.3", "patient-obs-77", "secret-token-value", "jane-doe"):
            self.assertNotIn(secret, log)
        self.assertRegex(log, r"request [0-9a-f]{8}-\d+ POST /\$vemra-forward 200 \d+\.\d+ ms\n")
        self.assertRegex(log, r"request [0-9a-f]{8}-\d+ GET \(other path\) 404 \d+\.\d+ ms\n")

    def test_listening_beyond_loopback_warns(self):
        server = Server(listen="0.0.0.0:0")
        self.assertEqual(server.stop(), 0)
        self.assertIn("not a loopback address", server.log_text())


class CommandLineTest(unittest.TestCase):
    def test_usage_errors_are_one_line_with_status_2(self):
        cases = [
            ("threads_zero", ["--threads", "0"]),
            ("threads_not_a_number", ["--threads", "many"]),
            ("listen_without_port", ["--listen", "127.0.0.1"]),
            ("listen_on_a_name", ["--listen", "localhost:0"]),
            ("port_too_large", ["--listen", "127.0.0.1:65536"]),
            ("option_without_value", ["--allow-origin"]),
            ("unknown_option", ["--tls"]),
        ]
        for name, args in cases:
            with self.subTest(name):
                result = subprocess.run([VEMRA, "serve", *args], capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertRegex(result.stderr, r"^vemra: [^\n]+\n$")

    def test_a_port_in_use_is_refused_with_status_1(self):
        server = Server()
        try:
            result = subprocess.run([VEMRA, "serve", "--listen", f"{server.host}:{server.port}"], capture_output=True,
                                    text=True, timeout=30)
            self.assertEqual(result.returncode, 1)
            self.assertIn(f"cannot listen on {server.host}:{server.port}", result.stderr)
        finally:
            self.assertEqual(server.stop(), 0)

    def test_code_system_is_a_setting(self):
        server = Server("--code-system", "https://terminology.example.org/vemra")
        try:
            status, _, answer, _ = call(server, "POST", "/$vemra-forward",
                                        parameters(as_quantity("glucose", 5.0, "mmol/L"),
                                                   as_quantity("insulin", 60, "pmol/L")))
            self.assertEqual(status, 200)
            parts, result = components(answer)
            self.assertEqual(result["code"]["coding"][0]["system"], "https://terminology.example.org/vemra")
            self.assertEqual(parts["ir"]["code"]["coding"][0]["system"], "https://terminology.example.org/vemra")
        finally:
            self.assertEqual(server.stop(), 0)


def main():
    global VEMRA, VALIDATOR_DIR, VALIDATOR
    VEMRA, VALIDATOR_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    VALIDATOR = Validator()
    try:
        unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
    finally:
        VALIDATOR.close()


if __name__ == "__main__":
    main()
