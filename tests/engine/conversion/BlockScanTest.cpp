#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <wx/log.h>

#include "EpocBlock.h"
#include "TankBuilder.h"
#include "engine/conversion/BlockScan.h"

using testkit::StoreCode;
using testkit::TankBuilder;
using testkit::TempFolder;

namespace {
wxString WriteIndex(const TempFolder& folder, const TankBuilder& tank) {
    const wxString path = folder / "block.tsq";
    testkit::WriteFileBytes(path, tank.IndexBytes());
    return path;
}
} // namespace

TEST(ScanBlockIndex, FirstRecordOfEachStoreDefinesItAndChannelsAreCollected) {
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(100.0, 1);
    tank.AddSnip("eNeu", 3, 1, 100.1, std::vector<float>(30, 0.f), 24414.0f);
    tank.AddStream("LFP1", 2, 100.2, 2, std::vector<double>(8, 0.0), 1017.0f);
    tank.AddSnip("eNeu", 1, 0, 100.3, std::vector<float>(20, 0.f), 99.0f).DataFormat = 1;
    tank.AddStrobe("Strb", 100.4, 7.0, StrobeOff);
    tank.AddStrobe("Strb", 100.5, 8.0, StrobeOn);
    tank.AddMark(101.0, 2);
    TempFolder folder;
    const BlockIndexScan scan = ScanBlockIndex(WriteIndex(folder, tank));

    ASSERT_TRUE(scan.Opened);
    EXPECT_FALSE(scan.ReadFailed);
    ASSERT_EQ(scan.Stores.size(), 3u); // header and marks carry codes 0..2
    const ScannedStore& spikes = scan.Stores.at(StoreCode("eNeu"));
    EXPECT_EQ(spikes.Info.Type, Snip);
    EXPECT_EQ(spikes.Info.Format, 0);
    EXPECT_EQ(spikes.Info.Frequency, 24414.0f);
    EXPECT_EQ(spikes.RecordCount, 2u);
    EXPECT_EQ(spikes.Channels, (std::set<uint16_t>{1, 3}));
    const ScannedStore& strobes = scan.Stores.at(StoreCode("Strb"));
    EXPECT_EQ(strobes.Info.Type, StrobeOff);
    EXPECT_EQ(strobes.RecordCount, 2u);
    EXPECT_TRUE(strobes.Channels.empty()); // channel 0 is no channel
    EXPECT_EQ(scan.Channels, (std::vector<uint16_t>{1, 2, 3}));
}

TEST(ScanBlockIndex, StoresComeInCodeOrderWithTheFourthCharacterWeighingMost) {
    TankBuilder tank;
    tank.AddSnip("eNeu", 1, 0, 1.0, {0.f});
    tank.AddSnip("Snp1", 1, 0, 1.0, {0.f});
    tank.AddStream("LFP1", 1, 1.0, 0, {0.0});
    tank.AddStream("Wav1", 1, 1.0, 0, {0.0});
    tank.AddStrobe("Strb", 1.0, 1.0);
    TempFolder folder;
    StoreCatalog table;
    std::map<uint16_t, bool> channels;
    MergeBlockScan(ScanBlockIndex(WriteIndex(folder, tank)), table, channels);

    EXPECT_EQ(FirstStoreOfKind(table, StoreKind::Spike).Code, StoreCode("Snp1"));
    EXPECT_EQ(FirstStoreOfKind(table, StoreKind::Lfp).Code, StoreCode("LFP1"));
    EXPECT_EQ(FirstStoreOfKind(table, StoreKind::Event).Code, StoreCode("Strb"));
    EXPECT_EQ(FirstStoreOfKind(table, StoreKind::Other).Code, 0u);
    EXPECT_EQ(FirstStoreOfKind(StoreCatalog{}, StoreKind::Spike).Code, 0u);
}

TEST(ScanBlockIndex, MergeKeepsEarlierStoresAndSwitchedOffChannels) {
    TankBuilder first;
    first.AddSnip("eNeu", 1, 0, 1.0, {0.f}, 100.f);
    first.AddSnip("eNeu", 2, 0, 1.0, {0.f}, 100.f);
    TankBuilder second;
    second.AddSnip("eNeu", 2, 0, 1.0, {0.f}, 200.f);
    second.AddSnip("eNeu", 5, 0, 1.0, {0.f}, 200.f);
    TempFolder folder;
    StoreCatalog table;
    std::map<uint16_t, bool> channels;
    MergeBlockScan(ScanBlockIndex(WriteIndex(folder, first)), table, channels);
    channels[2] = false;
    MergeBlockScan(ScanBlockIndex(WriteIndex(folder, second)), table, channels);

    EXPECT_EQ(table.Offered().at(StoreCode("eNeu")).Frequency, 100.f);
    EXPECT_EQ(channels, (std::map<uint16_t, bool>{{1, true}, {2, false}, {5, true}}));
}

