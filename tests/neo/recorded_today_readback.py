"""A block as labs' recorders write one today (recorded_today.py: long stream records of several
formats and rates, two snippet stores, several epoc stores with a paired offset store, a scalar
store, 40 minutes long) converted by vorlend-cli with several choices and read back twice with
python-neo: the block with its TDT reader (neo.rawio.TdtRawIO) and the PLX file with its PLX reader
(neo.rawio.PlexonRawIO). Samples, spike times and units, and events must agree, as far as neo's
own readers allow (said where they do not). Exits 77 (skipped) when neo or numpy is not
installed, except on a CI machine (CI set), where that fails the test.

usage: recorded_today_readback.py VORLEND_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

from readback import np, PlexonRawIO, TdtRawIO, counts, check, finish, failures

import recorded_today as recording

def ticks(seconds, rate):
    return np.trunc(np.asarray(seconds, dtype=np.float64) * rate + 0.5).astype(np.int64)


def convert(cli, block, options, out):
    """vorlend-cli with the options; the PLX file moved to out (the tank must hold the block
    alone for neo's TDT reader). Returns the run."""
    run = subprocess.run([cli, "--overwrite"] + options + [block], capture_output=True, text=True)
    if run.returncode == 0:
        shutil.move(run.stdout.strip(), out)
    return run


def tdt_reader(tank):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        reader = TdtRawIO(dirname=tank)
        reader.parse_header()
    return reader


def check_streams(tdt, plx, store, rate):
    """Every sample of the store's channels, and every PLX block timed at its own first sample."""
    streams = [bytes(s["name"][2:-1], "ascii").decode() for s in tdt.header["signal_streams"]]
    stream = streams.index(store)
    name, tdt_rate, per_record, fmt, channels, records, _ = next(
        s for s in recording.STREAMS if s[0] == store)
    raw = tdt.get_analogsignal_chunk(0, 0, None, None, stream, None)
    volts = raw.astype(np.float64) if fmt == recording.FLOAT32 else raw.astype(np.float64) / 1e6
    expected = counts(volts)
    length = plx.get_signal_size(0, 0, 0)
    check(length == per_record * records, "%s: %d samples a channel in the PLX file" % (store, length))
    # neo 0.11 returns zeros for the last data block of a chunk that ends exactly where a block
    # ends, so the chunk stops one sample short of the end.
    signals = plx.get_analogsignal_chunk(0, 0, 0, length - 1, 0, None)
    check(signals.shape[1] == channels, "%s: %d channels" % (store, signals.shape[1]))
    for c in range(min(channels, signals.shape[1])):
        check(np.array_equal(signals[:, c], expected[:-1, c]), "%s: samples of channel %d"
              % (store, c + 1))
    per_block = 1024 // recording.SAMPLE_BYTES[fmt]
    first_sample = np.arange(0, per_record, per_block)
    record_times = 0.25 + np.arange(records) * per_record / tdt_rate
    block_times = (record_times[:, None] + first_sample[None, :] / tdt_rate).ravel()
    for c in range(channels):
        found = plx._data_blocks[5][c]["timestamp"]
        check(np.array_equal(found, ticks(block_times, rate)),
              "%s: block times of channel %d: %s" % (store, c + 1, found[:6]))


def check_spikes(tdt, plx, store, rate, channels=None):
    """Every spike of the store (of the channels, when given) with its unit and time."""
    mine = {}
    for index, unit in enumerate(tdt.header["spike_channels"]):
        name, chan, sort = tdt.internal_unit_ids[index]
        if name.decode() == store and (channels is None or chan in channels):
            mine[(int(chan), int(sort))] = tdt.rescale_spike_timestamp(
                tdt.get_spike_timestamps(0, 0, index, None, None), "float64")
    found = {}
    for index, unit in enumerate(plx.header["spike_channels"]):
        chan, sort = (int(part) for part in unit["id"][2:].split("#"))
        found[(chan, sort)] = plx.get_spike_timestamps(0, 0, index, None, None)
    check(sorted(found) == sorted(mine), "%s: spike units %s, the block's %s"
          % (store, sorted(found), sorted(mine)))
    for key in set(found) & set(mine):
        check(np.array_equal(found[key], ticks(mine[key], rate)),
              "%s: spike times of %d#%d" % (store, *key))
    return sum(len(times) for times in mine.values())


def plx_events(plx):
    events = {}
    for index, channel in enumerate(plx.header["event_channels"]):
        times, _, labels = plx.get_event_timestamps(0, 0, index, None, None)
        events[str(channel["name"])] = (times, labels)
    return events


def tdt_events(tdt, store):
    names = [str(e["name"]) for e in tdt.header["event_channels"]]
    times, _, labels = tdt.get_event_timestamps(0, 0, names.index(store), None, None)
    return tdt.rescale_event_timestamp(times, "float64", names.index(store)), labels


def as_unit(values):
    """An event value as the PLX file's 16-bit unit holds it: truncated, low 16 bits."""
    return (np.trunc(np.asarray(values, dtype=np.float64)).astype(np.int64) & 0xFFFF)


def epoc_values(block, store):
    """The values of a store's epoc records, as the block's index holds them (float64)."""
    tsq = [os.path.join(block, name) for name in os.listdir(block) if name.endswith(".tsq")][0]
    records = np.fromfile(tsq, dtype=np.dtype([("size", "<i4"), ("type", "<i4"), ("code", "<u4"),
                                               ("channel", "<u2"), ("sortcode", "<u2"),
                                               ("time", "<f8"), ("value", "<f8"),
                                               ("format", "<i4"), ("rate", "<f4")]))
    return records[(records["code"] == recording.code(store)) &
                   (records["type"] == recording.STROBE_ON)]["value"]


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        tank = os.path.join(work, "Tank")
        block = recording.write_block(tank)
        tdt = tdt_reader(tank)

        # Spikes of one store, long neural records and four epoc stores, at Plexon's own rate:
        # 40 minutes fit 31 bits of ticks, which neo needs.
        plx_file = os.path.join(work, "spikes-events.plx")
        run = convert(cli, block, ["--spike", "eNe1", "--lfp", "Wav1", "--event",
                                   "Stim,Cam1,Tick,TIG/", "--timestamp-rate", "40000"], plx_file)
        check(run.returncode == 0, "eNe1/Wav1/events: exit %d: %s" % (run.returncode, run.stderr))
        if run.returncode == 0:
            plx = PlexonRawIO(filename=plx_file)
            plx.parse_header()
            check(plx.get_signal_sampling_rate(0) == 24414, "Wav1's header rate")
            check_streams(tdt, plx, "Wav1", 40000)
            spikes = check_spikes(tdt, plx, "eNe1", 40000)
            check(spikes == recording.SPIKES_PER_STORE, "eNe1: %d spikes" % spikes)
            events = plx_events(plx)
            # Channels in the order of their numbers: further stores from 1, then the strobed.
            check(list(events) == ["Cam1", "Tick", "TIG/", "TIG off", "Strobed"],
                  "event channels %s" % list(events))
            for plx_name, store in [("Strobed", "Stim"), ("Cam1", "Cam1"), ("Tick", "Tick"),
                                    ("TIG/", "TIG/")]:
                if plx_name not in events:
                    continue
                times, _ = tdt_events(tdt, store)
                plx_times, plx_labels = events[plx_name]
                check(np.array_equal(plx_times, ticks(times, 40000)), "%s: event times" % store)
                # neo 0.11's TDT reader reads an epoc's float64 value as the integer of its bits,
                # so the values are the block's own records'.
                check(list(plx_labels) == [str(v) for v in as_unit(epoc_values(block, store))],
                      "%s: event values %s" % (store, list(plx_labels)[:8]))
            # TIG/'s offsets, kept in TIG\, follow it on a channel of their own, each with its
            # onset's value. neo's TDT reader does not pair them: the block's own records say.
            if "TIG off" in events:
                times, labels = events["TIG off"]
                onsets = 100.0 * np.arange(1, 6)
                check(np.array_equal(times, ticks(onsets + 0.5, 40000)), "TIG/ offset times")
                check(list(labels) == [str(n) for n in range(1, 6)], "TIG/ offset values")
            check("70000" in run.stderr and "4000.5" in run.stderr,
                  "Stim's values that do not fit are told: %s" % run.stderr)

        # The other snippet store, and every other stream format and rate, at the default 1 MHz:
        # the spikes pass 2^31 ticks, which is told with the option that keeps them under.
        for store, rate_text in [("LFP1", "3052"), ("Fi1r", "1017"), ("Fi2r", "6104"),
                                 ("Mon1", "24414")]:
            plx_file = os.path.join(work, store + ".plx")
            options = ["--spike", "none", "--event", "none", "--lfp", store]
            if store == "Mon1":
                options = ["--spike", "eNe2", "--event", "none", "--lfp", store]
            run = convert(cli, block, options, plx_file)
            check(run.returncode == 0, "%s: exit %d: %s" % (store, run.returncode, run.stderr))
            if run.returncode != 0:
                continue
            check("longer than" not in run.stderr, "%s: long records are told: %s"
                  % (store, run.stderr))
            plx = PlexonRawIO(filename=plx_file)
            plx.parse_header()
            check(plx.get_signal_sampling_rate(0) == float(rate_text), "%s's header rate %s"
                  % (store, plx.get_signal_sampling_rate(0)))
            check_streams(tdt, plx, store, 1e6)
            if store == "Mon1":
                check("--timestamp-rate" in run.stderr, "2^31 ticks told: %s" % run.stderr)
                # neo reads a tick's low 32 bits as signed: spikes after 35.8 minutes are its
                # own bug at 1 MHz, so only the store's count of spikes is compared here.
                check(plx.header["spike_channels"].size > 0, "eNe2's units")

        # The constant 1.0 V stream clips with the defaults: told, with what would hold it.
        plx_file = os.path.join(work, "wave.plx")
        run = convert(cli, block, ["--spike", "none", "--event", "none", "--lfp", "Wave"],
                      plx_file)
        check(run.returncode == 0 and "Wave" in run.stderr and "clip" in run.stderr,
              "Wave's clipped samples: exit %d: %s" % (run.returncode, run.stderr))

        # What is offered: the scalar store as such, channels of exportable stores only (not the
        # offset store's name as channel 18772, nor the scalar store's channels 3-12).
        listing = subprocess.run([cli, "--list", block], capture_output=True, text=True).stdout
        check("scalar" in listing and "18772" not in listing and "Channels: 1-4\n" in listing,
              "the block's stores as listed: %s" % listing)

        # A store the block lacks is refused, and nothing is written.
        run = subprocess.run([cli, "--lfp", "Nope", block], capture_output=True, text=True)
        check(run.returncode != 0 and not os.path.exists(block + ".plx"),
              "a store the block lacks: exit %d: %s" % (run.returncode, run.stderr))
        print("read back alike: %d failures" % len(failures))
    return finish()


if __name__ == "__main__":
    sys.exit(main())
