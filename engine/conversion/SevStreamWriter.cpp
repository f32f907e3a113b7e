#include "engine/conversion/SevStreamWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <wx/filename.h>

#include "engine/conversion/BlockSummary.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/PlxRangeWarnings.h"
#include "engine/progress/ProgressPacer.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/DataFileReader.h"
#include "formats/tdt/StoreCode.h"
#include "platform/FileSystem.h"

namespace {
// Each channel being read for index records keeps a window this large, as records of many
// channels interleave; a channel read from start to end alone has a window as large as the
// .tev's.
constexpr size_t kChannelWindowBytes = 64 * 1024;
constexpr size_t kWholeChannelWindowBytes = 256 * 1024;

SampleType SampleTypeOf(uint8_t format) {
    switch (format) {
    case SevInt32:
        return SampleType::Int32;
    case SevInt16:
        return SampleType::Int16;
    case SevInt8:
        return SampleType::Int8;
    case SevFloat64:
        return SampleType::Float64;
    case SevInt64:
        return SampleType::Int64;
    default:
        return SampleType::Float32;
    }
}

// "1 record", "2 records".
wxString Counted(uint64_t count, const char* one, const char* many) {
    return wxString::Format("%llu %s", static_cast<unsigned long long>(count),
                            count == 1 ? one : many);
}

} // namespace

uint32_t SevBlockSamples(uint8_t format) {
    const uint32_t sampleBytes = std::max<uint32_t>(SevSampleBytes(format), 1);
    return std::min(kSevBlockSamples, kContinuousBlockBytes / sampleBytes);
}

// Reads samples of one channel across its hour segments, one segment open at a time, through a
// read-ahead window.
class SevChannelReader {
public:
    SevChannelReader(FileSystem& files, const SevChannelFiles& channel, size_t windowBytes)
        : m_files(files), m_channel(channel), m_windowBytes(windowBytes) {}

    // The bytes of count samples from the first: seen in place in the read window where they
    // lie in one segment and could all be read, else copied into scratch (room for them all),
    // where what cannot be read is 0.
    const unsigned char* Fetch(uint64_t first, uint32_t count, uint32_t sampleBytes,
                               unsigned char* scratch, Result& failure) {
        uint64_t segmentStart = 0;
        for (size_t segment = 0; segment < m_channel.Segments.size(); ++segment) {
            const uint64_t samples = m_channel.Segments[segment].File.SampleCount;
            if (first < segmentStart + samples) {
                if (first + count <= segmentStart + samples && Open(segment, failure)) {
                    const size_t bytes = static_cast<size_t>(count) * sampleBytes;
                    const DataFileReader::View view = m_reader->ViewAt(
                        kSevHeaderBytes + (first - segmentStart) * sampleBytes, bytes);
                    if (!view.SeekFailed && view.Bytes == bytes) {
                        return view.Data;
                    }
                }
                break;
            }
            segmentStart += samples;
        }
        Read(first, count, sampleBytes, scratch, failure);
        return scratch;
    }

    // The bytes of count samples from the first, into dest; what cannot be read is 0. False
    // with the failure when a read or an open failed.
    bool Read(uint64_t first, uint32_t count, uint32_t sampleBytes, unsigned char* dest,
              Result& failure) {
        bool ok = true;
        uint64_t segmentStart = 0;
        for (size_t segment = 0; segment < m_channel.Segments.size() && count > 0; ++segment) {
            const uint64_t samples = m_channel.Segments[segment].File.SampleCount;
            if (first >= segmentStart + samples) {
                segmentStart += samples;
                continue;
            }
            const auto here =
                static_cast<uint32_t>(std::min<uint64_t>(count, segmentStart + samples - first));
            const size_t bytes = static_cast<size_t>(here) * sampleBytes;
            size_t got = 0;
            if (Open(segment, failure)) {
                const uint64_t offset = kSevHeaderBytes + (first - segmentStart) * sampleBytes;
                const DataFileReader::Copy copy = m_reader->ReadAt(offset, dest, bytes);
                got = copy.SeekFailed ? 0 : copy.BytesRead;
                if (got < bytes) {
                    if (failure.Ok()) {
                        failure = m_reader->Failure().Ok()
                                      ? Result::Failure(Step::Read, m_file->Path(),
                                                        m_file->Path() + " ends early")
                                      : m_reader->Failure();
                    }
                }
            }
            ok = ok && got == bytes;
            std::memset(dest + got, 0, bytes - got);
            dest += bytes;
            first += here;
            count -= here;
            segmentStart += samples;
        }
        return ok;
    }

private:
    bool Open(size_t segment, Result& failure) {
        if (m_open == segment) {
            return m_reader != nullptr;
        }
        m_reader.reset();
        m_file = std::make_unique<File>();
        m_open = segment;
        const Result opened = m_files.OpenForReading(*m_file, m_channel.Segments[segment].Path);
        if (!opened) {
            if (failure.Ok()) {
                failure = opened;
            }
            return false;
        }
        m_reader = std::make_unique<DataFileReader>(*m_file, m_windowBytes);
        return true;
    }

