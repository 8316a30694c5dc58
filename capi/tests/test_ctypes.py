"""libvemra from Python through ctypes, as a researcher would call it."""
import ctypes
import sys
from concurrent.futures import ThreadPoolExecutor

lib = ctypes.CDLL(sys.argv[1])
PROJECT_VERSION = sys.argv[2]
lib.vemra_forward.argtypes = [ctypes.c_double, ctypes.c_double, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double)]
lib.vemra_forward.restype = ctypes.c_int
lib.vemra_reverse.argtypes = [ctypes.c_double, ctypes.c_double] + [ctypes.POINTER(ctypes.c_double)] * 4
lib.vemra_reverse.restype = ctypes.c_int
lib.vemra_version.restype = ctypes.c_char_p
INSULIN, SPECIFIC_INSULIN, C_PEPTIDE = -1, 0, 1


def forward(glucose, hormone, kind=INSULIN):
    b, s = ctypes.c_double(), ctypes.c_double()
    code = lib.vemra_forward(glucose, hormone, kind, ctypes.byref(b), ctypes.byref(s))
    return code, b.value, s.value


def reverse(percent_b, percent_s):
    out = [ctypes.c_double() for _ in range(4)]
    code = lib.vemra_reverse(percent_b, percent_s, *[ctypes.byref(v) for v in out])
    return (code,) + tuple(v.value for v in out)


failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, wanted {wanted!r}")


check("version", lib.vemra_version(), PROJECT_VERSION.encode())
check("forward 5.0 mmol/l, 60 pmol/l insulin", forward(5.0, 60.0), (0, 102.8, 89.2))
check("reverse 100/100", reverse(100.0, 100.0), (0, 4.9, 53.8, 46.9, 0.46))
check("forward 0 glucose", forward(0.0, 60.0), (-6, -999.0, -999.0))
check("forward 25.2 glucose", forward(25.2, 60.0)[0], -7)

# The factor spans, and the check that refuses a factor outside them.
for name in ("vemra_lowest_factor", "vemra_highest_factor"):
    getattr(lib, name).argtypes = [ctypes.c_int]
    getattr(lib, name).restype = ctypes.c_double
lib.vemra_check_input.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                  ctypes.POINTER(ctypes.c_double)]
lib.vemra_check_input.restype = ctypes.c_int
lib.vemra_input_message.argtypes = [ctypes.c_int, ctypes.c_int]
lib.vemra_input_message.restype = ctypes.c_char_p
QUANTITY_INSULIN, QUANTITY_C_PEPTIDE, FACTOR_OUT_OF_SPAN = 1, 3, -103
check("insulin factor span", (lib.vemra_lowest_factor(QUANTITY_INSULIN), lib.vemra_highest_factor(QUANTITY_INSULIN)),
      (2.315, 20.835))
value = ctypes.c_double()
check("reciprocal C-peptide factor",
      lib.vemra_check_input(QUANTITY_C_PEPTIDE, 1, 1.0, 3.003, ctypes.byref(value)), FACTOR_OUT_OF_SPAN)
check("its message", lib.vemra_input_message(QUANTITY_C_PEPTIDE, FACTOR_OUT_OF_SPAN),
      b"The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); "
      b"the usual value is 0.333")

# ctypes lets go of the interpreter lock during the call: these run at once.
pairs = [(3.0 + 0.5 * i, 20.0 + 9.0 * j) for i in range(30) for j in range(20)]
serial = [forward(g, h) for g, h in pairs]
with ThreadPoolExecutor(max_workers=4) as pool:
    parallel = list(pool.map(lambda p: forward(*p), pairs))
check("threads agree with one thread", parallel, serial)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("libvemra from Python: ok")
