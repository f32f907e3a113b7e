// The words each failed check and each damaged index is told in: one table for the failed
// check's box, the batch's report and vorlend-cli.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/batch/ProblemWords.h"

namespace {

std::string Str(const wxString& text) {
    return std::string(text.utf8_str());
}

FailedCheckSubject Block9() {
    return {"Block-9", "/t/Block-9/t_Block-9.tsq", "/t/Block-9/t_Block-9.tev", "/t/Block-9.plx"};
}

} // namespace

// Every check the engines can fail has words of its own, found again by its key, that name the
// block and the file they are about; none of them is a developer's condition.
TEST(FailedCheckWords, EveryCheckHasItsWords) {
    std::set<std::string> keys;
    std::set<std::string> sentences;
    for (int i = 0; i < kFailedCheckIdCount; ++i) {
        const auto id = static_cast<FailedCheckId>(i);
        SCOPED_TRACE(CheckKey(id));
        EXPECT_TRUE(keys.insert(CheckKey(id)).second) << "a key of two checks";
        FailedCheckId found;
        ASSERT_TRUE(FailedCheckOfKey(CheckKey(id), found));
        EXPECT_EQ(found, id);
        EXPECT_NE(std::string(ConditionOf(id)), "");

        const std::string once = Str(FailedCheckSentence(id, Block9()));
        ASSERT_FALSE(once.empty()) << "a check without its words";
        EXPECT_TRUE(sentences.insert(once).second) << "words of two checks: " << once;
        EXPECT_EQ(once.find(ConditionOf(id)), std::string::npos) << once;
        EXPECT_EQ(once.find('%'), std::string::npos) << once;
        EXPECT_NE(once.back(), '.') << once; // the line that shows it ends the sentence
        EXPECT_NE(Str(FileOfCheck(id, Block9())), "");
        if (FileOfCheck(id) != CheckedFile::Plx) {
            EXPECT_NE(once.find("Block-9's"), std::string::npos) << once;
        }

        for (uint64_t count : {uint64_t{1}, uint64_t{2230}}) {
            const std::string counted = Str(CountedFailedCheckSentence(id, count, "Block-3"));
            ASSERT_FALSE(counted.empty()) << "a check without its words";
            EXPECT_EQ(counted.find('%'), std::string::npos) << counted;
            EXPECT_NE(counted.find("Block-3"), std::string::npos) << counted;
            EXPECT_EQ(counted.find("2 230") != std::string::npos, count == 2230) << counted;
        }
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(kFailedCheckIdCount));
    FailedCheckId none;
    EXPECT_FALSE(FailedCheckOfKey("", none)); // a check of the toolkit, whose message is its own
    EXPECT_FALSE(FailedCheckOfKey("wxWindow::SetSize", none));
}

// A short read of samples, a short write of them: one condition text, two situations, each told
// as what it is, about its own file.
TEST(FailedCheckWords, ChecksOfOneConditionAreToldApart) {
    struct Case {
        FailedCheckId Id;
        std::string Once;
        std::string File;
        std::string Counted;
    };
    const Case cases[] = {
        {FailedCheckId::SpikeWaveformRead,
         "the data file ends before this spike's waveform: Block-9's .tev is shorter than its "
         "index says",
         "/t/Block-9/t_Block-9.tev",
         "2 230 spike waveforms of Block-3 could not be read in full: its .tev ends early"},
        {FailedCheckId::ContinuousSamplesRead,
         "the data file ends before these continuous samples: Block-9's .tev is shorter than its "
         "index says",
         "/t/Block-9/t_Block-9.tev",
         "2 230 stretches of continuous samples of Block-3 could not be read in full: its .tev "
         "ends early"},
        {FailedCheckId::SamplesWritten,
         "the PLX file would not take the samples of a data block: the disk may be full, or the "
         "file may not be written",
         "/t/Block-9.plx",
         "Block-3's PLX file would not take the samples of 2 230 data blocks: the disk may be "
         "full"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ConditionOf(c.Id)), "nBytesInWaveform==cnt");
        EXPECT_EQ(Str(FailedCheckSentence(c.Id, Block9())), c.Once);
        EXPECT_EQ(Str(FileOfCheck(c.Id, Block9())), c.File);
        EXPECT_EQ(Str(CountedFailedCheckSentence(c.Id, 2230, "Block-3")), c.Counted);
    }
    EXPECT_EQ(Str(CountedFailedCheckSentence(FailedCheckId::SpikeWaveformRead, 1, "Block-3")),
              "1 spike waveform of Block-3 could not be read in full: its .tev ends early");
    // A check outside any block's conversion.
    EXPECT_EQ(Str(FailedCheckSentence(FailedCheckId::SpikeWaveformRead, {})),
              "the data file ends before this spike's waveform: the block's .tev is shorter than "
              "its index says");
}

