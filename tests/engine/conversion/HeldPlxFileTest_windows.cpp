// A PLX file another program holds open (a sorter reading it) cannot be replaced: the new one is
// given up, the old one is kept, and the user is told what to do.
#include <gtest/gtest.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "engine/conversion/PlxOutputFile.h"

TEST(HeldPlxFile, ThePlxFileAnotherProgramHoldsIsKeptAndNamedWithWhatToDo) {
    testkit::TempFolder tank;
    const wxString plx = tank / "Block-2.plx";
    const std::vector<unsigned char> old{1, 2, 3};
    testkit::WriteFileBytes(plx, old);
    PlxOutputFile output(plx, SystemFileSystem());
    wxString failure;
    ASSERT_TRUE(output.Create(failure)) << failure;
    const unsigned char data[] = {4, 5, 6, 7};
    ASSERT_TRUE(output.Output().Write(data, sizeof data));
    {
        testkit::FileHeldOpen sorter(plx);
        ASSERT_TRUE(sorter.IsHeld());
        EXPECT_FALSE(output.Commit(failure));
    }
    EXPECT_EQ(failure,
              plx + " is open in another program or may not be changed; close it and try again");
    EXPECT_EQ(testkit::ReadFileBytes(plx), old);
}