TEST(ScanBlockIndex, SignedCodeTestAndFragmentAtTheEnd) {
    TankBuilder tank;
    TankIndexRecord negative{};
    negative.Size = 10;
    negative.Type = Snip;
    negative.Code = -5; // above 2 as unsigned, not as signed: no store
    negative.Channel = 9;
    tank.AddRecord(negative);
    tank.AddSnip("eNeu", 4, 0, 1.0, {0.f});
    std::vector<unsigned char> bytes = tank.IndexBytes();
    bytes.resize(bytes.size() + 17, 0xAB); // a torn record at the end
    TempFolder folder;
    testkit::WriteFileBytes(folder / "block.tsq", bytes);
    const BlockIndexScan scan = ScanBlockIndex(folder / "block.tsq");

    ASSERT_EQ(scan.Stores.size(), 1u);
    EXPECT_EQ(scan.Stores.begin()->second.RecordCount, 1u);
    EXPECT_EQ(scan.Channels, std::vector<uint16_t>{4});
}

// Many stores and channels, interleaved: an index of random bytes names a new store in nearly
// every record, a real one cycles through few. Either way the scan tells what a plain reading
// of the records tells: the offered stores with their counts and channels, the others as their
// first records describe them, and every channel of a snippet or stream store's records.
TEST(ScanBlockIndex, ManyStoresAndChannelsInAnyOrderAreAllFound) {
    std::mt19937 random(11);
    const int32_t types[] = {Snip, Stream, StrobeOn, StrobeOff, Mark, 0x12345678};
    TankBuilder tank;
    std::map<uint32_t, ScannedStore> offered;
    std::vector<StoreInfo> unoffered;
    std::set<uint32_t> codesMet;
    std::set<uint16_t> channels;
    for (int i = 0; i < 60000; ++i) {
        TankIndexRecord record{};
        // Few codes over and over, then codes that each appear once or twice.
        record.Code = i < 20000 ? 3 + static_cast<int32_t>(random() % 7)
                                : static_cast<int32_t>(random() % 0x7FFFFFF0u) + 3;
        record.Channel = static_cast<uint16_t>(random() % 4 == 0 ? 0 : random() % 70000u);
        record.Type = types[random() % std::size(types)];
        record.DataFormat = i;
        tank.AddRecord(record);
        const auto code = static_cast<uint32_t>(record.Code);
        const StoreInfo first{record.Type, code, record.DataFormat, record.Frequency};
        const bool isNew = codesMet.insert(code).second;
        if (isNew && StoreKindOf(record.Type) == StoreKind::Other) {
            unoffered.push_back(first);
        }
        if ((isNew && StoreKindOf(record.Type) != StoreKind::Other) || offered.count(code)) {
            ScannedStore& store = offered[code];
            if (store.RecordCount++ == 0) {
                store.Info = first;
            }
            if (record.Channel != 0) {
                store.Channels.insert(record.Channel);
                // Only the channels of snippet and stream stores are offered for selection.
                const StoreKind kind = StoreKindOf(store.Info.Type);
                if (kind == StoreKind::Spike || kind == StoreKind::Lfp) {
                    channels.insert(record.Channel);
                }
            }
        }
    }
    TempFolder folder;
    const BlockIndexScan scan = ScanBlockIndex(WriteIndex(folder, tank));

    ASSERT_EQ(scan.Stores.size(), offered.size());
    auto found = scan.Stores.begin();
    for (const auto& [code, store] : offered) {
        ASSERT_EQ(found->first, code);
        EXPECT_EQ(found->second.Info.Type, store.Info.Type);
        EXPECT_EQ(found->second.Info.Format, store.Info.Format); // from the first record
        EXPECT_EQ(found->second.RecordCount, store.RecordCount);
        EXPECT_EQ(found->second.Channels, store.Channels);
        ++found;
    }
    ASSERT_EQ(scan.UnofferedStores.size(), unoffered.size());
    for (size_t i = 0; i < unoffered.size(); ++i) {
        EXPECT_EQ(scan.UnofferedStores[i].Code, unoffered[i].Code);
        EXPECT_EQ(scan.UnofferedStores[i].Type, unoffered[i].Type);
        EXPECT_EQ(scan.UnofferedStores[i].Format, unoffered[i].Format);
    }
    EXPECT_EQ(scan.Channels, std::vector<uint16_t>(channels.begin(), channels.end()));
}

