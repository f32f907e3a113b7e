#include "converter/ConversionEngine.h"

#include "progress/ProgressSink.h"

// Placeholder until the engine lands; keeps the programs linkable.
ConversionResult ConvertBlock(const ConversionSettings&, ProgressSink&) {
    ConversionResult result;
    result.Failure = "conversion engine not built yet";
    return result;
}
