"""Blocks as labs record them today, written here, converted by vorlend-cli and read back with
neo's PLX reader (neo.rawio.PlexonRawIO):

1. stream records longer than 1024 bytes in every sample format (float32 with 2048 samples a
   record at 24414.0625 Hz, int16 with 4096, int32, int8): neo must read every sample, and each
   data block's own time must be its first sample's, as the block holds it;
2. a recording of an hour: at 1 MHz its ticks pass 2^31, vorlend-cli warns of it and neo reads the
   later spike times wrong; at --timestamp-rate 40000 neo reads every time right.

Exits 77 (skipped) when neo or numpy is not installed, except on a CI machine (CI set), where
that fails the test.

usage: long_records_readback.py VORLEND_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile

from readback import np, PlexonRawIO, RECORD, code, counts, check, failures

SNIP, STREAM, MARK, HEADER = 0x8201, 0x8101, 0x8801, 0x8000
START = 1700000000.25
CHANNELS, RECORDS = 2, 3
# store, sample format, numpy type, samples a record, rate
STORES = [("RAW1", 0, "<f4", 2048, 24414.0625),
          ("MON1", 2, "<i2", 4096, 6103.515625),
          ("INT1", 1, "<i4", 700, 3051.7578125),
          ("BYT1", 3, "i1", 3000, 1017.25)]


def ticks(seconds_after_start, per_second):
    return np.trunc(seconds_after_start * per_second + 0.5).astype(np.int64)


class Block:
    """A block's index records and data file, built in memory."""

    def __init__(self):
        self.records = [(10, HEADER, 0, 0, 0, 0.0, 0, 0, 0.0), (10, MARK, 1, 0, 0, START, 0, 0, 0.0)]
        self.data = bytearray()

    def add(self, kind, store, channel, time, samples, data_format, rate):
        offset = len(self.data)
        self.data += samples.tobytes()
        self.records.append((10 + len(self.data[offset:]) // 4, kind, code(store), channel, 0,
                             time, offset, data_format, rate))

    def write(self, tank, name, end):
        folder = os.path.join(tank, name)
        os.makedirs(folder)
        stem = os.path.join(folder, "Tank_" + name)
        records = self.records + [(10, MARK, 2, 0, 0, end, 0, 0, 0.0)]
        np.array(records, dtype=RECORD).tofile(stem + ".tsq")
        with open(stem + ".tev", "wb") as tev:
            tev.write(bytes(self.data))
        return folder


def convert(vorlend_cli, block, *options):
    run = subprocess.run([vorlend_cli, "--overwrite", *options, block], capture_output=True,
                         text=True)
    if run.returncode != 0:
        raise SystemExit("vorlend-cli failed: %s" % run.stderr)
    return run.stdout.strip(), run.stderr


