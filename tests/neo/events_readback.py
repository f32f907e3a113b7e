"""Event channels of several epoc stores, read back with neo's PLX reader (neo.rawio.PlexonRawIO)
and checked against the block's own index: each channel's name and number, every event's time,
and its label, the unit as neo reads it (0 to 65535). An epoc's offsets (the store TIG\\ beside
TIG/) are a channel of their own, "TIG off", each offset labelled with its onset's value, paired
as TDT's readers pair them. Exits 77 (skipped) when neo or numpy is not installed, except on a
CI machine (CI set), where that fails the test instead.

usage: events_readback.py MAKE_EPOC_BLOCK VORLEND_CLI
"""
import glob
import os
import subprocess
import sys
import tempfile

from readback import np, PlexonRawIO, RECORD, code, check, failures

MARK, STROBE_ON, STROBE_OFF = 0x8801, 0x101, 0x102

def ticks(times, start):
    return np.trunc((times - start) * 1e6 + 0.5).astype(np.int64)


def labels(values):
    """The strobe words as a PLX event unit, as neo reads it: truncated, low 16 bits, 0..65535."""
    return [str(int(np.trunc(v)) % 65536) for v in values]


def main():
    make_epoc_block, vorlend_cli = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        block = subprocess.run([make_epoc_block, os.path.join(work, "Tank")], check=True,
                               capture_output=True, text=True).stdout.strip()
        run = subprocess.run([vorlend_cli, "--event", "Cam1,TIG/,Tick,Word", block],
                             check=True, capture_output=True, text=True)
        plx = run.stdout.strip()
        records = np.fromfile(glob.glob(os.path.join(block, "*.tsq"))[0], dtype=RECORD)
        start = records[records["type"] == MARK]["time"][0]

        def store(name):
            return records[np.isin(records["type"], [STROBE_ON, STROBE_OFF]) &
                           (records["code"] == code(name))]

        onsets, offsets = store("TIG/"), store("TIG\\")
        # The k-th offset with the k-th onset: here every offset follows its onset.
        check(len(offsets) <= len(onsets) and offsets["time"][0] > onsets["time"][0],
              "the block's offsets are not as this check expects")
        onset_values = onsets["offset"].view("<f8")
        expected = {
            257: ("Strobed", store("Cam1")["time"], labels(store("Cam1")["offset"].view("<f8"))),
            1: ("TIG/", onsets["time"], labels(onset_values)),
            2: ("TIG off", offsets["time"], labels(onset_values[:len(offsets)])),
            3: ("Tick", store("Tick")["time"], labels(store("Tick")["offset"].view("<f8"))),
            4: ("Word", store("Word")["time"], labels(store("Word")["offset"].view("<f8"))),
        }
        check(expected[4][2] == ["40000", "4464", "4000"], "the Word values %s" % expected[4][2])

        reader = PlexonRawIO(filename=plx)
        reader.parse_header()
        channels = reader.header["event_channels"]
        check(sorted(int(c["id"]) for c in channels) == sorted(expected),
              "event channels %s" % [(c["name"], c["id"]) for c in channels])
        for index, channel in enumerate(channels):
            number = int(channel["id"])
            if number not in expected:
                continue
            name, times, words = expected[number]
            check(channel["name"] == name, "channel %d named %r" % (number, channel["name"]))
            check(reader.event_count(0, 0, index) == len(times), "event count of %s" % name)
            stamps, _, got = reader.get_event_timestamps(0, 0, index, None, None)
            check(np.array_equal(stamps, ticks(times, start)), "event times of %s" % name)
            check(list(got) == words, "labels of %s: %s, not %s" % (name, list(got), words))
        check("the largest, 70000, as 4464" in run.stderr, "no warning of 70000:\n" + run.stderr)

        print("%d event channels read back" % len(channels))
    if failures:
        print("\n".join(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