// The kind a code's first record gave it holds across blocks: a code that was a marker store in
// the block scanned first is not offered when a later block has snippets under it, and the
// other way round.
TEST(ScanBlockIndex, TheFirstBlockToNameACodeDecidesWhetherItIsOffered) {
    TankBuilder first;
    first.AddSnip("Mixd", 1, 0, 1.0, {0.f}, 100.f);
    TankIndexRecord marker{};
    marker.Size = 10;
    marker.Type = Mark;
    marker.Code = static_cast<int32_t>(StoreCode("Tick"));
    marker.Channel = 7;
    first.AddRecord(marker);
    TankBuilder second;
    second.AddSnip("Tick", 1, 0, 1.0, {0.f}, 200.f);
    marker.Code = static_cast<int32_t>(StoreCode("Mixd"));
    second.AddRecord(marker);
    TempFolder folder;
    StoreCatalog stores;
    std::map<uint16_t, bool> channels;
    const BlockIndexScan firstScan = ScanBlockIndex(WriteIndex(folder, first));
    ASSERT_EQ(firstScan.UnofferedStores.size(), 1u);
    MergeBlockScan(firstScan, stores, channels);
    MergeBlockScan(ScanBlockIndex(WriteIndex(folder, second)), stores, channels);

    ASSERT_EQ(stores.Offered().size(), 1u);
    EXPECT_EQ(stores.Offered().begin()->second.Frequency, 100.f);
    EXPECT_EQ(stores.Size(), 2u);
    ASSERT_NE(stores.Find(StoreCode("Tick")), nullptr);
    EXPECT_EQ(stores.Find(StoreCode("Tick"))->Type, Mark);
    EXPECT_EQ(stores.Find(StoreCode("Nope")), nullptr);
    EXPECT_EQ(FirstStoreOfKind(stores, StoreKind::Spike).Code, StoreCode("Mixd"));
    // A marker store's channel is no channel a conversion exports.
    EXPECT_EQ(channels, (std::map<uint16_t, bool>{{1, true}}));
}

TEST(ScanBlockIndex, MissingIndexIsNotOpened) {
    wxLogNull quiet;
    TempFolder folder;
    const BlockIndexScan scan = ScanBlockIndex(folder / "absent.tsq");
    EXPECT_FALSE(scan.Opened);
    EXPECT_TRUE(scan.Stores.empty());
}

// What labs record beside their spikes and streams: epocs with their offsets, scalar stores.
TEST(ScanBlockIndex, ScalarStoresAreListedButNotOfferedAndOnlySpikeAndStreamChannelsAreOffered) {
    TempFolder folder;
    const BlockIndexScan scan = ScanBlockIndex(WriteIndex(folder, testkit::EpocBlock()));
    ASSERT_TRUE(scan.Opened);

    const ScannedStore& scalars = scan.Stores.at(StoreCode("Scl1"));
    EXPECT_EQ(StoreKindOf(scalars.Info.Type), StoreKind::Scalar);
    EXPECT_EQ(scalars.RecordCount, 10u);
    EXPECT_EQ(scalars.Channels.size(), 10u);
    EXPECT_EQ(scan.Stores.at(StoreCode("TIG\\")).Info.OnsetCode, StoreCode("TIG/"));
    EXPECT_EQ(scan.Stores.at(StoreCode("TIG/")).Info.OnsetCode, 0u);
    // Not 3 to 12 of the scalars, nor 18772 ("TI") of the offsets' records.
    EXPECT_EQ(scan.Channels, (std::vector<uint16_t>{1, 2}));

    StoreCatalog catalog;
    std::map<uint16_t, bool> selection;
    MergeBlockScan(scan, catalog, selection);
    EXPECT_EQ(selection, (std::map<uint16_t, bool>{{1, true}, {2, true}}));
    EXPECT_EQ(catalog.Offered().count(StoreCode("Scl1")), 0u);
    ASSERT_NE(catalog.Find(StoreCode("Scl1")), nullptr);
    std::vector<uint32_t> events;
    for (const StoreInfo& store : catalog.Choices(StoreKind::Event)) {
        events.push_back(store.Code);
    }
    // In code order, without the offsets of TIG/.
    EXPECT_EQ(events, (std::vector<uint32_t>{StoreCode("TIG/"), StoreCode("Cam1"),
                                             StoreCode("Word"), StoreCode("Tick")}));
    const StoreInfo* onsets = catalog.OnsetStoreOf(*catalog.Find(StoreCode("TIG\\")));
    ASSERT_NE(onsets, nullptr);
    EXPECT_EQ(onsets->Code, StoreCode("TIG/"));
}

// An offset store first in code order is not the event store chosen by default; without its
// onset store in the block it is a store like any other.
TEST(StoreCatalog, AnOffsetStoreGoesWithItsOnsetStoreOnly) {
    const StoreInfo offsets{StrobeOff, StoreCode("Aaa1"), 0, 0.f, StoreCode("Zzz2")};
    const StoreInfo onsets{StrobeOn, StoreCode("Zzz2"), 0, 0.f};
    StoreCatalog alone;
    alone.Add(offsets);
    EXPECT_EQ(FirstStoreOfKind(alone, StoreKind::Event).Code, StoreCode("Aaa1"));
    EXPECT_EQ(alone.OnsetStoreOf(offsets), nullptr);

    StoreCatalog paired = alone;
    paired.Add(onsets);
    EXPECT_EQ(FirstStoreOfKind(paired, StoreKind::Event).Code, StoreCode("Zzz2"));
    ASSERT_EQ(paired.Choices(StoreKind::Event).size(), 1u);
    EXPECT_EQ(OffsetsChannelName(StoreCode("TIG/")), "TIG off");
    EXPECT_EQ(OffsetsChannelName(StoreCode("Tick")), "Tick off");
}
