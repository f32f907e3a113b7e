"""Writes a tank block as labs' recorders write one today, for the tests that convert it and read
the result back. Python's standard library alone, so the Windows comparison can use it as well.

What the block holds, and why:
- record 0 is a header record (type 0) whose Size holds the index's length, then the start mark;
  the stop mark ends the index;
- stream records much longer than 1024 bytes of samples: a neural stream at 24414.0625 Hz with
  2048 float32 samples a record (Size 2058), a 3051.76 Hz stream with 256, photometry streams at
  1017.25 Hz with 128 and at 6103.5 Hz with 512, an int16 monitor stream with 4096 a record, and a
  constant 1.0 V stream that no default setting holds;
- two snippet stores on the same four channels, spikes spread over 40 minutes, so that 1 MHz ticks
  pass 2^31 (after 35.8 minutes);
- several epoc stores with float64 values in the offset field: a strobe word with values that do
  not fit 16 bits (40000, 70000, 4000.5), video frame ticks, a 1 s tick, and a trigger whose
  offsets Synapse keeps in a store of its own (TIG\\ beside TIG/, its records carrying "TIG/" in
  their Channel and SortCode fields: channel 18772 is "TI");
- a scalar store (type 0x201).

usage: recorded_today.py TANK_FOLDER   (writes TANK_FOLDER/Block-1 and prints its path)
"""
import os
import random
import struct
import sys

RECORD = struct.Struct("<iiIHHdQif")  # Size, Type, Code, Channel, SortCode, time, offset/value, format, rate
HEADER_TYPE, STROBE_ON, STROBE_OFF, SCALAR, STREAM, SNIP, MARK = 0, 0x101, 0x102, 0x201, 0x8101, 0x8201, 0x8801
FLOAT32, INT32, INT16, INT8 = 0, 1, 2, 3
SAMPLE_BYTES = {FLOAT32: 4, INT32: 4, INT16: 2, INT8: 1}
SAMPLE_PACK = {FLOAT32: "f", INT32: "i", INT16: "h", INT8: "b"}

START = 1765000000.125  # the start mark's time, seconds since 1970
LENGTH = 2400.0  # seconds: 40 minutes
CHANNELS = 4

# Stream stores: name, rate, samples a record, format, channels, records a channel, what a sample is.
STREAMS = [
    ("Wav1", 24414.0625, 2048, FLOAT32, 2, 3, "noise"),
    ("LFP1", 3051.7578125, 256, FLOAT32, 2, 4, "noise"),
    ("Fi1r", 1017.2526245117188, 128, FLOAT32, 1, 12, "noise"),
    ("Fi2r", 6103.515625, 512, FLOAT32, 1, 4, "noise"),
    ("Mon1", 24414.0625, 4096, INT16, 1, 2, "counts"),
    ("Wave", 24414.0625, 2048, FLOAT32, 1, 2, "one volt"),
]
SNIPPET_STORES = ["eNe1", "eNe2"]
SPIKES_PER_STORE = 120
WAVEFORM_LENGTH = 30
SNIPPET_RATE = 24414.0625
STIM_VALUES = [1, 2, 40000, 70000, 4000.5, 3, 65535, 7]


def code(name):
    return struct.unpack("<I", name.encode("latin-1").ljust(4, b"\0"))[0]


def halves(name):
    """A store's name as the Channel and SortCode of its offset store's records."""
    return struct.unpack("<HH", name.encode("latin-1"))


