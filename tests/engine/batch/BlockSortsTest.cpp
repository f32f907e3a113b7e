// The sorts a block offers for a store.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "SortFiles.h"
#include "TankBuilder.h"
#include "engine/batch/BlockSorts.h"
#include "platform/FileSystem.h"

namespace {
std::vector<std::string> Texts(const std::vector<wxString>& names) {
    std::vector<std::string> texts;
    for (const wxString& name : names) {
        texts.push_back(name.ToStdString());
    }
    return texts;
}
} // namespace

TEST(BlockSorts, NamesTheSortFoldersHoldingTheStoresFileInTheOrderOfTheirNames) {
    testkit::TempFolder block;
    const SortResult sort;
    for (const char* name : {"sort-10", "PLX", "sort-2", "other-store-only"}) {
        testkit::WriteSort(block.Path(), name,
                           std::string(name) == "other-store-only" ? "Snp2" : "eNeu", sort);
    }
    // A folder with no file of the store, and a file where a sort's folder would be.
    wxFileName::Mkdir(SortFolderPath(block.Path(), "empty"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    testkit::WriteFileBytes(block / "sort/eNeu.SortResult", {1});
    EXPECT_EQ(Texts(SortNamesOf(SystemFileSystem(), block.Path(), "eNeu").Value()),
              (std::vector<std::string>{"PLX", "sort-2", "sort-10"}));
    EXPECT_EQ(Texts(SortNamesOf(SystemFileSystem(), block.Path(), "Snp2").Value()),
              std::vector<std::string>{"other-store-only"});
    EXPECT_EQ(Texts(SortNamesOf(SystemFileSystem(), block.Path(), "LFP1").Value()),
              std::vector<std::string>{});
}

TEST(BlockSorts, ABlockWithoutSortsOffersNone) {
    testkit::TempFolder block;
    EXPECT_TRUE(SortNamesOf(SystemFileSystem(), block.Path(), "eNeu").Value().empty());
    EXPECT_TRUE(SortNamesOf(SystemFileSystem(), block / "gone", "eNeu").Value().empty());
}
