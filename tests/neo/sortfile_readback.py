"""Sort files that brindle-cli writes beside a block, read back with neo's TDT reader
(neo.rawio.TdtRawIO with sortname, in its single-block form) and checked against the sorted PLX
file they came from: every spike's channel and unit, in order. Two sorts of two names, and one
sort written over by another (its backup kept), are each read back. Then the round trip of one
store of a two-store block: vorlend-cli exports it (its PLX file read by neo's Plexon reader),
its units are changed as a sorter does, brindle-cli writes them into a sort file, and neo reads
that store's spikes with them. Exits 77 (skipped) when neo or numpy is not installed, except on a
CI machine (CI set), where that fails the test instead.

usage: sortfile_readback.py MAKE_SORTED_BLOCK BRINDLE_CLI VORLEND_CLI
"""
import os
import struct
import subprocess
import sys
import tempfile

from readback import PlexonRawIO, TdtRawIO, check, failures

PLX_HEADER, SPIKE_CHANNEL, EVENT_CHANNEL, SLOW_CHANNEL = 7504, 1020, 296, 296
PLX_CHANNEL_COUNTS = 140
PLX_SPIKE_BLOCK = 1

def plx_spikes(path):
    """(channel, unit) of every spike data block of a PLX file, in file order."""
    with open(path, "rb") as plx:
        data = plx.read()
    # The channel counts follow the magic, the version, the comment and the tick rate.
    spikes, events, slow = struct.unpack_from("<iii", data, PLX_CHANNEL_COUNTS)
    position = PLX_HEADER + spikes * SPIKE_CHANNEL + events * EVENT_CHANNEL + slow * SLOW_CHANNEL
    found = []
    while position + 16 <= len(data):
        kind, _, _, channel, unit, waves, words = struct.unpack_from("<hHIhhhh", data, position)
        position += 16 + 2 * waves * words
        if kind == PLX_SPIKE_BLOCK:
            found.append((channel, unit))
    return found


def give_units(path):
    """Gives the n-th spike data block unit 1 + n % 3, as a sorter would; (channel, unit) of each."""
    with open(path, "rb") as plx:
        data = bytearray(plx.read())
    spikes, events, slow = struct.unpack_from("<iii", data, PLX_CHANNEL_COUNTS)
    position = PLX_HEADER + spikes * SPIKE_CHANNEL + events * EVENT_CHANNEL + slow * SLOW_CHANNEL
    given = []
    while position + 16 <= len(data):
        kind, _, _, channel, _, waves, words = struct.unpack_from("<hHIhhhh", data, position)
        if kind == PLX_SPIKE_BLOCK:
            unit = 1 + len(given) % 3
            struct.pack_into("<h", data, position + 10, unit)
            given.append((channel, unit))
        position += 16 + 2 * waves * words
    with open(path, "wb") as plx:
        plx.write(data)
    return given


def plexon_spike_count(path):
    """The spikes neo's Plexon reader finds in a PLX file."""
    reader = PlexonRawIO(filename=path)
    reader.parse_header()
    return sum(reader.spike_count(block_index=0, seg_index=0, spike_channel_index=index)
               for index in range(reader.spike_channels_count()))


def neo_spikes(tsq, sortname, store=None):
    """(channel, unit) of every spike neo reads with the sort (of one store when named), in time
    order."""
    reader = TdtRawIO(dirname=tsq, sortname=sortname)
    reader.parse_header()
    spikes = []
    for index, (name, channel, unit) in sorted(reader.internal_unit_ids.items()):
        if store is not None and (name.decode() if isinstance(name, bytes) else str(name)) != store:
            continue
        times = reader.get_spike_timestamps(block_index=0, seg_index=0, spike_channel_index=index,
                                            t_start=None, t_stop=None)
        spikes += [(float(time), int(channel), int(unit)) for time in times]
    spikes.sort()
    return [(channel, unit) for _, channel, unit in spikes]


def brindle(brindle_cli, *arguments):
    run = subprocess.run([brindle_cli] + list(arguments), capture_output=True, text=True)
    check(run.returncode == 0, "brindle-cli %s: %s" % (" ".join(arguments), run.stderr))


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def vorlend(vorlend_cli, *arguments):
    run = subprocess.run([vorlend_cli] + list(arguments), capture_output=True, text=True)
    check(run.returncode == 0, "vorlend-cli %s: %s" % (" ".join(arguments), run.stderr))


def one_store_round_trip(make_sorted_block, brindle_cli, vorlend_cli, work):
    """One store's spikes of a two-store block go back into its sort file, and neo reads them."""
    tank = os.path.join(work, "Rat2")
    subprocess.run([make_sorted_block, tank, "3"], check=True)
    block = os.path.join(tank, "Block-1")
    plx = os.path.join(tank, "Block-1.plx")
    vorlend(vorlend_cli, "--spike", "eNe2", "--lfp", "none", "--event", "none", "--overwrite",
            block)
    check(plexon_spike_count(plx) == 60, "neo's Plexon reader does not find the 60 spikes of eNe2")
    given = give_units(plx)
    brindle(brindle_cli, "--sort-file", "Two", plx)
    got = neo_spikes(os.path.join(block, "Rat2_Block-1.tsq"), "Two", "eNe2")
    check(got == given, "eNe2 with sort Two: neo reads %s, the sorter gave %s" %
          (got[:6], given[:6]))
    mixed = neo_spikes(os.path.join(block, "Rat2_Block-1.tsq"), "Two", "eNeu")
    check(mixed and all(unit == 1 + i % 3 for i, (_, unit) in enumerate(mixed)),
          "eNeu's spikes lost the index's own codes in sort Two: %s" % mixed[:6])


def main():
    make_sorted_block, brindle_cli, vorlend_cli = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        tank = os.path.join(work, "Rat1")
        plx = os.path.join(tank, "Block-1.plx")
        tsq = os.path.join(tank, "Block-1", "Rat1_Block-1.tsq")
        written = {}
        recorded = None
        for name, variant in (("PLX", 0), ("Other", 1), ("PLX", 2)):
            subprocess.run([make_sorted_block, tank, str(variant)], check=True)
            recorded = recorded or read_bytes(tsq)
            brindle(brindle_cli, "--sort-file", name, plx)
            written[name] = plx_spikes(plx)
            check(len(set(unit for _, unit in written[name])) > 2,
                  "%s: the sort holds too few units to tell anything" % name)
            check(read_bytes(tsq) == recorded, "the index was changed by sort %s" % name)
        for name, expected in written.items():
            got = neo_spikes(tsq, name)
            differences = [(i, g, e) for i, (g, e) in enumerate(zip(got, expected)) if g != e]
            check(got == expected, "sort %s: neo reads %d spikes of %d, first differences %s" %
                  (name, len(got), len(expected), differences[:5]))
        check(os.path.exists(os.path.join(tank, "Block-1", "sort", "PLX",
                                          "eNeu.SortResult.backup")),
              "the sort PLX written over kept no backup")
        one_store_round_trip(make_sorted_block, brindle_cli, vorlend_cli, work)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("every sort file read back with its PLX file's units")
    return 0


if __name__ == "__main__":
    sys.exit(main())
