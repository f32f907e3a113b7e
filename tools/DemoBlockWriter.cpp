/*
 * Generates one synthetic tank block by merging several event sources in time order, writing
 * fixed-size index records to one file and their samples to a second file. DemoBlock seeds
 * separate random streams from the plan and builds each channel's spike shapes and continuous
 * signals. It then repeatedly pops the earliest PendingEvent from a min-heap, lets Emit write that
 * event's records through BlockFiles, and pushes the same source's next event. Only one event per
 * source is ever queued, so memory depends on the channel count, not on the block size. Writing
 * stops once the data file reaches the target size or a write fails, and a failure removes both
 * files.
 */
#include "DemoBlockWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

#include <wx/file.h>
#include <wx/filefn.h>

#include "DemoRandom.h"
#include "DemoSignals.h"
#include "formats/tdt/SampleFormat.h"
#include "formats/tdt/StoreCode.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/BufferedFileWriter.h"
#include "platform/FileSystem.h"

namespace {

constexpr int32_t HeaderRecordType = 0x8000;
constexpr int32_t StartMarkCode = 1;
constexpr int32_t StopMarkCode = 2;

// Turns a store name into the Code value that records carry, through StoreCodeFromBytes, evaluated
// at compile time for the constants below.
constexpr int32_t StoreCodeOf(std::string_view text) {
    return static_cast<int32_t>(StoreCodeFromBytes(text));
}

constexpr int32_t SpikeStore = StoreCodeOf("eNeu");
constexpr int32_t StrobeStore = StoreCodeOf("Strb");
constexpr int32_t LfpStore = StoreCodeOf("LFP1");
constexpr int32_t WaveStore = StoreCodeOf("Wav1");

constexpr float SpikeRate = 24414.0625f;
constexpr float LfpRate = 1017.25f;
// The spike rate divided by 24 is about 1017.2526 Hz, slightly above LfpRate, so the two stream
// stores get slightly different event periods in EmitStreams.
constexpr float WaveRate = static_cast<float>(24414.0625 / 24);
constexpr int StreamSamples = 256;
// Sized for the larger event kind: 256 float32 samples take 1024 bytes, while 256 int16 samples
// take 512.
constexpr int MaxEventBytes = StreamSamples * 4;

// Spikes of a channel: a Poisson train with a refractory pause, mostly sorted units.
constexpr double RefractorySeconds = 0.0015;
constexpr double SlowestFiringHz = 8;
constexpr double FastestFiringHz = 30;
// Chance of each sort code per spike. The shares add up to 1, and DrawUnit walks them
// cumulatively.
constexpr double UnitShare[DemoUnitCount] = {0.25, 0.35, 0.25, 0.15};

// A trial code every half second or so.
constexpr double ShortestTrialSeconds = 0.3;
constexpr double LongestTrialSeconds = 1.5;

// Raw A/D units, about ±500 at most.
constexpr SignalBands LfpBands{{{{1, 3, 60, 120}, {4, 10, 120, 220}, {15, 30, 40, 80}}}, 15};
// Volts: slow waves of tens of µV under the spikes' band.
constexpr SignalBands WaveBands{
    {{{1, 3, 20e-6, 40e-6}, {4, 10, 30e-6, 60e-6}, {60, 200, 5e-6, 15e-6}}}, 8e-6};

// What produces the next event: the strobe store, a stream store for all channels at once, or
// the spikes of one channel.
enum EventSource : uint32_t { StrobeSource, LfpSource, WaveSource, FirstSpikeSource };

// One queued event per source. Ties in time go to the lower Source, so strobes come before streams
// and streams before spikes, and a given seed always yields the same order.
struct PendingEvent {
    double Offset; // seconds after the block's start
    uint32_t Source;
    bool operator>(const PendingEvent& other) const {
        return Offset != other.Offset ? Offset > other.Offset : Source > other.Source;
    }
};

// The two files of the block, written front to back through buffers.
class BlockFiles {
public:
    bool Open(const DemoBlockPlan& plan) {
        return Create(m_indexFile, plan.IndexPath) && Create(m_dataFile, plan.DataPath);
    }