class Block:
    def __init__(self, seed=23):
        self.random = random.Random(seed)
        self.records = []
        self.tev = bytearray()

    def record(self, size, kind, store, channel, sort, time, offset, fmt=0, rate=0.0):
        self.records.append((size, kind, store, channel, sort, time, offset, fmt, rate))

    def samples(self, fmt, values):
        offset = len(self.tev)
        self.tev += struct.pack("<%d%s" % (len(values), SAMPLE_PACK[fmt]), *values)
        return offset

    def add_streams(self):
        for name, rate, per_record, fmt, channels, records, kind in STREAMS:
            size = 10 + per_record * SAMPLE_BYTES[fmt] // 4
            for n in range(records):
                time = START + 0.25 + n * per_record / rate
                for channel in range(1, channels + 1):
                    if kind == "one volt":
                        values = [1.0] * per_record
                    elif kind == "counts":
                        values = [self.random.randint(-3000, 3000) for _ in range(per_record)]
                    else:  # volts within +-3 mV, which the defaults hold
                        values = [self.random.uniform(-0.003, 0.003) for _ in range(per_record)]
                    offset = self.samples(fmt, values)
                    self.record(size, STREAM, code(name), channel, 0, time, offset, fmt, rate)

    def add_snippets(self):
        for name in SNIPPET_STORES:
            for _ in range(SPIKES_PER_STORE):
                time = START + self.random.uniform(0.01, LENGTH - 0.01)
                channel = self.random.randint(1, CHANNELS)
                values = [self.random.uniform(-0.002, 0.002) for _ in range(WAVEFORM_LENGTH)]
                offset = self.samples(FLOAT32, values)
                self.record(10 + WAVEFORM_LENGTH, SNIP, code(name), channel,
                            self.random.randint(0, 2), time, offset, FLOAT32, SNIPPET_RATE)

    def epoc(self, name, time, value, kind=STROBE_ON, channel=0, sort=0):
        offset = struct.unpack("<Q", struct.pack("<d", value))[0]
        self.record(10, kind, code(name), channel, sort, time, offset)

    def add_epocs(self):
        for n, value in enumerate(STIM_VALUES):
            self.epoc("Stim", START + 1.0 + 7.5 * n, value)
        for frame in range(60):  # video frames at 30 Hz for the first 2 s
            self.epoc("Cam1", START + 0.5 + frame / 30.0, frame + 1)
        for second in range(1, int(LENGTH)):
            self.epoc("Tick", START + second, second)
        channel, sort = halves("TIG/")
        for n in range(5):
            onset = START + 100.0 * (n + 1)
            self.epoc("TIG/", onset, n + 1)
            self.epoc("TIG\\", onset + 0.5, n + 1, STROBE_OFF, channel, sort)

    def add_scalars(self):
        for n in range(10):
            offset = struct.unpack("<Q", struct.pack("<d", float(n)))[0]
            self.record(10, SCALAR, code("Scal"), 3 + n, 0, START + n, offset, FLOAT32, 0.0)

    def write(self, folder, tank_name):
        self.add_streams()
        self.add_snippets()
        self.add_epocs()
        self.add_scalars()
        body = sorted(self.records, key=lambda r: r[5])  # recorders index in time order
        index = [None, (10, MARK, 1, 0, 0, START, 0, 0, 0.0)] + body
        index.append((10, MARK, 2, 0, 0, START + LENGTH, 0, 0, 0.0))
        index[0] = (len(index) * RECORD.size, HEADER_TYPE, 0, 0, 0, 0.0, 0, 0, 0.0)
        os.makedirs(folder)
        stem = os.path.join(folder, "%s_%s" % (tank_name, os.path.basename(folder)))
        with open(stem + ".tsq", "wb") as tsq:
            for fields in index:
                tsq.write(RECORD.pack(*fields))
        with open(stem + ".tev", "wb") as tev:
            tev.write(self.tev)
        open(stem + ".tdx", "wb").close()
        with open(stem + ".Tbk", "w") as tbk:
            tbk.write(tbk_text())
        return stem


def tbk_item(name, kind, channels, points, fmt, rate):
    fields = [("StoreName", name), ("HeadName", name + "Head"), ("Enabled", "1"),
              ("CircType", "0"), ("NumChan", str(channels)), ("StrobeMode", "0"),
              ("TankEvType", str(kind)), ("NumPoints", str(points)), ("DataFormat", str(fmt))]
    text = "".join("NAME=%s;TYPE=L;VALUE=%s;\n" % field for field in fields)
    return text + "NAME=SampleFreq;TYPE=D;VALUE=%.17g;\n" % rate


def tbk_text():
    items = [tbk_item(name, STREAM, channels, per_record, fmt, rate)
             for name, rate, per_record, fmt, channels, _, _ in STREAMS]
    items += [tbk_item(name, SNIP, CHANNELS, WAVEFORM_LENGTH, FLOAT32, SNIPPET_RATE)
              for name in SNIPPET_STORES]
    items += [tbk_item(name, STROBE_ON, 1, 1, 4, 0.0) for name in ("Stim", "Cam1", "Tick", "TIG/")]
    items.append(tbk_item("TIG\\", STROBE_OFF, 1, 1, 4, 0.0))
    items.append(tbk_item("Scal", SCALAR, 10, 1, 4, 0.0))
    # The items are separated, not introduced, by their mark (as neo's reader splits them).
    return "[STOREHDRITEM]\n".join(items) + "[USERNOTEDELIMITER]\n"


def write_block(tank):
    folder = os.path.join(tank, "Block-1")
    Block().write(folder, os.path.basename(os.path.normpath(tank)))
    return folder


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(write_block(sys.argv[1]))
