"""A block whose stream lies in .sev files, written here as TDT's recorders write one (index
records of the stream pointing into each channel's .sev file), converted by vorlend-cli and read
back twice: the block with neo's TDT reader (neo.rawio.TdtRawIO) and the PLX file with its PLX
reader (neo.rawio.PlexonRawIO). Both must give the same samples and times. Then a block without
index records of the stream whose first channel's header gives a rate no recorder writes and
whose last channel's header names another channel: the PLX reader finds the two good channels,
timed by the .Tbk's rate. Exits 77 (skipped) when neo or numpy is not installed, except on a CI
machine (CI set), where that fails the test.

neo 0.11 finds a block's .sev files only when given the tank folder, and then looks for them in
the last entry of that folder: the tank holds the block alone while neo reads it.

usage: sev_readback.py VORLEND_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile

from readback import np, PlexonRawIO, TdtRawIO, RECORD, code, counts, check, finish

STREAM, MARK, HEADER = 0x8101, 0x8801, 0x8000
STORE, CHANNELS, PER_RECORD, RECORDS = "RAW1", 3, 256, 9
RATE_CODE, DECIMATION = 2, 24  # 24414.0625 / 24 Hz
RATE = 2.0 ** (RATE_CODE - 12) * 25e6 / DECIMATION
START = 1700000000.25


def sev_bytes(channel, samples, rate_code=RATE_CODE):
    header = np.zeros(40, dtype=np.uint8)
    header[0:8] = np.frombuffer(np.uint64(40 + samples.nbytes).tobytes(), dtype=np.uint8)
    header[8:11] = np.frombuffer(b"SEV", dtype=np.uint8)
    header[11] = 3
    header[12:16] = np.frombuffer(STORE.encode(), dtype=np.uint8)
    header[16:18] = np.frombuffer(np.uint16(channel).tobytes(), dtype=np.uint8)
    header[18:20] = np.frombuffer(np.uint16(CHANNELS).tobytes(), dtype=np.uint8)
    header[20:22] = np.frombuffer(np.uint16(2).tobytes(), dtype=np.uint8)
    header[24] = 2  # int16
    header[25] = DECIMATION
    header[26:28] = np.frombuffer(np.uint16(rate_code).tobytes(), dtype=np.uint8)
    return header.tobytes() + samples.astype("<i2").tobytes()


def tbk_text():
    fields = [("StoreName", STORE), ("HeadName", STORE + "Head"), ("Enabled", "1"),
              ("CircType", "0"), ("NumChan", str(CHANNELS)), ("StrobeMode", "0"),
              ("TankEvType", str(STREAM)), ("NumPoints", str(PER_RECORD)), ("DataFormat", "2")]
    text = "".join("NAME=%s;TYPE=L;VALUE=%s;\n" % field for field in fields)
    return text + "NAME=SampleFreq;TYPE=D;VALUE=%.10g;\n[USERNOTEDELIMITER]\n" % RATE


def write_block(tank):
    block = os.path.join(tank, "Block-1")
    os.makedirs(block)
    stem = os.path.join(block, "Tank_Block-1")
    random = np.random.default_rng(7)
    samples = {c: random.integers(-6000, 6000, PER_RECORD * RECORDS) for c in
               range(1, CHANNELS + 1)}
    records = [(10, HEADER, 0, 0, 0, 0.0, 0, 0, 0.0), (10, MARK, 1, 0, 0, START, 0, 0, 0.0)]
    for n in range(RECORDS):
        for c in range(1, CHANNELS + 1):
            records.append((10 + PER_RECORD // 2, STREAM, code(STORE), c, 0,
                            START + 0.5 + n * PER_RECORD / RATE, 40 + n * PER_RECORD * 2, 2,
                            RATE))
    records.append((10, MARK, 2, 0, 0, START + 60, 0, 0, 0.0))
    np.array(records, dtype=RECORD).tofile(stem + ".tsq")
    # The .tev holds other samples where the records point: a reader of the .tev would differ.
    np.full(PER_RECORD * RECORDS * 4, 3000, dtype="<i2").tofile(stem + ".tev")
    open(stem + ".tdx", "wb").close()
    with open(stem + ".Tbk", "w") as tbk:
        tbk.write(tbk_text())
    for c, values in samples.items():
        with open("%s_%s_ch%d.sev" % (stem, STORE, c), "wb") as sev:
            sev.write(sev_bytes(c, values))
    return block, samples


def write_damaged_block(tank):
    """Channels 1 to 4 of the stream in .sev files and no index records of it: channel 1's rate
    code has bit 8 set (1.2e80 Hz), channel 4's file holds channel 42040 by its header."""
    block = os.path.join(tank, "Block-2")
    os.makedirs(block)
    stem = os.path.join(block, "Tank_Block-2")
    records = [(10, HEADER, 0, 0, 0, 0.0, 0, 0, 0.0), (10, MARK, 1, 0, 0, START, 0, 0, 0.0),
               (10, MARK, 2, 0, 0, START + 60, 0, 0, 0.0)]
    np.array(records, dtype=RECORD).tofile(stem + ".tsq")
    open(stem + ".tev", "wb").close()
    with open(stem + ".Tbk", "w") as tbk:
        tbk.write(tbk_text())
    random = np.random.default_rng(11)
    samples = {c: random.integers(-6000, 6000, 700) for c in range(1, 5)}
    headers = {1: (1, RATE_CODE + 256), 2: (2, RATE_CODE), 3: (3, RATE_CODE), 4: (42040, RATE_CODE)}
    for c, (header_channel, rate_code) in headers.items():
        with open("%s_%s_ch%d.sev" % (stem, STORE, c), "wb") as sev:
            sev.write(sev_bytes(header_channel, samples[c], rate_code))
    return block, samples