    void Add(const TankIndexRecord& record) {
        m_index.Write(&record, sizeof record);
        ++m_records;
    }

    // A record whose samples go next into the data file.
    void Add(TankIndexRecord record, const void* samples, size_t bytes) {
        // Points the record at where its samples will start, so each event's samples follow the
        // previous one's. With 512 bytes already written, the next record gets DataOffset 512.
        record.DataOffset = m_dataBytes;
        Add(record);
        m_data.Write(samples, bytes);
        m_dataBytes += bytes;
    }

    // Both results are computed before they are combined, so the data file is still flushed and
    // closed when the index file has failed.
    bool Finish() {
        const bool indexDone = m_index.Flush() && Close(m_indexFile);
        const bool dataDone = m_data.Flush() && Close(m_dataFile);
        return indexDone && dataDone;
    }

    // True once either file has refused a write; nothing more can be written then.
    bool Failed() const { return m_index.Failed() || m_data.Failed(); }
    uint64_t DataBytes() const { return m_dataBytes; }
    uint64_t Records() const { return m_records; }

private:
    // Made new, or emptied where a file of that name was.
    static bool Create(File& file, const wxString& path) {
        wxFile made;
        // The second argument allows an existing file to be overwritten, which empties it.
        if (!made.Create(path, true)) {
            return false;
        }
        file = File::Adopt(made, path);
        return true;
    }

    // Closed as the toolkit closes a file: false where the system reports a failure.
    static bool Close(File& file) {
        // Hands the released handle to a wxFile, whose Close reports whether the system accepted
        // the close.
        wxFile closing(file.Release());
        return closing.Close();
    }

    File m_indexFile;
    File m_dataFile;
    // Declared after the File members they refer to, so those members exist before the writers are
    // built.
    BufferedFileWriter m_index{m_indexFile};
    BufferedFileWriter m_data{m_dataFile};
    uint64_t m_dataBytes = 0;
    uint64_t m_records = 0;
};

// Builds a record with no samples. A Size of 10 counts only the record itself; the snip and stream
// sizes add their sample words on top of 10.
TankIndexRecord MakeRecord(int32_t type, int32_t code, uint16_t channel, double time) {
    TankIndexRecord record{};
    record.Size = 10;
    record.Type = type;
    record.Code = code;
    record.Channel = channel;
    record.TimeStamp = time;
    return record;
}

// Purposes of the block's independent random streams.
enum RandomPurpose : uint64_t { ShapeDraws, TimingDraws, NoiseDraws, SignalDraws };

class DemoBlock {
public:
    // Each purpose gets its own generator, so drawing more values of one kind does not shift the
    // values of the others.
    explicit DemoBlock(const DemoBlockPlan& plan)
        : m_plan(plan), m_timing(DemoRandomFor(plan.Seed, plan.BlockNumber, TimingDraws)),
          m_noise(DemoRandomFor(plan.Seed, plan.BlockNumber, NoiseDraws)) {
        DemoRandom shapes = DemoRandomFor(plan.Seed, plan.BlockNumber, ShapeDraws);
        DemoRandom signals = DemoRandomFor(plan.Seed, plan.BlockNumber, SignalDraws);
        m_channels.reserve(plan.Channels);
        for (uint32_t c = 0; c < plan.Channels; ++c) {
            // For each channel, the shapes stream gives the templates and then the firing rate,
            // and the signals stream gives the LFP and then the wave oscillators. Reordering these
            // draws changes every later channel for the same seed.
            m_channels.push_back({SpikeShapes(shapes),
                                  shapes.Uniform(SlowestFiringHz, FastestFiringHz),
                                  ContinuousSignal(signals, LfpRate, LfpBands),
                                  ContinuousSignal(signals, WaveRate, WaveBands)});
        }
    }

