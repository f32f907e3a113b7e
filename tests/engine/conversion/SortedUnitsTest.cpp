// Spikes that take their units from a sort kept beside the block instead of from the index.
#include <cerrno>

#include <wx/filename.h>
#include <wx/log.h>

#include "SortFiles.h"
#include "engine/conversion/SortedUnits.h"
#include "platform/FileSystem.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::SortOf;
using testkit::TankBuilder;
using testkit::WriteSort;

namespace {
// The block's start, in seconds; every record below is timed as an offset from it.
constexpr double kStart = 1700000000.0;

// Records 2 to 5 are spikes of the chosen store on two channels, record 6 one of another store.
TankBuilder SpikesOfTwoStores() {
    // With the header as record 0 and the first mark as record 1, the index holds 8 records, and
    // the eNeu snippets carry the index codes 0, 0, 1, 1, which the tests without a sort expect
    // back as units.
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(kStart, 1);
    tank.AddSnip("eNeu", 1, 0, kStart + 0.1, {1.f, 2.f});
    tank.AddSnip("eNeu", 1, 0, kStart + 0.2, {1.f, 2.f});
    tank.AddSnip("eNeu", 2, 1, kStart + 0.3, {1.f, 2.f});
    tank.AddSnip("eNeu", 2, 1, kStart + 0.4, {1.f, 2.f});
    tank.AddSnip("Snp2", 1, 2, kStart + 0.5, {1.f, 2.f});
    tank.AddMark(kStart + 1.0, 2);
    return tank;
}

// Gives the Unit of each spike data block in the order the PLX file holds them, so that a whole
// conversion's units are compared at once.
std::vector<int> UnitsOf(const testkit::PlxFile& plx) {
    std::vector<int> units;
    for (const testkit::PlxBlock* block : plx.SpikeBlocks()) {
        units.push_back(block->Header.Unit);
    }
    return units;
}

// Chooses eNeu as the spike store for every test here, so the Snp2 record is never converted and
// Snp2's sort decides no unit.
class SortedUnitsConversion : public ConversionTest {
protected:
    SortedUnitsConversion() { Settings.SpikeStore = SpikeStore("eNeu"); }
};
} // namespace

TEST_F(SortedUnitsConversion, SpikesTakeTheSortsUnitsInTheDataBlocksAndTheHeadersAlike) {
    const TankBuilder tank = SpikesOfTwoStores();
    Prepare(tank);
    // Records 2, 4 and 5 get the codes 3, 3 and 0. Record 3 is left out and ends as unit 0, so
    // channel 1 (records 2 and 3) and channel 2 (records 4 and 5) each hold the units 3 and 0.
    WriteSort(Settings.BlockPath, "PLX", "eNeu", SortOf(tank, "eNeu", {{2, 3}, {4, 3}, {5, 0}}));
    // The other store's sort says something else of the same records: it is not the one chosen.
    WriteSort(Settings.BlockPath, "PLX", "Snp2", SortOf(tank, "Snp2", {{2, 4}, {3, 4}}));
    // Naming the sort is what makes the conversion read it; the next test leaves the name unset.
    Settings.SortName = "PLX";
    ASSERT_TRUE(ConvertPrepared().Completed);

    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(UnitsOf(plx), (std::vector<int>{3, 0, 3, 0}));
    // The headers of pass 1 count the same units the data blocks of pass 2 carry.
    EXPECT_EQ(plx.Header.SpikeCounts[1][0], 1);
    EXPECT_EQ(plx.Header.SpikeCounts[1][3], 1);
    EXPECT_EQ(plx.Header.SpikeCounts[2][0], 1);
    EXPECT_EQ(plx.Header.SpikeCounts[2][3], 1);
    EXPECT_EQ(plx.Header.SpikeCounts[2][1], 0); // the index's unit is gone
    ASSERT_EQ(plx.SpikeChannels.size(), 2u);
    // Each channel has two units, 0 and 3, where the index alone gave each channel one.
    EXPECT_EQ(plx.SpikeChannels[0].UnitCount, 2);
    EXPECT_EQ(plx.SpikeChannels[1].UnitCount, 2);
}

