#pragma once

#include "engine/conversion/BlockSummary.h"
#include "engine/conversion/ConversionSettings.h"
#include "formats/plx/PlxHeaders.h"

// Fills every field of the file header that the first pass did not count, from the conversion's
// settings and the block's summary.
void CompleteFileHeader(BlockSummary& summary, const ConversionSettings& settings);