// What a damaged index looks like to the first pass, and what the user is told of it.
TEST(IndexWarnings, EachSignOfDamageIsToldWithWhatWasFound) {
    struct Case {
        const char* Name;
        IndexDamage Damage;
        std::vector<std::string> Told;
    };
    const auto damage = [](uint64_t fragment, bool start, bool stop, uint64_t records,
                           uint64_t unknown) {
        IndexDamage d;
        d.FragmentBytes = fragment;
        d.StartMarked = start;
        d.StopMarked = stop;
        d.Records = records;
        d.UnknownRecords = unknown;
        return d;
    };
    const Case cases[] = {
        {"sound", damage(0, true, true, 100, 0), {}},
        {"no marks at all", damage(0, false, false, 100, 0), {}},
        {"a few records of a new kind", damage(0, true, true, 100, 50), {}},
        {"cut short",
         damage(1, true, true, 100, 0),
         {"the index ends 1 byte into a record: the copy may have been cut short, or the block "
          "was still being recorded; that record was left out"}},
        {"still recording",
         damage(0, true, false, 100, 0),
         {"the block has no end mark: it may still have been recording"}},
        {"no index of a block",
         damage(0, false, false, 5000, 4999),
         {"4 999 of the index's 5 000 records are of types no recording writes: the .tsq may not "
          "be a block's index"}},
        {"cut short while recording",
         damage(39, true, false, 100, 0),
         {"the index ends 39 bytes into a record: the copy may have been cut short, or the block "
          "was still being recorded; that record was left out",
          "the block has no end mark: it may still have been recording"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> told;
        for (const wxString& warning : IndexWarnings(c.Damage)) {
            told.push_back(Str(warning));
        }
        EXPECT_EQ(told, c.Told) << c.Name;
    }
}

// Which records make the signs, as the first pass meets them in index order.
TEST(IndexDamage, MarksCountInTheirOrderAndOnlyUnknownTypesCountAsUnknown) {
    const auto record = [](int32_t type, int32_t code) {
        TankIndexRecord r{};
        r.Type = type;
        r.Code = code;
        return r;
    };
    struct Case {
        const char* Name;
        std::vector<TankIndexRecord> Records;
        bool StopMarked;
        uint64_t Unknown;
    };
    const Case cases[] = {
        {"start, data, stop",
         {record(IndexDamage::kHeader, 0), record(Mark, 1), record(Snip, 0x75654E65),
          record(Mark, 2)},
         true,
         0},
        {"a stop before the start ends nothing",
         {record(Mark, 2), record(Mark, 1), record(Stream, 0x3150464C)},
         false,
         0},
        {"a second recording without its stop",
         {record(Mark, 1), record(Mark, 2), record(Mark, 1)},
         false,
         0},
        {"types no recording writes",
         {record(Mark, 1), record(0x1234, 7), record(-1, 7), record(IndexDamage::kScalar, 9),
          record(StrobeOn, 9), record(StrobeOff, 9), record(Mark, 2)},
         true,
         2},
    };
    for (const Case& c : cases) {
        IndexDamage damage;
        for (const TankIndexRecord& r : c.Records) {
            damage.Note(r);
        }
        EXPECT_EQ(damage.StopMarked, c.StopMarked) << c.Name;
        EXPECT_EQ(damage.UnknownRecords, c.Unknown) << c.Name;
        EXPECT_EQ(damage.Records, c.Records.size()) << c.Name;
    }
}