TEST_F(SortedUnitsConversion, WithNoSortNamedTheIndexsCodesStandBesideASort) {
    const TankBuilder tank = SpikesOfTwoStores();
    Prepare(tank);
    // The eNeu sort is on disk, yet with no SortName the index's codes 0, 0, 1, 1 come through
    // unchanged.
    WriteSort(Settings.BlockPath, "PLX", "eNeu", SortOf(tank, "eNeu", {{2, 3}, {4, 3}}));
    ASSERT_TRUE(ConvertPrepared().Completed);
    EXPECT_EQ(UnitsOf(Plx()), (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(SortedUnitsConversion, EachCodeOfTheSortBecomesTheUnitThePlxFileHolds) {
    struct Case {
        int8_t Code;
        int Unit;
        int CountedAsUnit; // the column of the header's spike counts; -1 for none
    } const cases[] = {
        {-1, 0, 0}, {-128, 0, 0}, // no unit: unsorted
        {0, 0, 0},  {4, 4, 4},    // the units the header counts
        {5, 5, -1}, {127, 127, -1},
    };
    // Each case builds a tank whose one snippet, record 2 on channel 1, has the index code 1, so
    // any other unit can only come from the sort.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int{c.Code});
        TankBuilder tank;
        tank.AddHeader();
        tank.AddMark(kStart, 1);
        tank.AddSnip("eNeu", 1, 1, kStart + 0.1, {1.f});
        tank.AddMark(kStart + 1.0, 2);
        // Gives each case a block name of its own (Code-1 for the code -1), so no case reads a
        // sort or PLX file that an earlier case left.
        Prepare(tank, wxString::Format("Code%d", int{c.Code}));
        WriteSort(Settings.BlockPath, "PLX", "eNeu", SortOf(tank, "eNeu", {{2, c.Code}}));
        Settings.SortName = "PLX";
        ASSERT_TRUE(ConvertPrepared().Completed);
        const testkit::PlxFile plx = Plx();
        EXPECT_EQ(UnitsOf(plx), std::vector<int>{c.Unit});
        // Walks every column the header counts, and only CountedAsUnit may hold 1. For the codes 5
        // and 127 every column stays 0, while the data block still carries the unit.
        for (int unit = 0; unit <= kPlxMaxCountedUnit; ++unit) {
            EXPECT_EQ(plx.Header.SpikeCounts[1][unit], unit == c.CountedAsUnit ? 1 : 0) << unit;
        }
        ASSERT_EQ(plx.SpikeChannels.size(), 1u);
        // The channel has one unit whatever the code, the unsorted 0 and the uncounted 127 alike.
        EXPECT_EQ(plx.SpikeChannels[0].UnitCount, 1);
    }
}

TEST_F(SortedUnitsConversion, ASortThatCannotServeFailsTheBlockAndSaysWhy) {
    struct Case {
        const char* Name;
        // Spoil is a plain function pointer, so each case's lambda captures nothing and gets the
        // tank and the block path as arguments.
        void (*Spoil)(const TankBuilder& tank, const wxString& block);
        const char* Words;
    } const cases[] = {
        {"no sort of that name", [](const TankBuilder&, const wxString&) {},
         "the block has no sort \"PLX\" of the spike store eNeu"},
        {"a sort of another store only",
         [](const TankBuilder& tank, const wxString& block) {
             // The PLX sort folder then exists but holds only Snp2's file, which gives another
             // message than a block with no PLX sort at all.
             WriteSort(block, "PLX", "Snp2", SortOf(tank, "Snp2"));
         },
         "eNeu.SortResult is missing"},
        {"a code short: made for an index of one record fewer",
         [](const TankBuilder& tank, const wxString& block) {
             // 1030 bytes are the 1024 that the channel map alone takes (the case with no codes)
             // plus one code for each of the 6 records between the index's first and last. One
             // code fewer gives 1029, one more gives 1031.
             SortResult sort = SortOf(tank, "eNeu");
             sort.Codes.pop_back();
             WriteSort(block, "PLX", "eNeu", sort);
         },
         "was made for another index: it holds 1029 bytes where an index of 8 records needs "
         "1030"},
        {"a code too many",
         [](const TankBuilder& tank, const wxString& block) {
             SortResult sort = SortOf(tank, "eNeu");
             sort.Codes.push_back(1);
             WriteSort(block, "PLX", "eNeu", sort);
         },
         "was made for another index: it holds 1031 bytes where an index of 8 records needs "
         "1030"},
        {"the channel map alone",
         [](const TankBuilder& tank, const wxString& block) {
             SortResult sort = SortOf(tank, "eNeu");
             sort.Codes.clear();
             WriteSort(block, "PLX", "eNeu", sort);
         },
         "it holds 1024 bytes"},
        {"a folder where the file goes",
         [](const TankBuilder&, const wxString& block) {
             // Puts a folder at the very path of eNeu's sort file, so the sort is found but cannot
             // be opened as a file.
             wxFileName::Mkdir(SortResultPath(block, "PLX", "eNeu"), wxS_DIR_DEFAULT,
                               wxPATH_MKDIR_FULL);
         },
         "cannot open the sort file"},
    };
    const TankBuilder tank = SpikesOfTwoStores();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ConversionSettings& settings = Settings;
        // Every case reuses Block-1, prepared afresh; the sort the previous case wrote was removed
        // at the end of that case's loop pass.
        Prepare(tank, "Block-1");
        c.Spoil(tank, settings.BlockPath);
        settings.SortName = "PLX";
        // Silences wxWidgets' log for this pass, so the failure shows only in the result.
        wxLogNull quiet;
        const ConversionResult result = ConvertPrepared();
        EXPECT_FALSE(result.Completed);
        EXPECT_NE(result.Failure.find(c.Words), wxString::npos) << result.Failure;
        // Even when the sort file is missing, the problem names the path it was looked for at:
        // eNeu's file under the PLX sort.
        EXPECT_EQ(result.Problem.Path(), SortResultPath(settings.BlockPath, "PLX", "eNeu"));
        EXPECT_EQ(result.Problem.Words(), result.Failure);
        EXPECT_FALSE(wxFileName::Exists(settings.PlxPath)) << "no PLX file of other units";
        EXPECT_EQ(TankFiles(), std::vector<std::string>{}) << "nothing left in the tank";
        // Removes the whole PLX sort folder, including a folder made in place of the file, so the
        // next case starts with no sort.
        wxFileName::Rmdir(SortFolderPath(settings.BlockPath, "PLX"), wxPATH_RMDIR_RECURSIVE);
    }
}

TEST_F(SortedUnitsConversion, ANameThatLeadsOutOfTheBlocksSortsIsRefused) {
    const TankBuilder tank = SpikesOfTwoStores();
    Prepare(tank);
    // A sort file one folder up would be read for a sort named "..".
    WriteSort(Settings.BlockPath, "PLX", "eNeu", SortOf(tank, "eNeu"));
    // The sort under PLX exists, so PLX/../PLX would reach a real file. Its refusal therefore
    // rests on the name alone, with either separator.
    for (const char* name : {"..", ".", "PLX/../PLX", "PLX\\..\\PLX"}) {
        SCOPED_TRACE(name);
        Settings.SortName = name;
        const ConversionResult result = ConvertPrepared();
        EXPECT_FALSE(result.Completed);
        EXPECT_NE(result.Failure.find("the sort's name cannot be used"), wxString::npos)
            << result.Failure;
    }
}

TEST_F(SortedUnitsConversion, ASpikeStoreNamedWithASeparatorHasNoSortAndFailsNoCheck) {
    // A damaged index names its spike store "TI/1"; its sort would be sort/PLX/TI/1.SortResult,
    // which the block does not have. Said as for any missing sort, without a failed check.
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(kStart, 1);
    tank.AddSnip("TI/1", 1, 0, kStart + 0.1, {1.f, 2.f});
    tank.AddMark(kStart + 1.0, 2);
    // SortName is a plain PLX, and the separator is only in the store's name, so the message is
    // the one for a missing sort, naming the store as it stands.
    Settings.SpikeStore = SpikeStore("TI/1");
    Settings.SortName = "PLX";
    Prepare(tank);
    wxLogNull quiet;
    const ConversionResult result = ConvertPrepared();
    EXPECT_FALSE(result.Completed);
    EXPECT_NE(result.Failure.find("the block has no sort \"PLX\" of the spike store TI/1"),
              wxString::npos)
        << result.Failure;
    // As with any sort that cannot serve, nothing is left in the tank.
    EXPECT_EQ(TankFiles(), std::vector<std::string>{});
}

TEST(SortedUnits, RecordsOtherThanTheChosenStoresSpikesKeepTheIndexsCodes) {
    testkit::TempFolder folder;
    TankBuilder tank;
    tank.AddHeader();
    tank.AddSnip("eNeu", 1, 7, 1.0, {1.f});   // 1
    tank.AddSnip("Snp2", 1, 7, 1.0, {1.f});   // 2: another store
    tank.AddStream("eNeu", 1, 1.0, 2, {1.0}); // 3: a stream of the same code
    tank.AddStrobe("eNeu", 1.0, 9.0);         // 4
    tank.AddSnip("eNeu", 1, 7, 1.0, {1.f});   // 5: the last, which a sort has no code for
    // Only TsqPath is set, and the sort is written in the same folder, so Load finds the sort
    // beside the index file.
    ConversionSettings settings;
    settings.TsqPath = folder / "Tank_Block-1.tsq";
    settings.SpikeStore = SpikeStore("eNeu");
    settings.SortName = "S";
    SortResult sort;
    // Four codes for six records: one for each record between the first and the last, that is,
    // records 1 to 4.
    sort.Codes = {1, 2, 3, 4};
    WriteSort(folder.Path(), "S", "eNeu", sort);
    SortedUnits units;
    // Load takes the index's record count, against which the sort's length is checked.
    ASSERT_TRUE(units.Load(settings, tank.Records().size(), SystemFileSystem()).Ok());

    std::vector<int> codes;
    for (size_t i = 0; i < tank.Records().size(); ++i) {
        TankIndexRecord record = tank.Records()[i];
        // Apply changes SortCode only for a spike of the chosen store that the sort holds a code
        // for.
        units.Apply(i, record);
        codes.push_back(record.SortCode);
    }
    // The header stays 0 and record 1 takes the sort's 1. Snp2 keeps its 7, and the stream and the
    // strobe keep 0 rather than the sort's 3 and 4. Record 5, past the sort's codes, keeps 7.
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 7, 0, 0, 7}));
}