    DemoBlockResult Write() {
        DemoBlockResult result;
        if (!m_files.Open(m_plan)) {
            return Abandon("cannot create the block's files");
        }
        // The header record carries only its Size and Type; every other field stays zero.
        TankIndexRecord header{};
        header.Size = 10;
        header.Type = HeaderRecordType;
        m_files.Add(header);
        m_files.Add(MakeRecord(Mark, StartMarkCode, 0, m_plan.StartTime));

        // The first strobe falls somewhere in the first 1.5 s, both streams start at offset 0, and
        // each channel's first spike is drawn forward from offset 0.
        m_pending.push({m_timing.Uniform(0, LongestTrialSeconds), StrobeSource});
        m_pending.push({0, LfpSource});
        m_pending.push({0, WaveSource});
        for (uint32_t c = 0; c < m_plan.Channels; ++c) {
            m_pending.push({NextSpikeAfter(0, c), FirstSpikeSource + c});
        }
        // Stops at the first event that brings the data file up to the target, so the file can
        // overshoot by that event's samples. A refused write also ends the loop.
        while (m_files.DataBytes() < m_plan.TargetDataBytes && !m_files.Failed()) {
            const PendingEvent event = m_pending.top();
            m_pending.pop();
            // Each source keeps exactly one queued event, replaced as soon as the current one is
            // written.
            m_pending.push(Emit(event));
        }
        // The stop mark comes at the next event that was not written, so it follows them all.
        result.EndTime = m_plan.StartTime + m_pending.top().Offset;
        m_files.Add(MakeRecord(Mark, StopMarkCode, 0, result.EndTime));
        if (!m_files.Finish()) {
            return Abandon("cannot write the block's files (disk full?)");
        }
        result.Written = true;
        result.DataBytes = m_files.DataBytes();
        result.Records = m_files.Records();
        return result;
    }

private:
    struct Channel {
        SpikeShapes Shapes;
        double FiringHz;
        ContinuousSignal Lfp;
        ContinuousSignal Wave;
    };

    // Closes whatever was opened and deletes both paths, so a failed block leaves no files behind.
    // EndTime, DataBytes and Records stay zero.
    DemoBlockResult Abandon(const wxString& reason) {
        m_files.Finish();
        wxRemoveFile(m_plan.IndexPath);
        wxRemoveFile(m_plan.DataPath);
        DemoBlockResult result;
        result.Error = reason;
        return result;
    }

    double NextSpikeAfter(double offset, uint32_t channel) {
        // Exponential wait at the channel's rate. Because 1 - Uniform lies in (0, 1], the log
        // stays finite. At 20 Hz, a draw of 0.5 waits ln 2 / 20 ≈ 0.0347 s, plus the 0.0015 s
        // refractory pause.
        const double wait = -std::log(1 - m_timing.Uniform()) / m_channels[channel].FiringHz;
        return offset + RefractorySeconds + wait;
    }

    uint16_t DrawUnit() {
        // Walks the cumulative shares. A draw of 0.7 passes unit 0 (0.45 left) and unit 1 (0.10
        // left), then lands on unit 2.
        double draw = m_timing.Uniform();
        for (uint16_t unit = 0; unit + 1 < DemoUnitCount; ++unit) {
            if (draw < UnitShare[unit]) {
                return unit;
            }
            draw -= UnitShare[unit];
        }
        // Draws of 0.85 or more pass all three earlier shares and go to the last unit.
        return DemoUnitCount - 1;
    }

