// What the .sev readers take from a file's name, its header, the recorder's logs and a block's
// .Tbk, over arbitrary bytes. Input: a 32-bit count of saved samples, a 16-bit place where the
// text is cut into the logs of two hours, a byte giving the later one's hour, then the text.
//
// Beyond not crashing: a log starts at a sample from 1 on; the joined logs keep every gap, in
// the order of their samples, and the start of hour 0's log; the runs under a log hold exactly
// the saved samples, one after the other in the file, each later in the recording than the one
// before ends; a name that parses as a .sev file or a log names a store and, for a file, a
// channel from 1, and a name made of what it gave parses alike; a header described as readable
// gives a recorder's rate, a known format, the name's channel and no more samples than its bytes
// hold; every store the .Tbk names has a name.

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "formats/tdt/SevFile.h"
#include "formats/tdt/SevStore.h"
#include "formats/tdt/TbkFile.h"

namespace {
void CheckRuns(const SevLog& log, uint64_t saved) {
    const std::vector<SevRun> runs = SevRuns(log, saved);
    uint64_t held = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const SevRun& run = runs[i];
        FUZZ_REQUIRE(run.Count > 0, "an empty run");
        FUZZ_REQUIRE(run.FirstSaved == held, "runs that are not one after the other");
        FUZZ_REQUIRE(run.FirstNumber >= log.StartSample, "a run before the start");
        if (i > 0) {
            FUZZ_REQUIRE(runs[i - 1].FirstNumber + runs[i - 1].Count < run.FirstNumber,
                         "a run that does not follow a gap");
        }
        held += run.Count;
    }
    FUZZ_REQUIRE(held == saved, "runs that do not hold the saved samples");
}

void CheckLogs(const std::string& text, size_t cut, unsigned laterHour, uint64_t saved) {
    const SevLog first = ParseSevLog(text.substr(0, cut));
    const SevLog later = ParseSevLog(text.substr(cut));
    for (const SevLog* log : {&first, &later}) {
        FUZZ_REQUIRE(log->StartSample >= 1, "");
        CheckRuns(*log, saved);
    }
    const SevLog joined = JoinSevLogs({{laterHour, later}, {0, first}});
    FUZZ_REQUIRE(joined.StartSample == first.StartSample, "the start is not hour 0's");
    FUZZ_REQUIRE(joined.Gaps.size() == first.Gaps.size() + later.Gaps.size(), "a gap lost");
    FUZZ_REQUIRE(std::is_sorted(joined.Gaps.begin(), joined.Gaps.end(),
                                [](const SevGap& a, const SevGap& b) { return a.Last < b.Last; }),
                 "gaps out of the order of their samples");
    CheckRuns(joined, saved);
}

void CheckNames(const std::string& text) {
    const wxString name = wxString::FromUTF8(text.data(), text.size());
    SevFileName file;
    if (ParseSevFileName(name, file)) {
        FUZZ_REQUIRE(!file.Store.empty() && file.Channel >= 1, "");
        std::string again = "T_B_" + file.Store + "_ch" + std::to_string(file.Channel);
        if (file.Hour > 0) {
            again += "-" + std::to_string(file.Hour) + "h";
        }
        SevFileName reparsed;
        FUZZ_REQUIRE(ParseSevFileName(wxString::FromUTF8(again + ".sev"), reparsed) &&
                         reparsed.Channel == file.Channel && reparsed.Hour == file.Hour,
                     again);
    }
    std::string store;
    unsigned hour = 0;
    if (ParseSevLogName(name, store, hour)) {
        FUZZ_REQUIRE(!store.empty(), "");
    }
}

void CheckHeader(const std::string& bytes, uint16_t channel) {
    const SevFileName name{"NAME", static_cast<uint16_t>(channel == 0 ? 1 : channel), 2};
    const SevFileDescription file =
        DescribeSevFile(reinterpret_cast<const unsigned char*>(bytes.data()),
                        std::min(bytes.size(), kSevHeaderBytes), bytes.size(), name);
    if (!file.Problem.empty()) {
        return;
    }
    FUZZ_REQUIRE(IsRecorderRate(file.Rate), "a readable file at a rate no recorder writes");
    FUZZ_REQUIRE(SevSampleBytes(file.Format) > 0, "a readable file of an unknown format");
    FUZZ_REQUIRE(file.Channel == name.Channel, "a readable file of another channel");
    FUZZ_REQUIRE(file.Hour == name.Hour, "");
    FUZZ_REQUIRE(file.SampleCount * SevSampleBytes(file.Format) <= bytes.size() - kSevHeaderBytes,
                 "more samples than bytes");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader input(data, size);
    const uint64_t saved = input.Take<uint32_t>();
    const uint16_t cutAt = input.Take<uint16_t>();
    const uint8_t laterHour = input.Take<uint8_t>();
    const std::vector<uint8_t> rest = input.Rest();
    const std::string text(rest.begin(), rest.end());

    CheckLogs(text, std::min<size_t>(cutAt, text.size()), 1u + laterHour, saved);
    CheckNames(text);
    CheckHeader(text, cutAt);
    for (const TbkStoreRate& store : ParseTbkRates(text)) {
        FUZZ_REQUIRE(!store.Store.empty(), "a .Tbk store without a name");
    }
    fuzz::RequireKnownChecks({}, {});
    return 0;
}
