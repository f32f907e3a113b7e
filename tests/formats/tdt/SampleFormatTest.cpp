/*
 * Tests of GetNPer, which gives the samples per word for each format and reports unknown formats
 * through a captured check, and of SampleFormatName.
 */
#include <gtest/gtest.h>

#include "CheckCapture.h"
#include "formats/tdt/SampleFormat.h"

TEST(GetNPer, SamplesPerWordFollowTheFormat) {
    testkit::CheckCapture checks;
    EXPECT_EQ(GetNPer(0), 1);
    EXPECT_EQ(GetNPer(1), 1);
    EXPECT_EQ(GetNPer(2), 2);
    EXPECT_EQ(GetNPer(3), 4);
    EXPECT_TRUE(checks.Checks().empty());
}

TEST(GetNPer, UnsupportedFormatGivesNoSamplesAndReportsTheCheck) {
    testkit::CheckCapture checks;
    // Each of the three calls fails and records a check, so exactly three checks are captured, all
    // giving 0 samples.
    for (int32_t format : {4, -1, 0x7fffffff}) {
        EXPECT_EQ(GetNPer(format), 0) << format;
    }
    ASSERT_EQ(checks.Checks().size(), 3u);
    EXPECT_EQ(checks.Checks()[0].Condition, "Uknown data format");
    EXPECT_EQ(checks.Checks()[0].Function, "GetNPer");
}

TEST(SampleFormatName, KnownFormatsByNameOthersByNumber) {
    const struct {
        int32_t Format;
        const char* Name;
    } cases[] = {
        {Float32Samples, "float32"},
        {Int32Samples, "int32"},
        {Int16Samples, "int16"},
        {Int8Samples, "int8"},
        {4, "float64"},
        {5, "int64"},
        {6, "format 6"},
        {-1, "format -1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SampleFormatName(c.Format), c.Name) << c.Format;
    }
}
