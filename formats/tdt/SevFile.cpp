#include "formats/tdt/SevFile.h"

#include <cmath>
#include <cstring>

namespace {
bool AllDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A number of digits, limited so that a name's number never wraps.
bool ParseCount(const std::string& digits, uint64_t limit, uint64_t& value) {
    if (!AllDigits(digits) || digits.size() > 18) {
        return false;
    }
    value = std::stoull(digits);
    return value <= limit;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Splits "<stem>-<H>h" into the stem and the hour; a stem without the suffix is hour 0.
std::string StripHour(const std::string& text, unsigned& hour) {
    hour = 0;
    const size_t dash = text.rfind('-');
    if (dash == std::string::npos || text.size() < dash + 3 || Lower(text).back() != 'h') {
        return text;
    }
    uint64_t value = 0;
    if (!ParseCount(text.substr(dash + 1, text.size() - dash - 2), 1000000, value)) {
        return text;
    }
    hour = static_cast<unsigned>(value);
    return text.substr(0, dash);
}

// A name's UTF-8 bytes. A listed name may hold a character no conversion to UTF-8 takes (bytes
// beyond U+10FFFF that the file name encoding let through, or half a surrogate pair), which
// would fail a check: it becomes U+FFFD, the character that stands for one that cannot be shown.
std::string NameBytes(const wxString& name) {
    std::string bytes;
    for (const wxUniChar c : name) {
        const wxUniChar::value_type code = c.GetValue();
        const bool encodable = code < 0xD800 || (code > 0xDFFF && code <= 0x10FFFF);
        bytes += wxString(encodable ? c : wxUniChar(0xFFFD)).utf8_string();
    }
    return bytes;
}

std::string TextOf(const char* bytes, size_t count) {
    std::string text(bytes, count);
    text.resize(std::strlen(text.c_str()));
    return text;
}
} // namespace

bool IsRecorderRate(double rate) {
    return std::isfinite(rate) && rate > 0 && rate <= kSevHighestRate;
}

uint32_t SevSampleBytes(uint8_t format) {
    switch (format) {
    case SevFloat32:
    case SevInt32:
        return 4;
    case SevInt16:
        return 2;
    case SevInt8:
        return 1;
    case SevFloat64:
    case SevInt64:
        return 8;
    default:
        return 0;
    }
}

std::string SevFormatName(uint8_t format) {
    static const char* const kNames[] = {"float32", "int32", "int16", "int8", "float64", "int64"};
    return format < 6 ? kNames[format] : "format " + std::to_string(format);
}

bool ParseSevFileName(const wxString& name, SevFileName& parsed) {
    const std::string text = NameBytes(name);
    if (text.size() < 4 || Lower(text.substr(text.size() - 4)) != ".sev") {
        return false;
    }
    unsigned hour = 0;
    const std::string stem = StripHour(text.substr(0, text.size() - 4), hour);
    const size_t marker = Lower(stem).rfind("_ch");
    uint64_t channel = 0;
    if (marker == std::string::npos || marker == 0 ||
        !ParseCount(stem.substr(marker + 3), 65535, channel) || channel == 0) {
        return false;
    }
    const size_t storeStart = stem.rfind('_', marker - 1);
    parsed.Store = stem.substr(storeStart == std::string::npos ? 0 : storeStart + 1,
                               marker - (storeStart == std::string::npos ? 0 : storeStart + 1));
    parsed.Channel = static_cast<uint16_t>(channel);
    parsed.Hour = hour;
    return !parsed.Store.empty();
}

SevFileDescription DescribeSevFile(const unsigned char* header, size_t headerBytes,
                                   uint64_t fileLength, const SevFileName& name) {
    SevFileDescription file;
    file.Store = name.Store;
    file.Channel = name.Channel;
    file.Hour = name.Hour;
    if (headerBytes < kSevHeaderBytes || fileLength < kSevHeaderBytes) {
        file.Problem = wxString::Format("it is shorter (%llu bytes) than a .sev header",
                                        static_cast<unsigned long long>(fileLength));
        return file;
    }
    SevHeader fields;
    std::memcpy(&fields, header, sizeof fields);
    file.Version = fields.Version;
    if (fields.Version > kSevNewestKnownVersion) {
        file.Problem = wxString::Format(
            "its header is of version %u, which this version of Vorlend cannot read (it knows "
            "versions 0 to %u)",
            static_cast<unsigned>(fields.Version), static_cast<unsigned>(kSevNewestKnownVersion));
        return file;
    }
    if (fields.Version == 0) {
        file.Format = SevFloat32;
        file.Rate = kSevVersion0Rate;
    } else {
        file.Format = fields.DataFormat & 0x7;
        if (fields.Decimation == 0) {
            file.Problem = "its header gives no sample rate (decimation 0)";
            return file;
        }
        file.Rate =
            std::ldexp(25000000.0, static_cast<int>(fields.RateCode) - 12) / fields.Decimation;
        if (!IsRecorderRate(file.Rate)) {
            file.Problem = wxString::Format(
                "its header gives a rate no recorder writes (rate code %u, decimation %u: "
                "%.6g Hz)",
                static_cast<unsigned>(fields.RateCode), static_cast<unsigned>(fields.Decimation),
                file.Rate);
            return file;
        }
        if (fields.Channel != name.Channel) {
            file.Problem = wxString::Format("its header names channel %u, its name channel %u",
                                            static_cast<unsigned>(fields.Channel),
                                            static_cast<unsigned>(name.Channel));
            return file;
        }
        if (fields.Version >= 3) {
            file.Store = TextOf(fields.StoreName, sizeof fields.StoreName);
        }
    }
    const uint32_t sampleBytes = SevSampleBytes(file.Format);
    if (sampleBytes == 0) {
        file.Problem = wxString::Format("its samples are of an unknown format (%u)",
                                        static_cast<unsigned>(file.Format));
        return file;
    }
    file.SampleCount = (fileLength - kSevHeaderBytes) / sampleBytes;
    return file;
}

bool ParseSevLogName(const wxString& name, std::string& store, unsigned& hour) {
    const std::string text = NameBytes(name);
    const std::string suffix = "_log.txt";
    if (text.size() <= suffix.size() || Lower(text.substr(text.size() - suffix.size())) != suffix) {
        return false;
    }
    const std::string stem = text.substr(0, text.size() - suffix.size());
    // The store is the name's first word, as the recorder writes it: "RAW1_log.txt",
    // "RAW1-1h_log.txt".
    const size_t end = stem.find_first_of("_-");
    store = stem.substr(0, end);
    StripHour(stem, hour);
    return !store.empty();
}

SevLog ParseSevLog(const std::string& text) {
    SevLog log;
    const std::string started = "recording started at sample: ";
    const std::string gap = "gap detected. last saved sample: ";
    const std::string next = ", new saved sample: ";
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lineStart = lineEnd + 1;
        const auto numberAt = [&line](size_t at, uint64_t& value) {
            size_t end = at;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
                ++end;
            }
            return ParseCount(line.substr(at, end - at), UINT64_C(1) << 60, value) ? end : 0;
        };
        uint64_t value = 0;
        if (const size_t at = line.find(started); at != std::string::npos) {
            if (numberAt(at + started.size(), value) && value > 0) {
                log.StartSample = value;
            }
        } else if (const size_t from = line.find(gap); from != std::string::npos) {
            SevGap found;
            const size_t end = numberAt(from + gap.size(), found.Last);
            if (end != 0 && line.compare(end, next.size(), next) == 0 &&
                numberAt(end + next.size(), found.Next)) {
                log.Gaps.push_back(found);
            }
        }
    }
    return log;
}

std::vector<SevRun> SevRuns(const SevLog& log, uint64_t savedSamples) {
    std::vector<SevRun> runs;
    SevRun run;
    run.FirstNumber = log.StartSample;
    for (const SevGap& gap : log.Gaps) {
        if (gap.Last < run.FirstNumber || gap.Next <= gap.Last + 1) {
            continue; // no samples lost, or a gap before the run it would end
        }
        const uint64_t count = gap.Last - run.FirstNumber + 1;
        if (run.FirstSaved + count >= savedSamples) {
            break; // the file ends before the gap
        }
        run.Count = count;
        runs.push_back(run);
        run.FirstSaved += count;
        run.FirstNumber = gap.Next;
    }
    run.Count = savedSamples - run.FirstSaved;
    if (run.Count > 0) {
        runs.push_back(run);
    }
    return runs;
}