    FileSystem& m_files;
    const SevChannelFiles& m_channel;
    size_t m_windowBytes;
    size_t m_open = static_cast<size_t>(-1);
    std::unique_ptr<File> m_file;
    std::unique_ptr<DataFileReader> m_reader;
};

SevStreamWriter::SevStreamWriter(const ConversionSettings& settings, FileSystem& files,
                                 ClippedSamples& clipped)
    : m_files(files), m_clipped(clipped), m_ticksPerSecond(settings.TimestampRate),
      m_latestTicks(std::numeric_limits<int64_t>::min()),
      m_code(static_cast<int32_t>(settings.LfpStore.Code)), m_acceptance(settings),
      m_streamCounts(settings.AdcBits, settings.MaxPreampMillivolts, settings.ScaleFactor),
      m_storeName(StoreCodeBytes(settings.LfpStore.Code)) {
    if (m_code == 0) {
        return;
    }
    m_found = FindSevFiles(files, wxFileName(settings.TsqPath).GetPath());
    m_store = m_found.Find(settings.LfpStore.Code);
    if (m_store != nullptr) {
        for (const auto& [channel, channelFiles] : m_store->Channels) {
            if (m_acceptance.PassesChannelTest(channel)) {
                m_bytesToRead += channelFiles.SampleCount * SevSampleBytes(m_store->Format);
            }
        }
    }
}

SevStreamWriter::~SevStreamWriter() = default;

SevStreamWriter::Extent SevStreamWriter::ExtentOf(const TankIndexRecord& record) const {
    Extent extent;
    if (m_store == nullptr) {
        return extent;
    }
    const auto channel = m_store->Channels.find(record.Channel);
    if (channel == m_store->Channels.end()) {
        return extent;
    }
    extent.Channel = &channel->second;
    const uint32_t sampleBytes = SevSampleBytes(m_store->Format);
    extent.Wanted = static_cast<uint64_t>(EventWordCount(record)) * 4 / sampleBytes;
    if (record.DataOffset < kSevHeaderBytes ||
        (record.DataOffset - kSevHeaderBytes) % sampleBytes != 0) {
        return extent; // not the start of a sample
    }
    extent.FirstSample = (record.DataOffset - kSevHeaderBytes) / sampleBytes;
    const uint64_t held = channel->second.SampleCount;
    const uint64_t available = extent.FirstSample < held ? held - extent.FirstSample : 0;
    extent.Count = BlockSampleCount(std::min(extent.Wanted, available));
    return extent;
}

void SevStreamWriter::Count(const TankIndexRecord& record, BlockSummary& summary) {
    m_sawRecords = true;
    if (!m_acceptance.PassesChannelTest(record.Channel)) {
        return;
    }
    const Extent extent = ExtentOf(record);
    if (extent.Channel == nullptr) {
        ++m_missingChannelRecords[record.Channel];
        return;
    }
    ++m_recordsWithFiles;
    if (extent.Count < BlockSampleCount(extent.Wanted)) {
        ++(extent.Count == 0 ? m_recordsOutside : m_recordsCut);
    }
    if (extent.Count > 0) {
        summary.AddContinuousBlock(record.Channel, extent.Count, record.TimeStamp);
        m_bytesCounted += static_cast<uint64_t>(extent.Count) * SevSampleBytes(m_store->Format);
    }
}

