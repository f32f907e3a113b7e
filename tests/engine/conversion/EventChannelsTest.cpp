// The event channels of several strobe stores, an epoc's offsets, and event values a PLX event
// cannot hold.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "EpocBlock.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::AddOffset;
using testkit::kEpocBlockStart;
using testkit::TankBuilder;

namespace {
// Channel and unit (as readers read it: 0 to 65535) of every event block, in file order.
std::vector<std::pair<int, unsigned>> Events(const testkit::PlxFile& plx) {
    std::vector<std::pair<int, unsigned>> events;
    for (const testkit::PlxBlock& block : plx.Blocks) {
        if (block.Header.BlockType == PlxEventBlock) {
            events.emplace_back(block.Header.Channel, static_cast<uint16_t>(block.Header.Unit));
        }
    }
    return events;
}

std::vector<std::pair<int, std::string>> EventHeaders(const testkit::PlxFile& plx) {
    std::vector<std::pair<int, std::string>> headers;
    for (const PL_EventHeader& header : plx.EventChannels) {
        headers.emplace_back(header.Channel, header.Name);
    }
    return headers;
}

// The offsets store's first record must name an onset store: TIG/ is such a store.
StoreInfo Trigger() {
    return EventStore("TIG/");
}
} // namespace

class EventChannelsTest : public ConversionTest {};

TEST_F(EventChannelsTest,
       EachStoreChosenHasAChannelInTheOrderChosenAndTheOffsetsFollowTheirOnsets) {
    Settings.EventStores = {EventStore("Cam1"), Trigger(), EventStore("Tick")};
    const ConversionResult result = Convert(testkit::EpocBlock());
    ASSERT_TRUE(result.Completed) << result.Failure;
    const testkit::PlxFile plx = Plx();

    // Ascending channels; the first store chosen keeps the strobed channel.
    EXPECT_EQ(EventHeaders(plx), (std::vector<std::pair<int, std::string>>{
                                     {1, "TIG/"}, {2, "TIG off"}, {3, "Tick"}, {257, "Strobed"}}));
    EXPECT_EQ(plx.Header.EventChannelCount, 4);
    using E = std::vector<std::pair<int, unsigned>>;
    // In index order; each offset carries its onset's value, and the third onset has none.
    EXPECT_EQ(Events(plx), (E{{257, 1},
                              {257, 2},
                              {257, 3},
                              {257, 4},
                              {257, 5},
                              {1, 1},
                              {2, 1},
                              {3, 1},
                              {1, 2},
                              {2, 2},
                              {3, 2},
                              {1, 3}}));
    EXPECT_EQ(plx.Header.EventCounts[257], 5);
    EXPECT_EQ(plx.Header.EventCounts[1], 3);
    EXPECT_EQ(plx.Header.EventCounts[2], 2);
    EXPECT_EQ(plx.Header.EventCounts[3], 2);
    EXPECT_EQ(plx.Header.EventCounts[4], 0);
    EXPECT_TRUE(result.Warnings.empty());
    // The offsets keep their own times: 0.7 s and 1.9 s into the block.
    std::vector<uint32_t> offsetTicks;
    for (const testkit::PlxBlock& block : plx.Blocks) {
        if (block.Header.BlockType == PlxEventBlock && block.Header.Channel == 2) {
            offsetTicks.push_back(block.Header.TimeStampLow);
        }
    }
    EXPECT_EQ(offsetTicks, (std::vector<uint32_t>{700000, 1900000}));
}