def main():
    vorlend_cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        tank = os.path.join(work, "Tank")
        block, samples = write_block(tank)
        plx = subprocess.run([vorlend_cli, "--lfp", STORE, block], check=True,
                             capture_output=True, text=True).stdout.strip()
        kept = os.path.join(work, "Block-1.plx")
        shutil.move(plx, kept)  # the tank holds the block alone, as neo 0.11 needs

        tdt = TdtRawIO(dirname=tank)
        tdt.parse_header()
        raw = tdt.get_analogsignal_chunk(0, 0, None, None, 0, None)
        check(raw.shape == (PER_RECORD * RECORDS, CHANNELS), "neo's TDT reader read %s samples"
              % (raw.shape,))
        for c in range(1, CHANNELS + 1):
            check(np.array_equal(raw[:, c - 1], samples[c]), "neo's TDT reader: .sev samples "
                  "of channel %d" % c)
        expected = counts(raw.astype(np.float64) / 1e6)
        tdt_start = tdt.get_signal_t_start(0, 0, 0)

        reader = PlexonRawIO(filename=kept)
        reader.parse_header()
        check(len(reader.header["signal_channels"]) == CHANNELS, "PLX continuous channels")
        length = reader.get_signal_size(0, 0, 0)
        check(length == PER_RECORD * RECORDS, "PLX samples per channel: %d" % length)
        # neo 0.11 returns zeros for the last data block of a chunk that ends exactly where a
        # block ends, so the chunk stops one sample short of the end.
        signals = reader.get_analogsignal_chunk(0, 0, 0, length - 1, 0, None)
        for c in range(CHANNELS):
            check(np.array_equal(signals[:, c], expected[:-1, c]), "PLX samples of channel %d"
                  % (c + 1))
        # neo's PLX reader starts every signal at 0: the blocks' own times are compared, each
        # with its index record's time after the start mark.
        per_block = PER_RECORD / RATE
        for c in range(CHANNELS):
            ticks = reader._data_blocks[5][c]["timestamp"]
            times = tdt_start + per_block * np.arange(RECORDS)
            check(np.array_equal(ticks, np.trunc(times * 1e6 + 0.5).astype(np.int64)),
                  "block times of channel %d: %s" % (c + 1, ticks))
        print("%d channels of %d samples read back alike" % (CHANNELS, length))

        # The tank folder itself, given with --all-blocks, converts its block to the same file.
        from_tank = subprocess.run([vorlend_cli, "--all-blocks", "--lfp", STORE, tank],
                                   check=True, capture_output=True, text=True).stdout.strip()
        check(from_tank == plx, "the tank's batch wrote %s, not %s" % (from_tank, plx))
        with open(from_tank, "rb") as again, open(kept, "rb") as first:
            check(again.read() == first.read(), "the tank's batch wrote another file")
        again = PlexonRawIO(filename=from_tank)
        again.parse_header()
        check(again.get_signal_size(0, 0, 0) == length, "PLX samples per channel from the tank")

        damaged, damaged_samples = write_damaged_block(tank)
        converted = subprocess.run([vorlend_cli, "--lfp", STORE, damaged], check=True,
                                   capture_output=True, text=True)
        check("_ch1.sev is left out: its header gives a rate no recorder writes"
              in converted.stderr, "vorlend-cli's report: %s" % converted.stderr)
        check("_ch4.sev is left out: its header names channel 42040, its name channel 4"
              in converted.stderr, "vorlend-cli's report: %s" % converted.stderr)
        reader = PlexonRawIO(filename=converted.stdout.strip())
        reader.parse_header()
        names = [str(name) for name in reader.header["signal_channels"]["name"]]
        check(len(names) == 2, "PLX continuous channels of the damaged block: %s" % names)
        length = reader.get_signal_size(0, 0, 0)
        check(length == 700, "PLX samples per channel of the damaged block: %d" % length)
        signals = reader.get_analogsignal_chunk(0, 0, 0, length - 1, 0, None)
        for column, c in enumerate((2, 3)):
            check(np.array_equal(signals[:, column], counts(damaged_samples[c] / 1e6)[:-1]),
                  "PLX samples of the damaged block's channel %d" % c)
            ticks = reader._data_blocks[5][c - 1]["timestamp"]  # by the PLX channel, from 0
            times = np.arange(len(ticks)) * 256 / RATE
            check(np.array_equal(ticks, np.trunc(times * 1e6 + 0.5).astype(np.int64)),
                  "block times of the damaged block's channel %d: %s" % (c, ticks))
        print("the damaged block's good channels read back alike")
    return finish()


if __name__ == "__main__":
    sys.exit(main())
