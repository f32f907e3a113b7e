#pragma once

#include <cstdint>
#include <string>

enum SampleFormat : int32_t {
    Float32Samples = 0,
    Int32Samples = 1,
    Int16Samples = 2,
    Int8Samples = 3,
};

// Samples packed into one 32-bit word of the data file; 0 for an unsupported format, after
// the failed check "Uknown data format" has been reported.
int32_t GetNPer(int32_t dataFormat);

// The same figure without the report, for a record whose format GetNPer has already judged (a
// conversion's second pass over the records its first pass took): the check counts records, not
// the times a record's format is looked at.
int32_t SamplesPerWord(int32_t dataFormat);

// The format's name as the command line and the lists show it: "float32", "int32", "int16",
// "int8"; "format N" for any other number.
std::string SampleFormatName(int32_t dataFormat);