template <typename EachBlock> void SevStreamWriter::ForEachUnindexedBlock(EachBlock each) const {
    if (m_store == nullptr || m_sawRecords) {
        return;
    }
    for (const auto& [channel, files] : m_store->Channels) {
        if (!m_acceptance.PassesChannelTest(channel)) {
            continue;
        }
        const uint32_t perBlock = SevBlockSamples(m_store->Format);
        for (const SevRun& run : SevRuns(m_store->Log, files.SampleCount)) {
            for (uint64_t done = 0; done < run.Count; done += perBlock) {
                Extent extent;
                extent.Channel = &files;
                extent.FirstSample = run.FirstSaved + done;
                extent.Count =
                    static_cast<uint32_t>(std::min<uint64_t>(perBlock, run.Count - done));
                const double seconds =
                    static_cast<double>(run.FirstNumber + done - 1) / m_store->Rate;
                if (!each(channel, TickCount(seconds, 0.0, m_ticksPerSecond), extent)) {
                    return;
                }
            }
        }
    }
}

void SevStreamWriter::CountUnindexed(BlockSummary& summary) {
    ForEachUnindexedBlock([this, &summary](uint16_t channel, int64_t, const Extent& extent) {
        summary.AddContinuousBlock(channel, extent.Count, std::numeric_limits<double>::quiet_NaN());
        m_bytesCounted += static_cast<uint64_t>(extent.Count) * SevSampleBytes(m_store->Format);
        return true;
    });
}

SevChannelReader& SevStreamWriter::ReaderFor(uint16_t channel, const SevChannelFiles& files) {
    std::unique_ptr<SevChannelReader>& reader = m_readers[channel];
    if (!reader) {
        reader = std::make_unique<SevChannelReader>(
            m_files, files, m_sawRecords ? kChannelWindowBytes : kWholeChannelWindowBytes);
    }
    return *reader;
}

const int16_t* SevStreamWriter::Load(uint16_t channel, const Extent& extent) {
    const uint32_t sampleBytes = SevSampleBytes(m_store->Format);
    m_raw.resize(std::max<size_t>(m_raw.size(), static_cast<size_t>(extent.Count) * sampleBytes));
    m_counts.resize(std::max<size_t>(m_counts.size(), extent.Count));
    const unsigned char* raw =
        ReaderFor(channel, *extent.Channel)
            .Fetch(extent.FirstSample, extent.Count, sampleBytes, m_raw.data(), m_readFailure);
    m_bytesRead += static_cast<uint64_t>(extent.Count) * sampleBytes;
    const SampleType type = SampleTypeOf(m_store->Format);
    m_clipped.Add(ClippedSamples::Store::Stream, channel, extent.Count,
                  m_streamCounts.Convert(raw, type, extent.Count, m_counts.data()));
    return m_counts.data();
}

bool SevStreamWriter::PutBlock(uint16_t channel, int64_t ticks, const int16_t* counts,
                               uint32_t count, CheckedOutput& out) {
    m_latestTicks = std::max(m_latestTicks, ticks);
    return out.PutRecord(MakeContinuousBlockHeader(channel, ticks, count),
                         FailedCheckId::DataBlockHeaderWritten) &&
           out.PutSamples(counts, count);
}

bool SevStreamWriter::Write(const TankIndexRecord& record, double startTime, CheckedOutput& out) {
    if (!m_acceptance.PassesChannelTest(record.Channel)) {
        return true;
    }
    const Extent extent = ExtentOf(record);
    if (extent.Channel == nullptr || extent.Count == 0) {
        return true; // counted as missing in pass 1
    }
    const int16_t* counts = Load(record.Channel, extent);
    return ForEachContinuousBlock(
        extent.Count, SevSampleBytes(m_store->Format), record.Frequency,
        [&](uint32_t first, uint32_t samples, double later) {
            const int64_t ticks = TickCount(record.TimeStamp, startTime, m_ticksPerSecond, later);
            return PutBlock(record.Channel, ticks, counts + first, samples, out);
        });
}

uint64_t SevStreamWriter::BytesDone() const {
    if (m_bytesCounted == 0) {
        return 0;
    }
    const uint64_t read = std::min(m_bytesRead, m_bytesCounted);
    return static_cast<uint64_t>(static_cast<unsigned __int128>(read) * BytesToRead() /
                                 m_bytesCounted);
}

