#pragma once

#include <cstdint>
#include <vector>

#include "engine/progress/ProgressSink.h"

namespace testkit {

// Keeps every percentage an engine shows, in order.
class RecordedProgress : public ProgressSink {
public:
    std::vector<int32_t> Shown;

protected:
    void ShowFilePercent(int32_t percent) override { Shown.push_back(percent); }
};

} // namespace testkit
