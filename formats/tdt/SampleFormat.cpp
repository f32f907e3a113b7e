#include "formats/tdt/SampleFormat.h"

#include "base/FailedCheck.h"

int32_t SamplesPerWord(int32_t dataFormat) {
    switch (dataFormat) {
    case Float32Samples:
    case Int32Samples:
        return 1;
    case Int16Samples:
        return 2;
    case Int8Samples:
        return 4;
    default:
        return 0;
    }
}

int32_t GetNPer(int32_t dataFormat) {
    const int32_t perWord = SamplesPerWord(dataFormat);
    if (perWord == 0) {
        REPORT_FAILED_CHECK("GetNPer", FailedCheckId::SampleFormatKnown);
    }
    return perWord;
}

std::string SampleFormatName(int32_t dataFormat) {
    switch (dataFormat) {
    case Float32Samples:
        return "float32";
    case Int32Samples:
        return "int32";
    case Int16Samples:
        return "int16";
    case Int8Samples:
        return "int8";
    case 4: // only in .sev files
        return "float64";
    case 5:
        return "int64";
    default:
        return "format " + std::to_string(dataFormat);
    }
}
