"""Gives the spikes of a PLX file a unit, as a spike sorter would: the n-th spike unit n % 4.

Usage: give_units.py FILE.plx [COUNT] (changed in place; only the first COUNT spikes when given,
which keeps a file of millions of spikes quick)
"""
import mmap
import struct
import sys

path = sys.argv[1]
most = int(sys.argv[2]) if len(sys.argv) > 2 else None
with open(path, "r+b") as file, mmap.mmap(file.fileno(), 0) as data:
    # The channel header counts of the file header, then the headers themselves, then the blocks.
    spike_channels, event_channels, continuous_channels = struct.unpack_from("<3i", data, 140)
    offset = 7504 + 1020 * spike_channels + 296 * event_channels + 296 * continuous_channels
    spikes = 0
    while offset + 16 <= len(data) and (most is None or spikes < most):
        block_type, _, _, _, _, waveforms, words = struct.unpack_from("<hHIhhhh", data, offset)
        if block_type == 1:
            struct.pack_into("<h", data, offset + 10, spikes % 4)
            spikes += 1
        offset += 16 + 2 * waveforms * words
if spikes == 0:
    sys.exit(f"{path} holds no spikes to give units")