    // Writes the event's records and says when its source has the next one.
    PendingEvent Emit(const PendingEvent& event) {
        const double time = m_plan.StartTime + event.Offset;
        switch (event.Source) {
        case StrobeSource: {
            TankIndexRecord strobe = MakeRecord(StrobeOn, StrobeStore, 0, time);
            strobe.SetStrobeValue(m_timing.Integer(1, 255));
            m_files.Add(strobe);
            return {event.Offset + m_timing.Uniform(ShortestTrialSeconds, LongestTrialSeconds),
                    StrobeSource};
        }
        case LfpSource:
        case WaveSource:
            return EmitStreams(event);
        default:
            break;
        }
        // Spike sources are numbered after the three fixed sources, so source 3 is channel 0,
        // which is recorded as channel 1.
        const uint32_t channel = event.Source - FirstSpikeSource;
        const uint16_t unit = DrawUnit();
        float samples[DemoSnipSamples];
        m_channels[channel].Shapes.Snippet(unit, m_noise, samples);
        TankIndexRecord snip =
            MakeRecord(Snip, SpikeStore, static_cast<uint16_t>(channel + 1), time);
        // Size counts 4-byte words: 10 for the record plus 30 float samples.
        snip.Size = 10 + DemoSnipSamples;
        snip.SortCode = unit;
        snip.DataFormat = Float32Samples;
        snip.Frequency = SpikeRate;
        m_files.Add(snip, samples, sizeof samples);
        return {NextSpikeAfter(event.Offset, channel), event.Source};
    }

    // One event of every channel of a stream store, all starting at the same sample. Event
    // times are counted from the block's start, not added up, so they do not drift.
    PendingEvent EmitStreams(const PendingEvent& event) {
        const bool lfp = event.Source == LfpSource;
        const double time = m_plan.StartTime + event.Offset;
        unsigned char samples[MaxEventBytes];
        for (uint32_t c = 0; c < m_plan.Channels; ++c) {
            Channel& channel = m_channels[c];
            TankIndexRecord stream =
                MakeRecord(Stream, lfp ? LfpStore : WaveStore, static_cast<uint16_t>(c + 1), time);
            size_t bytes = 0;
            for (int i = 0; i < StreamSamples; ++i) {
                if (lfp) {
                    const double value =
                        std::clamp(std::round(channel.Lfp.NextSample(m_noise)), -32768.0, 32767.0);
                    const auto count = static_cast<int16_t>(value);
                    std::memcpy(samples + bytes, &count, sizeof count);
                    bytes += sizeof count;
                } else {
                    const auto volts = static_cast<float>(channel.Wave.NextSample(m_noise));
                    std::memcpy(samples + bytes, &volts, sizeof volts);
                    bytes += sizeof volts;
                }
            }
            // 256 int16 samples are 512 bytes, giving Size 138; 256 floats are 1024 bytes, giving
            // Size 266.
            stream.Size = 10 + static_cast<int32_t>(bytes / 4);
            stream.DataFormat = lfp ? Int16Samples : Float32Samples;
            stream.Frequency = lfp ? LfpRate : WaveRate;
            m_files.Add(stream, samples, bytes);
        }
        uint64_t& events = lfp ? m_lfpEvents : m_waveEvents;
        ++events;
        const double period = StreamSamples / static_cast<double>(lfp ? LfpRate : WaveRate);
        // After the first LFP event, the next one is at 1 × 256 / 1017.25 ≈ 0.2517 s; after the
        // second, at twice that.
        return {static_cast<double>(events) * period, event.Source};
    }

    // Held by reference, so the plan must outlive the DemoBlock. WriteDemoBlock ensures this by
    // finishing Write within the call.
    const DemoBlockPlan& m_plan;
    // Draws strobe times and values, spike intervals and sort codes, in the order the events are
    // emitted.
    DemoRandom m_timing;
    DemoRandom m_noise;
    std::vector<Channel> m_channels;
    // std::greater makes this a min-heap, so top is always the earliest event.
    std::priority_queue<PendingEvent, std::vector<PendingEvent>, std::greater<>> m_pending;
    BlockFiles m_files;
    uint64_t m_lfpEvents = 0;
    uint64_t m_waveEvents = 0;
};

} // namespace

DemoBlockResult WriteDemoBlock(const DemoBlockPlan& plan) {
    return DemoBlock(plan).Write();
}
