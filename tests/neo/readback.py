"""What the read-back tests share: numpy and neo's two readers, or the test's skip (exit 77) when
they cannot be imported, except on a CI machine (CI set), where a skip would pass unseen and the
test fails instead; the 40-byte index record; Vorlend's scaling to counts; the mismatches found.
"""
import os
import sys

try:
    import numpy as np
    from neo.rawio import PlexonRawIO, TdtRawIO
except ImportError as missing:
    if "CI" in os.environ:
        print("%s cannot be imported by %s (%s); on a CI machine (CI is set) the read-back must "
              "run: install python3-neo" % (missing.name or "neo", sys.executable, missing),
              file=sys.stderr)
        sys.exit(1)
    print("%s cannot be imported (%s): skipped" % (missing.name or "neo", missing))
    sys.exit(77)

__all__ = ["np", "PlexonRawIO", "TdtRawIO", "RECORD", "code", "counts", "check", "finish"]

RECORD = np.dtype([("size", "<i4"), ("type", "<i4"), ("code", "<u4"), ("channel", "<u2"),
                   ("sortcode", "<u2"), ("time", "<f8"), ("offset", "<u8"), ("format", "<i4"),
                   ("frequency", "<f4")])

failures = []


def code(text):
    """A store's four characters as the index's Code field holds them."""
    return int.from_bytes(text.encode("ascii"), "little")


def counts(volts, adc_bits=16, max_preamp=4):
    """Samples in volts as PLX counts (by default Vorlend's 16 bits over +-4 mV): limited, then
    halves away from zero."""
    x = np.clip(volts * 0.5 * 2.0 ** adc_bits * 1000.0 / max_preamp, -32768.0, 32767.0)
    whole = np.trunc(x)
    rest = x - whole
    return (whole + (rest >= 0.5) - (rest <= -0.5)).astype(np.int16)


def check(condition, what):
    if not condition:
        failures.append(what)


def finish():
    """Prints every mismatch; the test's exit status."""
    for failure in failures:
        print("mismatch:", failure)
    return 1 if failures else 0
