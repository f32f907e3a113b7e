#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CheckCapture.h"
#include "PlxFile.h"
#include "RecordedProgress.h"
#include "TankBuilder.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/ConversionSettings.h"

namespace enginetest {

using RecordedProgress = testkit::RecordedProgress;

StoreInfo SpikeStore(const char* code = "eNeu", float frequency = 24414.0625f);
StoreInfo EventStore(const char* code = "Strb");
StoreInfo LfpStore(const char* code = "LFP1", float frequency = 1017.25f);

// Converts blocks built in code: each test states its records, the settings it needs and then
// looks at the PLX file, the failed checks and the progress. A failed check fails the test
// unless the test says it expects failed checks, and then it states which.
class ConversionTest : public ::testing::Test {
protected:
    ConversionTest();
    void TearDown() override;

    // The test looks at the failed checks itself: they are part of its case.
    void ExpectFailedChecks() { m_failedChecksExpected = true; }

    // Writes the block into the tank folder and points the settings' paths at it.
    void Prepare(const testkit::TankBuilder& tank, const wxString& blockName = "Block-1");
    // Prepare, then convert.
    ConversionResult Convert(const testkit::TankBuilder& tank,
                             const wxString& blockName = "Block-1");
    // Converts what the settings name.
    ConversionResult ConvertPrepared();

    testkit::PlxFile Plx() const { return testkit::PlxFile::Load(Settings.PlxPath); }
    std::vector<unsigned char> PlxBytes() const { return testkit::ReadFileBytes(Settings.PlxPath); }
    // Names of the files in the tank folder, sorted.
    std::vector<std::string> TankFiles() const;

    testkit::TempFolder Tank;
    ConversionSettings Settings;
    RecordedProgress Progress;
    testkit::CheckCapture Checks;

private:
    bool m_failedChecksExpected = false;
};

} // namespace enginetest
