"""Cuts the last spike data block out of a PLX file, so that it holds one spike fewer than its
block's index has Snip records, as a PLX file that does not belong to its index would.

Usage: drop_last_spike.py FILE.plx (changed in place)
"""
import struct
import sys

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
spike_channels, event_channels, continuous_channels = struct.unpack_from("<3i", data, 140)
offset = 7504 + 1020 * spike_channels + 296 * event_channels + 296 * continuous_channels
last = None
while offset + 16 <= len(data):
    block_type, _, _, _, _, waveforms, words = struct.unpack_from("<hHIhhhh", data, offset)
    # Spike blocks carry their waveforms, continuous blocks their samples, event blocks nothing.
    size = 16 + (2 * waveforms * words if block_type == 1 else 2 * words if block_type == 5 else 0)
    if block_type == 1:
        last = (offset, size)
    offset += size
if last is None:
    sys.exit(f"{path} holds no spikes")
del data[last[0] : last[0] + last[1]]
open(path, "wb").write(data)