bool SevStreamWriter::WriteUnindexed(CheckedOutput& out, ProgressPacer& pacer, uint64_t base) {
    bool written = true;
    uint16_t reading = 0;
    ForEachUnindexedBlock([&](uint16_t channel, int64_t ticks, const Extent& extent) {
        if (channel != reading) {
            m_readers.clear(); // one channel after the other: one file open, memory flat
            reading = channel;
        }
        written = PutBlock(channel, ticks, Load(channel, extent), extent.Count, out);
        pacer.Report(base + BytesDone());
        return written;
    });
    m_readers.clear();
    if (written && m_bytesToRead > 0) {
        pacer.Report(base + m_bytesToRead);
    }
    return written;
}

std::vector<wxString> SevStreamWriter::Problems() const {
    std::vector<wxString> problems;
    if (m_code == 0) {
        return problems;
    }
    // What kept the block's .sev files from being found concerns every store.
    for (const SevFileProblem& file : m_found.Problems) {
        if (file.Store.empty()) {
            problems.push_back(file.Words);
        }
    }
    if (m_store == nullptr && !m_sawRecords) {
        return problems;
    }
    for (const SevFileProblem& file : m_found.Problems) {
        if (!file.Store.empty() &&
            StoreCodeFromBytes(file.Store) == static_cast<uint32_t>(m_code)) {
            problems.push_back(file.Words);
        }
    }
    for (const auto& [channel, records] : m_missingChannelRecords) {
        problems.push_back(wxString::Format(
            "%s channel %u lies in .sev files, and the block has none that can be read for "
            "it: its %s left out, never read from the .tev",
            m_storeName, static_cast<unsigned>(channel),
            Counted(records, "record is", "records are")));
    }
    if (m_recordsOutside > 0) {
        problems.push_back(
            m_recordsOutside == 1
                ? wxString::Format("1 record of %s points past the end of its channel's .sev "
                                   "files and was left out",
                                   m_storeName)
                : wxString::Format("%llu records of %s point past the end of their channels' "
                                   ".sev files and were left out",
                                   static_cast<unsigned long long>(m_recordsOutside), m_storeName));
    }
    if (m_recordsCut > 0) {
        problems.push_back(
            m_recordsCut == 1
                ? wxString::Format("1 record of %s runs past the end of its channel's .sev "
                                   "files and was cut short",
                                   m_storeName)
                : wxString::Format("%llu records of %s run past the end of their channels' "
                                   ".sev files and were cut short",
                                   static_cast<unsigned long long>(m_recordsCut), m_storeName));
    }
    if (!m_readFailure.Ok()) {
        problems.push_back(wxString::Format(
            "reading the .sev files of %s failed (%s): the samples that could not be read are 0",
            m_storeName, m_readFailure.Words()));
    }
    return problems;
}

ChannelFileStore SevStreamWriter::FilesHeld() const {
    ChannelFileStore held;
    if (m_code == 0) {
        return held;
    }
    if (m_store != nullptr) {
        for (const auto& [channel, files] : m_store->Channels) {
            held.Channels.push_back(channel);
        }
    }
    if (held.Channels.empty()) {
        // None of its files was taken: the folder's listing, or each file of the store, failed
        // or was left out; the first of them says why.
        for (const SevFileProblem& file : m_found.Problems) {
            if (file.Store.empty() ||
                StoreCodeFromBytes(file.Store) == static_cast<uint32_t>(m_code)) {
                held.FilesUnread = file.Words;
                held.Cause = file.Cause;
                break;
            }
        }
    }
    if (!m_sawRecords || m_recordsWithFiles > 0 || m_missingChannelRecords.empty()) {
        return held;
    }
    if (!held.FilesUnread.empty()) {
        held.NoSampleReadable =
            wxString::Format("%s's .sev files cannot be read: no sample of it can be read (%s)",
                             m_storeName, held.FilesUnread);
    } else if (held.Channels.empty()) {
        held.NoSampleReadable = wxString::Format(
            "%s's .sev files are missing: no sample of it can be read", m_storeName);
    } else {
        std::vector<uint16_t> missing;
        for (const auto& [channel, records] : m_missingChannelRecords) {
            missing.push_back(channel);
        }
        held.NoSampleReadable = wxString::Format(
            "the .sev files of %s's %s %s are missing or cannot be read: no sample of it can be "
            "read",
            m_storeName, missing.size() == 1 ? "channel" : "channels", ChannelRanges(missing));
    }
    return held;
}
