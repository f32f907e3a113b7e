"""A converted demo block read back with neo's PLX reader (neo.rawio.PlexonRawIO) and checked
against the block's own index and data file: every spike, strobe and LFP sample with its time,
unit and value. Exits 77 (skipped) when neo or numpy is not installed, except on a CI machine
(the environment variable CI set), where a reader that cannot be loaded fails the test instead:
there a skip would pass unseen.

usage: plx_readback.py MAKE_DEMO_TANK VORLEND_CLI
"""
import glob
import os
import subprocess
import sys
import tempfile

from readback import np, PlexonRawIO, RECORD, code, counts, check, finish

SNIP, STREAM, MARK, STROBE_ON, STROBE_OFF = 0x8201, 0x8101, 0x8801, 0x101, 0x102


def ticks(times, start):
    return np.trunc((times - start) * 1e6 + 0.5).astype(np.int64)


def main():
    make_demo_tank, vorlend_cli = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        block = subprocess.run([make_demo_tank, "--out", os.path.join(work, "Demo"), "--size",
                                "3M", "--seed", "11", "--print-block"], check=True,
                               capture_output=True, text=True).stdout.strip()
        plx = subprocess.run([vorlend_cli, block], check=True, capture_output=True,
                             text=True).stdout.strip()
        records = np.fromfile(glob.glob(os.path.join(block, "*.tsq"))[0], dtype=RECORD)
        tev = np.fromfile(glob.glob(os.path.join(block, "*.tev"))[0], dtype=np.uint8)

        start = records[records["type"] == MARK]["time"][0]
        reader = PlexonRawIO(filename=plx)
        reader.parse_header()

        # Spikes: every eNeu snippet under its channel and unit, in index order.
        snips = records[(records["type"] == SNIP) & (records["code"] == code("eNeu"))]
        found = {}
        for index, channel in enumerate(reader.header["spike_channels"]):
            chan, unit = (int(part) for part in channel["id"][2:].split("#"))
            found[(chan, unit)] = index
        expected_units = sorted({(int(c), int(u)) for c, u in zip(snips["channel"],
                                                                   snips["sortcode"])})
        check(sorted(found) == expected_units, "spike units %s" % sorted(found))
        for (chan, unit), index in found.items():
            mine = snips[(snips["channel"] == chan) & (snips["sortcode"] == unit)]
            check(reader.spike_count(0, 0, index) == len(mine), "spike count of %d#%d" % (chan, unit))
            times = reader.get_spike_timestamps(0, 0, index, None, None)
            check(np.array_equal(times, ticks(mine["time"], start)), "spike times of %d#%d" % (chan, unit))
            waves = reader.get_spike_raw_waveforms(0, 0, index, None, None)[:, 0, :]
            for n, record in enumerate(mine):
                offset, samples = int(record["offset"]), int(record["size"]) - 10
                volts = tev[offset:offset + 4 * samples].view("<f4")
                if not np.array_equal(waves[n], counts(volts.astype(np.float64))):
                    check(False, "waveform %d of %d#%d" % (n, chan, unit))
                    break

        # Strobes: times and the strobe words as units.
        strobes = records[np.isin(records["type"], [STROBE_ON, STROBE_OFF]) &
                          (records["code"] == code("Strb"))]
        times, _, labels = reader.get_event_timestamps(0, 0, 0, None, None)
        check(np.array_equal(times, ticks(strobes["time"], start)), "strobe times")
        words = np.trunc(strobes["offset"].view("<f8")).astype(np.int64).astype(np.int16)
        check(list(labels) == [str(w) for w in words], "strobe words")

        # LFP: each channel's samples, int16 divided by the scale factor 1000000.
        streams = records[(records["type"] == STREAM) & (records["code"] == code("LFP1"))]
        channels = sorted(set(int(c) for c in streams["channel"]))
        check(len(reader.header["signal_channels"]) == len(channels), "LFP channel count")
        length = reader.get_signal_size(0, 0, 0)
        check(length == sum(4 * (int(r["size"]) - 10) // 2 for r in streams) // len(channels),
              "LFP samples per channel")
        # neo 0.11 returns zeros for the last data block of a chunk that ends exactly where a
        # block ends, so the chunk stops one sample short of the end.
        signals = reader.get_analogsignal_chunk(0, 0, 0, length - 1, 0, None)
        for column, chan in enumerate(channels):
            mine = streams[streams["channel"] == chan]
            raw = np.concatenate([tev[int(r["offset"]):int(r["offset"]) + 4 * (int(r["size"]) - 10)]
                                  .view("<i2") for r in mine])
            expected = counts(raw.astype(np.float64) / 1e6)
            check(np.array_equal(signals[:, column], expected[:-1]), "LFP samples of channel %d" % chan)

        print("%d spikes, %d strobes, %d LFP channels of %d samples read back" %
              (len(snips), len(strobes), len(channels), length))
    return finish()


if __name__ == "__main__":
    sys.exit(main())