TEST_F(EventChannelsTest, OneStoreWritesWhatItAlwaysDidAndAnOffsetStoreAloneIsNotExported) {
    const struct {
        const char* Name;
        std::vector<StoreInfo> Chosen;
        std::vector<std::pair<int, std::string>> Headers;
        std::vector<std::pair<int, unsigned>> Events;
    } cases[] = {
        {"a store without offsets: the strobed channel alone",
         {EventStore("Tick")},
         {{257, "Strobed"}},
         {{257, 1}, {257, 2}}},
        {"the trigger first: its offsets on channel 1",
         {Trigger()},
         {{1, "TIG off"}, {257, "Strobed"}},
         {{257, 1}, {1, 1}, {257, 2}, {1, 2}, {257, 3}}},
        {"no event store", {}, {}, {}},
        // A store chosen twice is exported once.
        {"a store twice",
         {EventStore("Tick"), EventStore("Tick")},
         {{257, "Strobed"}},
         {{257, 1}, {257, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings.EventStores = c.Chosen;
        ASSERT_TRUE(Convert(testkit::EpocBlock(), c.Name).Completed);
        const testkit::PlxFile plx = Plx();
        EXPECT_EQ(EventHeaders(plx), c.Headers);
        EXPECT_EQ(Events(plx), c.Events);
        EXPECT_EQ(plx.Header.EventChannelCount, static_cast<int32_t>(c.Headers.size()));
    }
}

// TDT's readers pair the k-th offset with the k-th onset; an epoc on as the recording started
// has its first offset before the first onset, and that offset takes the first onset's value
// (its onset is the block's start), each later one the onset's before it.
TEST_F(EventChannelsTest, OffsetsPairWithTheirOnsetsAsTdtsReadersPairThem) {
    struct Strobe {
        bool Offset;
        double Time;
        double Value;
    };
    const struct {
        const char* Name;
        std::vector<Strobe> Records;
        std::vector<unsigned> OffsetUnits;
        size_t Warnings;
    } cases[] = {
        {"each onset with its offset",
         {{false, 0.1, 5}, {true, 0.2, 0}, {false, 0.3, 6}, {true, 0.4, 0}},
         {5, 6},
         0},
        {"the epoc on at the start",
         {{true, 0.05, 0}, {false, 0.1, 5}, {true, 0.2, 0}, {false, 0.3, 6}},
         {5, 5},
         0},
        {"the offset's own value is not taken", {{false, 0.1, 9}, {true, 0.2, 77}}, {9}, 0},
        {"offsets recorded after several onsets pair in order",
         {{false, 0.1, 5}, {false, 0.2, 6}, {true, 0.3, 0}, {true, 0.4, 0}},
         {5, 6},
         0},
        {"an offset more than the onsets before it: value 0, told",
         {{false, 0.1, 5}, {true, 0.2, 0}, {true, 0.3, 0}},
         {5, 0},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TankBuilder tank;
        tank.AddMark(10.0, 1);
        for (const Strobe& strobe : c.Records) {
            if (strobe.Offset) {
                AddOffset(tank, "TIG\\", "TIG/", 10.0 + strobe.Time, strobe.Value);
            } else {
                tank.AddStrobe("TIG/", 10.0 + strobe.Time, strobe.Value);
            }
        }
        tank.AddMark(11.0, 2);
        Settings.EventStores = {Trigger()};
        const ConversionResult result = Convert(tank, c.Name);
        ASSERT_TRUE(result.Completed);
        std::vector<unsigned> offsetUnits;
        for (const auto& [channel, unit] : Events(Plx())) {
            if (channel == 1) {
                offsetUnits.push_back(unit);
            }
        }
        EXPECT_EQ(offsetUnits, c.OffsetUnits);
        ASSERT_EQ(result.Warnings.size(), c.Warnings);
        if (c.Warnings > 0) {
            EXPECT_NE(result.Warnings[0].Find("of the event store TIG/ (in TIG\\)"), wxNOT_FOUND)
                << result.Warnings[0];
        }
    }
}

// Offsets alone are no epoc the user can have chosen: the block lacks the store.
TEST_F(EventChannelsTest, AChosenEpocWithOffsetsAloneFailsTheBlock) {
    TankBuilder tank;
    tank.AddMark(10.0, 1);
    AddOffset(tank, "TIG\\", "TIG/", 10.2, 0);
    tank.AddMark(11.0, 2);
    Settings.EventStores = {Trigger()};
    const ConversionResult result = Convert(tank);
    EXPECT_FALSE(result.Completed);
    EXPECT_NE(result.Failure.Find("the block has no store TIG/"), wxNOT_FOUND) << result.Failure;
}

TEST_F(EventChannelsTest, OnlyAStrobeOffStoreNamingTheOnsetStoreHoldsItsOffsets) {
    const struct {
        const char* Name;
        const char* Named; // in the offset records' channel and sort code
        int32_t OnsetType;
        bool Paired;
    } cases[] = {
        {"named", "TIG/", StrobeOn, true},
        {"a three-character name padded with a blank", "TI ", StrobeOn, true},
        {"another store named", "TIX/", StrobeOn, false},
        {"no name (channel 0)", "", StrobeOn, false},
        {"the onset store begins with a StrobeOff: not an epoc's onsets", "TIG/", StrobeOff, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool padded = std::string(c.Named) == "TI ";
        const char* onsetName = padded ? "TI" : "TIG/";
        TankBuilder tank;
        tank.AddStrobe(onsetName, 1.0, 4.0, c.OnsetType);
        AddOffset(tank, "TIG\\", c.Named, 1.5);
        StoreInfo onsets = EventStore(onsetName);
        onsets.Type = c.OnsetType;
        Settings.EventStores = {onsets};
        ASSERT_TRUE(Convert(tank, c.Name).Completed);
        const testkit::PlxFile plx = Plx();
        EXPECT_EQ(plx.EventChannels.size(), c.Paired ? 2u : 1u);
        EXPECT_EQ(Events(plx).size(), c.Paired ? 2u : 1u);
    }
}

// Older recordings keep both record types under one code: every record is an event of the store.
TEST_F(EventChannelsTest, AStoreOfBothRecordTypesIsOneChannel) {
    TankBuilder tank;
    tank.AddStrobe("Strb", 1.0, 4.0, StrobeOn);
    tank.AddStrobe("Strb", 1.5, 4.0, StrobeOff);
    Settings.EventStores = {EventStore("Strb")};
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(EventHeaders(plx), (std::vector<std::pair<int, std::string>>{{257, "Strobed"}}));
    EXPECT_EQ(Events(plx), (std::vector<std::pair<int, unsigned>>{{257, 4}, {257, 4}}));
}

TEST_F(EventChannelsTest, ValuesAPlxEventCannotHoldAreWrittenAsBeforeAndTold) {
    const struct {
        const char* Name;
        std::vector<double> Values;
        std::vector<unsigned> Units; // as readers read them
        std::vector<std::string> Warnings;
    } cases[] = {
        {"values that fit: 40000 is no wrap", {0, 3, 40000, 65535}, {0, 3, 40000, 65535}, {}},
        {"the lab's strobe word",
         {40000, 70000, 4000.5},
         {40000, 4464, 4000},
         {"1 value of the event store Word is beyond what a PLX event holds (0 to 65535) and "
          "written as its low 16 bits: the largest, 70000, as 4464",
          "1 value of the event store Word has a fraction, which a PLX event cannot hold, and is "
          "written without it: the first, 4000.5, as 4000"}},
        {"below 0, and the largest beyond is the one farthest from 0",
         {-1, 131072.25, -3.5, 2.5},
         {65535, 0, 65533, 2},
         {"3 values of the event store Word are beyond what a PLX event holds (0 to 65535) and "
          "written as their low 16 bits: the largest, 131072.25, as 0",
          "3 values of the event store Word have a fraction, which a PLX event cannot hold, and "
          "are written without it: the first, 131072.25, as 0"}},
        {"not a number",
         {std::nan("")},
         {0},
         {"1 value of the event store Word is beyond what a PLX event holds (0 to 65535) and "
          "written as its low 16 bits: the largest, nan, as 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TankBuilder tank;
        for (size_t i = 0; i < c.Values.size(); ++i) {
            tank.AddStrobe("Word", 1.0 + static_cast<double>(i), c.Values[i]);
        }
        Settings.EventStores = {EventStore("Word")};
        const ConversionResult result = Convert(tank, c.Name);
        ASSERT_TRUE(result.Completed);
        std::vector<unsigned> units;
        for (const auto& [channel, unit] : Events(Plx())) {
            units.push_back(unit);
        }
        EXPECT_EQ(units, c.Units);
        std::vector<std::string> warnings;
        for (const wxString& warning : result.Warnings) {
            warnings.push_back(warning.ToStdString());
        }
        EXPECT_EQ(warnings, c.Warnings);
    }
}

// Offsets carry their onsets' values: those are told once, for the onset store.
TEST_F(EventChannelsTest, EachStoreTellsItsOwnValues) {
    Settings.EventStores = {EventStore("Tick"), EventStore("Word"), Trigger()};
    const ConversionResult result = Convert(testkit::EpocBlock());
    ASSERT_TRUE(result.Completed);
    ASSERT_EQ(result.Warnings.size(), 2u);
    EXPECT_NE(result.Warnings[0].Find("the largest, 70000, as 4464"), wxNOT_FOUND);
    EXPECT_NE(result.Warnings[1].Find("the first, 4000.5, as 4000"), wxNOT_FOUND);
}

TEST_F(EventChannelsTest, MoreEventChannelsThanAPlxFileNumbersFailTheBlockAndWriteNothing) {
    TankBuilder tank;
    std::vector<std::string> names;
    for (int i = 0; i < 258; ++i) {
        names.push_back(wxString::Format("E%03d", i).ToStdString());
        tank.AddStrobe(names.back().c_str(), 1.0, 1.0);
    }
    for (size_t count : {257u, 258u}) {
        SCOPED_TRACE(count);
        Settings.EventStores.clear();
        for (size_t i = 0; i < count; ++i) {
            Settings.EventStores.push_back(EventStore(names[i].c_str()));
        }
        const ConversionResult result = Convert(tank);
        if (count == 257) {
            ASSERT_TRUE(result.Completed) << result.Failure;
            EXPECT_EQ(Plx().Header.EventChannelCount, 257);
            EXPECT_EQ(Plx().Header.EventCounts[256], 1);
            continue;
        }
        EXPECT_FALSE(result.Completed);
        EXPECT_EQ(result.Failure, "the 258 event stores chosen need 257 event channels besides "
                                  "the strobed one, and a PLX file numbers 256: choose fewer");
        EXPECT_EQ(TankFiles(), std::vector<std::string>{"Block-1.plx"}); // the earlier one
    }
}

// Times come from the events' own records whatever channel they go on: a block without marks
// starts at its earliest exported record, an offset among them.
TEST_F(EventChannelsTest, OffsetsCountTowardsTheBlocksTimes) {
    TankBuilder tank;
    AddOffset(tank, "TIG\\", "TIG/", 5.0);
    tank.AddStrobe("TIG/", 6.0, 1.0);
    Settings.EventStores = {Trigger()};
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(plx.Header.DurationTicks, 1e6 + 0.5);
    EXPECT_EQ(Events(plx), (std::vector<std::pair<int, unsigned>>{{1, 1}, {257, 1}}));
    EXPECT_EQ(plx.Blocks[0].Header.TimeStampLow, 0u);
}