def long_records(vorlend_cli, work):
    block = Block()
    random = np.random.default_rng(23)
    expected = {}  # store -> (counts per channel, block times per channel)
    for store, data_format, dtype, per_record, rate in STORES:
        rate32 = float(np.float32(rate))
        bytes_per_sample = np.dtype(dtype).itemsize
        per_block = 1024 // bytes_per_sample
        samples = {c: [] for c in range(1, CHANNELS + 1)}
        times = {c: [] for c in range(1, CHANNELS + 1)}
        for n in range(RECORDS):
            time = START + 0.5 + n * per_record / rate
            for c in range(1, CHANNELS + 1):
                if data_format == 0:
                    values = np.clip(random.normal(0, 0.001, per_record), -0.0035, 0.0035)
                    volts = values.astype("<f4").astype(np.float64)
                elif data_format == 3:
                    values = random.integers(-128, 128, per_record)
                    volts = values.astype(np.float64) / 1e6
                else:
                    values = random.integers(-3000, 3000, per_record)
                    volts = values.astype(np.float64) / 1e6
                block.add(STREAM, store, c, time, values.astype(dtype), data_format, rate)
                samples[c].append(counts(volts))
                firsts = np.arange(0, per_record, per_block)
                times[c].append(ticks((time - START) + firsts / rate32, 1e6))
        expected[store] = ({c: np.concatenate(v) for c, v in samples.items()},
                           {c: np.concatenate(v) for c, v in times.items()}, per_block)
    folder = block.write(os.path.join(work, "Streams"), "Block-1", START + 30)

    for store, _, _, per_record, rate in STORES:
        plx, warnings = convert(vorlend_cli, folder, "--spike", "none", "--event", "none",
                                "--lfp", store)
        check("warning" not in warnings, "%s: warnings %s" % (store, warnings))
        kept = os.path.join(work, store + ".plx")
        shutil.move(plx, kept)
        reader = PlexonRawIO(filename=kept)
        reader.parse_header()
        by_channel, block_times, per_block = expected[store]
        length = reader.get_signal_size(0, 0, 0)
        check(length == per_record * RECORDS, "%s: %d samples per channel" % (store, length))
        check(reader.header["signal_channels"]["sampling_rate"][0] == round(rate),
              "%s: the header's rate" % store)
        # neo 0.11 returns zeros for the last data block of a chunk that ends exactly where a
        # block ends, so the chunk stops one sample short of the end.
        signals = reader.get_analogsignal_chunk(0, 0, 0, length - 1, 0, None)
        for c in range(1, CHANNELS + 1):
            check(np.array_equal(signals[:, c - 1], by_channel[c][:-1]),
                  "%s: samples of channel %d" % (store, c))
            blocks = reader._data_blocks[5][c - 1]
            check(np.all(blocks["size"] <= 2 * per_block), "%s: a block too long" % store)
            check(np.array_equal(blocks["timestamp"], block_times[c]),
                  "%s: block times of channel %d: %s, not %s" %
                  (store, c, blocks["timestamp"][:4], block_times[c][:4]))
        print("%s: %d channels of %d samples in blocks of %d read back" %
              (store, CHANNELS, length, per_block))


def long_recording(vorlend_cli, work):
    block = Block()
    seconds = np.array([1.0, 600.25, 2100.5, 2147.5, 2200.125, 3000.0, 3599.75])
    wave = np.array([0.0001, -0.0002, 0.0003, -0.0001, 0.0, 0.0002, -0.0003, 0.0001], dtype="<f4")
    for s in seconds:
        block.add(SNIP, "eNeu", 1, START + s, wave, 0, 24414.0625)
    folder = block.write(os.path.join(work, "Long"), "Block-1", START + 3600)

    plx, warnings = convert(vorlend_cli, folder)
    check("pass 2^31 ticks" in warnings and "--timestamp-rate" in warnings,
          "no warning of the ticks at 1 MHz: %s" % warnings)
    kept = os.path.join(work, "Long-1MHz.plx")
    shutil.move(plx, kept)
    reader = PlexonRawIO(filename=kept)
    reader.parse_header()
    times = reader.get_spike_timestamps(0, 0, 0, None, None)
    # What this test shows neo's own fault by: its time stamps read the low word as signed.
    check(not np.array_equal(times, ticks(seconds, 1e6)),
          "neo read the 1 MHz times right: its reader changed, see docs/formats.md")

    plx, warnings = convert(vorlend_cli, folder, "--timestamp-rate", "40000")
    check("warning" not in warnings, "warnings at 40 kHz: %s" % warnings)
    kept = os.path.join(work, "Long-40kHz.plx")
    shutil.move(plx, kept)
    reader = PlexonRawIO(filename=kept)
    reader.parse_header()
    times = reader.get_spike_timestamps(0, 0, 0, None, None)
    check(np.array_equal(times, ticks(seconds, 40000.0)), "spike ticks at 40 kHz: %s" % times)
    rescaled = reader.rescale_spike_timestamp(times, "float64")
    check(np.allclose(rescaled, seconds, atol=12.5e-6), "spike times at 40 kHz: %s" % rescaled)
    waves = reader.get_spike_raw_waveforms(0, 0, 0, None, None)[:, 0, :]
    check(np.array_equal(waves, np.tile(counts(wave.astype(np.float64)), (len(seconds), 1))),
          "waveforms at 40 kHz")
    print("%d spikes over an hour read back at 40 kHz" % len(seconds))


def main():
    vorlend_cli = sys.argv[1]
    try:
        with tempfile.TemporaryDirectory() as work:
            long_records(vorlend_cli, work)
            long_recording(vorlend_cli, work)
    finally:
        for failure in failures:
            print("mismatch:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
