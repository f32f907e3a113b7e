#include "EpocBlock.h"

#include <vector>

namespace testkit {

TankIndexRecord& AddOffset(TankBuilder& tank, const char* offsets, const char* onsets, double time,
                           double value) {
    TankIndexRecord& record = tank.AddStrobe(offsets, time, value, StrobeOff);
    const uint32_t name = StoreCode(onsets);
    record.Channel = static_cast<uint16_t>(name & 0xFFFF);
    record.SortCode = static_cast<uint16_t>(name >> 16);
    return record;
}

TankBuilder EpocBlock() {
    const double t0 = kEpocBlockStart;
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(t0, 1);
    tank.AddSnip("eNeu", 1, 0, t0 + 0.05, std::vector<float>(16, 0.0005f));
    tank.AddStream("LFP1", 1, t0 + 0.05, 0, std::vector<double>(8, 0.0001));
    tank.AddStream("LFP1", 2, t0 + 0.05, 0, std::vector<double>(8, -0.0001));
    for (int frame = 1; frame <= 5; ++frame) {
        tank.AddStrobe("Cam1", t0 + 0.1 * frame, frame);
    }
    tank.AddStrobe("Word", t0 + 0.55, 40000.0);
    tank.AddStrobe("TIG/", t0 + 0.6, 1.0);
    for (uint16_t channel = 3; channel <= 12; ++channel) {
        TankIndexRecord scalar{};
        scalar.Size = 11;
        scalar.Type = 0x201;
        scalar.Code = static_cast<int32_t>(StoreCode("Scl1"));
        scalar.Channel = channel;
        scalar.TimeStamp = t0 + 0.65;
        scalar.SetStrobeValue(0.25 * channel);
        scalar.DataFormat = 0;
        tank.AddRecord(scalar);
    }
    AddOffset(tank, "TIG\\", "TIG/", t0 + 0.7);
    tank.AddStrobe("Tick", t0 + 1.0, 1.0);
    tank.AddStrobe("Word", t0 + 1.2, 70000.0);
    tank.AddSnip("eNeu", 2, 1, t0 + 1.3, std::vector<float>(16, -0.0005f));
    tank.AddStrobe("TIG/", t0 + 1.5, 2.0);
    AddOffset(tank, "TIG\\", "TIG/", t0 + 1.9);
    tank.AddStrobe("Tick", t0 + 2.0, 2.0);
    tank.AddStrobe("Word", t0 + 2.2, 4000.5);
    tank.AddStrobe("TIG/", t0 + 2.5, 3.0);
    tank.AddMark(t0 + 3.0, 2);
    return tank;
}

} // namespace testkit
