#include "tests/engine/conversion/ConversionFixture.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filename.h>

namespace enginetest {

using testkit::StoreCode;

StoreInfo SpikeStore(const char* code, float frequency) {
    return StoreInfo{Snip, StoreCode(code), 0, frequency};
}

StoreInfo EventStore(const char* code) {
    return StoreInfo{StrobeOn, StoreCode(code), 0, 0.f};
}

StoreInfo LfpStore(const char* code, float frequency) {
    return StoreInfo{Stream, StoreCode(code), 2, frequency};
}

ConversionTest::ConversionTest() {
    // Every channel the tests use from 1 to 8 is selected unless a test says otherwise.
    for (uint16_t channel = 1; channel <= 8; ++channel) {
        Settings.ChannelSelection[channel] = true;
    }
}

void ConversionTest::TearDown() {
    if (!m_failedChecksExpected) {
        EXPECT_EQ(Checks.Conditions(), std::vector<std::string>{})
            << "failed checks of a case that expects none";
    }
}

void ConversionTest::Prepare(const testkit::TankBuilder& tank, const wxString& blockName) {
    Settings.BlockPath = tank.WriteBlock(Tank.Path(), blockName);
    const wxString base =
        Settings.BlockPath + "/" + wxFileName(Tank.Path()).GetFullName() + "_" + blockName;
    Settings.TsqPath = base + ".tsq";
    Settings.TevPath = base + ".tev";
    Settings.PlxPath = Settings.BlockPath + ".plx";
}

ConversionResult ConversionTest::Convert(const testkit::TankBuilder& tank,
                                         const wxString& blockName) {
    Prepare(tank, blockName);
    return ConvertPrepared();
}

ConversionResult ConversionTest::ConvertPrepared() {
    return ConvertBlock(Settings, Progress);
}

std::vector<std::string> ConversionTest::TankFiles() const {
    std::vector<std::string> names;
    wxDir dir(Tank.Path());
    wxString name;
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); found;
         found = dir.GetNext(&name)) {
        names.push_back(name.ToStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace enginetest
