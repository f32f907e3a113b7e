#include <gtest/gtest.h>

#include "ui/common/TextWrap.h"

namespace {

struct WrapCase {
    const char* Name;
    const char* Text;
    int Width; // in characters: every character is one wide here
    const char* Wrapped;
};

class TextWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, BreaksLinesNoWiderThanTheWidth) {
    const auto oneEach = [](const wxString& line) { return static_cast<int>(line.length()); };
    EXPECT_EQ(WrapText(GetParam().Text, GetParam().Width, oneEach).ToStdString(),
              GetParam().Wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextWrap,
    testing::Values(WrapCase{"ShortTextStaysAsItIs", "Block-1 done.", 20, "Block-1 done."},
                    WrapCase{"ExactlyTheWidthFits", "abcd efgh", 9, "abcd efgh"},
                    WrapCase{"BreaksAtTheLastSpaceThatFits", "one two three four", 9,
                             "one two\nthree\nfour"},
                    WrapCase{"KeepsItsOwnBreaksAndTheSpaceAfterThem",
                             "x.plx already exists.\n Would you like to overwrite it?", 24,
                             "x.plx already exists.\n Would you like to\noverwrite it?"},
                    WrapCase{"KeepsEmptyLines", "a\n\nb", 5, "a\n\nb"},
                    WrapCase{"ALongPathBreaksAfterAFolderSeparator",
                             "in place of C:\\Data\\Tank\\Block-2.plx: full", 12,
                             "in place of\nC:\\Data\\\nTank\\\nBlock-2.plx:\nfull"},
                    WrapCase{"ALongPathOfPosixFolders", "/home/lab/tanks/B.plx", 10,
                             "/home/lab/\ntanks/\nB.plx"},
                    WrapCase{"AWordWithoutSeparatorsBreaksBetweenCharacters", "abcdefghij", 4,
                             "abcd\nefgh\nij"},
                    WrapCase{"ALeadingSeparatorAloneIsNoBreak", "/abcdefgh", 4, "/abc\ndefg\nh"},
                    WrapCase{"EmptyText", "", 10, ""}),
    [](const testing::TestParamInfo<WrapCase>& wrapCase) { return wrapCase.param.Name; });

} // namespace
