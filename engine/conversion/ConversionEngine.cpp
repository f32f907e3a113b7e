/*
 * Converts one block's index and data files into a PLX file by reading the index twice. In the
 * first pass, each record goes to the sort units, the damage tally, the chosen-store check, and
 * then one of the .sev stream writer, the event channels or record acceptance. This fills the
 * block summary with every count the headers state. The second pass rewinds the index and writes
 * one data block per record that the same filters accept, stopping at the record count the first
 * pass saw. Output goes through a buffered, checked writer and is committed under its final name
 * only after every write succeeded; warnings from the helpers are attached only to a completed
 * result.
 */
#include "engine/conversion/ConversionEngine.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/FailedCheck.h"
#include "engine/conversion/BlockSummary.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/DataBlockWriter.h"
#include "engine/conversion/EventChannels.h"
#include "engine/conversion/PlxOutputFile.h"
#include "engine/conversion/PlxRangeWarnings.h"
#include "engine/conversion/RecordAcceptance.h"
#include "engine/conversion/SevStreamWriter.h"
#include "engine/conversion/SortedUnits.h"
#include "engine/conversion/StoreChoiceCheck.h"
#include "engine/progress/ProgressPacer.h"
#include "engine/progress/ProgressSink.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/DataFileReader.h"
#include "formats/tdt/IndexReader.h"
#include "platform/BufferedFileWriter.h"
#include "platform/FileSystem.h"

namespace {
// The failure, told to the user in the words given; the cause names the step, path and error.
ConversionResult Failed(const Result& cause, const wxString& words) {
    ConversionResult result;
    result.Failure = words;
    // A cause that reports success, as when only words are given, becomes a Check failure with no
    // path, so a failed result does not carry a successful Problem; otherwise the cause keeps its
    // step, path and system error under the new words.
    result.Problem =
        cause.Ok() ? Result::Failure(Step::Check, wxString(), words) : cause.Reworded(words);
    return result;
}

// Keeps the cause's own words as the user's line.
ConversionResult Failed(const Result& cause) {
    return Failed(cause, cause.Words());
}

// What the file header states, from the options and what pass 1 learnt.
PlxFileDescription DescribePlxFile(const BlockSummary& summary, const ConversionSettings& settings,
                                   size_t eventChannelCount) {
    PlxFileDescription file;
    // A store code of 0 means no store was chosen, so spikes and continuous data are marked
    // present only when their store has a code.
    file.HasSpikes = settings.SpikeStore.Code != 0;
    file.EventChannelCount = eventChannelCount;
    file.SpikeStoreCode = settings.SpikeStore.Code;
    file.HasContinuous = settings.LfpStore.Code != 0;
    file.SpikeChannelCount = summary.SpikeUnits().size();
    file.ContinuousChannelCount = summary.ContinuousChannels().size();
    file.WaveformLength = summary.WaveformLength();
    file.SpikeSorter = settings.SpikeSorter;
    file.IncludeWaveforms = settings.IncludeWaveforms;
    file.WaveformRate = settings.SpikeStore.Frequency;
    file.StartTime = summary.StartTime();
    file.EndTime = summary.EndTime();
    file.AdcBits = settings.AdcBits;
    file.MaxPreampMillivolts = settings.MaxPreampMillivolts;
    file.TimestampRate = settings.TimestampRate;
    return file;
}

// Writes the file header, then one spike-channel header per channel with units (only when a spike
// store is chosen), then the event headers in the order EventChannels::Channels gives them, then
// the continuous channel headers when an LFP store is chosen. Returns false at the first refused
// write, leaving the caller to read the writer's failure.
bool WriteHeaders(CheckedOutput& out, const BlockSummary& summary,
                  const ConversionSettings& settings,
                  const std::vector<EventChannels::Channel>& eventChannels) {
    if (!out.PutRecord(summary.Header(), FailedCheckId::FileHeaderWritten)) {
        return false;
    }
    if (settings.SpikeStore.Code != 0) {
        // Every spike-channel header takes the same sort method, looked up from the sorter name
        // and the waveform length.
        const int32_t sortMethod =
            SorterRowFor(settings.SpikeSorter, summary.WaveformLength()).SortMethod;
        for (const auto& [channel, units] : summary.SpikeUnits()) {
            if (!out.PutRecord(MakeSpikeChannelHeader(channel, units.size(), sortMethod),
                               FailedCheckId::ChannelHeaderWritten)) {
                return false;
            }
        }
    }
    for (const EventChannels::Channel& channel : eventChannels) {
        if (!out.PutRecord(channel.Header, FailedCheckId::EventHeaderWritten)) {
            return false;
        }
    }
    if (settings.LfpStore.Code != 0) {
        for (uint16_t channel : summary.ContinuousChannels()) {
            if (!out.PutRecord(MakeContinuousChannelHeader(channel, settings.LfpStore.Frequency),
                               FailedCheckId::SlowChannelHeaderWritten)) {
                return false;
            }
        }
    }
    return true;
}

ConversionResult WriteFailed(const PlxOutputFile& output, const Result& cause) {
    // The system's reason, where the failed write gave one, said here once.
    const wxString why = cause.SystemError() != 0 ? SystemReason(cause.SystemError())
                                                  : wxString("disk full or I/O error");
    // The output's LeftAsItWas text follows, so the user learns what became of the PLX path.
    return Failed(cause, "writing the PLX file failed (" + why + "); " + output.LeftAsItWas());
}

// The Stop step and the Stopped flag let callers tell a requested stop from an error, although
// Failure is filled in for both.
ConversionResult Stopped(const PlxOutputFile& output) {
    const wxString words = "stopped at a failed check, as asked; " + output.LeftAsItWas();
    ConversionResult result = Failed(Result::Failure(Step::Stop, wxString(), words));
    result.Stopped = true;
    return result;
}

// Used both when pass 1's read fails and when pass 2 runs out of records before the count pass 1
// saw.
ConversionResult IndexReadFailed(const ConversionSettings& settings, const Result& cause) {
    return Failed(cause, wxString::Format("reading the index file %s failed", settings.TsqPath));
}

// Opens an input of the conversion; a failure is told in the words given.
bool OpenInput(FileSystem& files, File& file, const wxString& path, const wxString& words,
               ConversionResult& failure) {
    // On failure the caller receives the result through `failure` and returns it unchanged.
    const Result opened = files.OpenForReading(file, path);
    if (!opened) {
        failure = Failed(opened, words);
        return false;
    }
    return true;
}
} // namespace

ConversionResult ConvertBlock(const ConversionSettings& settings, ProgressSink& progress) {
    // Sends every file and folder call to SystemFileSystem.
    return ConvertBlock(settings, progress, SystemFileSystem());
}

ConversionResult ConvertBlock(const ConversionSettings& settings, ProgressSink& progress,
                              FileSystem& files) {
    // A block whose PLX file can never be put in place is not worth converting.
    if (const wxString refusal = PlxOutputFile::FolderInTheWay(settings.PlxPath, files);
        !refusal.empty()) {
        return Failed(Result::Failure(Step::Check, settings.PlxPath, refusal));
    }
    ConversionResult failed;
    File index;
    // Both inputs are opened before the output is created, so a missing index or data file returns
    // before PlxOutputFile::Create is called.
    if (!OpenInput(files, index, settings.TsqPath,
                   wxString::Format("cannot open the index file %s", settings.TsqPath), failed)) {
        return failed;
    }
    File data;
    if (!OpenInput(files, data, settings.TevPath,
                   wxString::Format("cannot open the data file %s", settings.TevPath), failed)) {
        return failed;
    }
    SortedUnits units;
    const ResultOr<uint64_t> indexBytes = index.Length();
    if (!indexBytes) {
        return Failed(indexBytes.Failure());
    }
    // The index length divided by the record size is the record count SortedUnits is loaded for.
    // With records of 40 bytes, 4,000 bytes gives 100; integer division drops a trailing partial
    // record.
    if (const Result loaded =
            units.Load(settings, indexBytes.Value() / sizeof(TankIndexRecord), files);
        !loaded) {
        return Failed(loaded);
    }
    PlxOutputFile output(settings.PlxPath, files);
    wxString failure;
    // Create fills `failure` with the user's words when it fails; the same string is reused by
    // Commit.
    if (Result created = output.Create(failure); !created) {
        return Failed(created, failure);
    }

    IndexReader reader(index);
    ClippedSamples clipped(settings);
    SevStreamWriter channelFiles(settings, files, clipped);
    // The index is read twice, and the samples of a stream kept in .sev files once.
    progress.ByteTotal = 2 * reader.Length() + channelFiles.BytesToRead();
    ProgressPacer pacer(progress);
    const RecordAcceptance acceptance(settings);
    EventChannels events(settings.EventStores);
    ChosenStoresMet chosen(settings);

    // Pass 1: learn everything the headers state.
    BlockSummary summary;
    IndexDamage damage; // learnt on the way, so the index is read no more often than before
    uint64_t recordCount = 0;
    TankIndexRecord record;
    // Every record passes through units.Apply with its ordinal, and through the damage and chosen
    // notes, before any filtering. Pass 2 applies the same ordinals, so both passes see the same
    // units.
    while (reader.Next(record)) {
        units.Apply(recordCount, record);
        ++recordCount;
        damage.Note(record);
        chosen.Note(record);
        // The .sev writer claims its stream's records first; they are counted there and never
        // reach the strobe or export branches.
        if (channelFiles.TakesRecord(record)) {
            channelFiles.Count(record, summary);
        } else if (IsStrobeRecord(record.Type)) {
            // The `continue` below also skips the stop check and the progress report for that
            // record.
            if (!events.Count(record)) {
                continue; // passed over without a report
            }
            summary.AddAccepted(record, settings.IncludeWaveforms);
        } else if (RecordAcceptance::IsExportType(record.Type)) {
            if (!acceptance.Accepts(record)) {
                continue; // passed over without a report
            }
            summary.AddAccepted(record, settings.IncludeWaveforms);
        } else if (record.Type == Mark) {
            summary.AddMark(record);
        }
        // Checked after each handled record, so a stop asked at a failed check ends the conversion
        // before any header is written.
        if (StopAskedAtFailedCheck()) {
            return Stopped(output);
        }
        // Progress in pass 1 is the index position alone, the first of the two index readings in
        // ByteTotal.
        pacer.Report(reader.Position());
    }
    // Headers built from part of an index would describe a file that is not the block.
    if (reader.ReadFailed()) {
        return IndexReadFailed(settings, reader.Failure());
    }
    // Runs after the loop, once every indexed record has been counted.
    channelFiles.CountUnindexed(summary);
    // A block without what was chosen fails before anything of its PLX file is written.
    chosen.NoteChannelFiles(settings.LfpStore.Code, channelFiles.FilesHeld());
    if (const wxString unmet = chosen.Problem(); !unmet.empty()) {
        // When the check has no cause of its own, the index file is named as the path.
        const Result cause = chosen.Cause().Ok()
                                 ? Result::Failure(Step::Check, settings.TsqPath, unmet)
                                 : chosen.Cause();
        return Failed(cause, unmet + "; " + output.LeftAsItWas());
    }
    // Taken after the loop, when the reader has seen the whole index.
    damage.FragmentBytes = reader.FragmentBytes();
    // Kept before the rewind as pass 2's progress offset, since both readings of the index count
    // toward ByteTotal.
    const uint64_t indexLength = reader.Length();
    if (!reader.Rewind()) {
        return Failed(reader.Failure(),
                      wxString::Format("cannot read the index file %s again", settings.TsqPath));
    }

    // Channels are numbered only after pass 1, once each offset store has been matched to its
    // onset store, because each match takes a numbered channel of its own.
    if (wxString why; !events.Number(why)) {
        return Failed(Result::Failure(Step::Check, wxString(), why));
    }
    const std::vector<EventChannels::Channel> eventChannels = events.Channels();
    // The per-channel counts EventChannels kept in pass 1 go into the summary under the channel
    // numbers just given.
    for (const EventChannels::Channel& channel : eventChannels) {
        summary.CountEvents(channel.Header.Channel, channel.Events);
    }
    // The file header is completed only now, with every count known, because it is the first thing
    // written.
    CompleteFileHeader(summary.Header(), DescribePlxFile(summary, settings, eventChannels.size()));
    BufferedFileWriter writer(output.Output());
    CheckedOutput out(writer);
    if (!WriteHeaders(out, summary, settings, eventChannels)) {
        return WriteFailed(output, writer.Failure());
    }
    // A stop asked while headers were written is honoured before any data block.
    if (StopAskedAtFailedCheck()) {
        return Stopped(output);
    }

    // Pass 2: one data block per accepted record, in index order. It takes exactly the records
    // pass 1 counted, so the blocks agree with the header even if the index grew meanwhile.
    DataFileReader samples(data);
    DataBlockWriter blocks(settings, summary.StartTime(), samples, out, clipped);
    uint64_t recordsAgain = 0;
    // Stops at recordCount even if the index has more records now. If reader.Next fails first,
    // recordsAgain stays short, and the check below reports it.
    while (recordsAgain < recordCount && reader.Next(record)) {
        units.Apply(recordsAgain, record);
        ++recordsAgain;
        if (channelFiles.TakesRecord(record)) {
            if (!channelFiles.Write(record, summary.StartTime(), out)) {
                return WriteFailed(output, writer.Failure());
            }
        } else if (IsStrobeRecord(record.Type) || RecordAcceptance::IsExportType(record.Type)) {
            int16_t eventChannel = 0;
            int16_t eventUnit = 0;
            // Strobe records are placed by EventChannels, which also gives their channel and unit;
            // other exported records meet the same acceptance test as in pass 1.
            if (IsStrobeRecord(record.Type) ? !events.Place(record, eventChannel, eventUnit)
                                            : !acceptance.Accepts(record)) {
                continue;
            }
            bool written = true;
            // Stream and snippet records have writers of their own; every other accepted type is
            // written as an event, with channel and unit 0 unless Place set them.
            switch (record.Type) {
            case Stream:
                written = blocks.WriteContinuous(record);
                break;
            case Snip:
                written = blocks.WriteSpike(record);
                break;
            default:
                written = blocks.WriteEvent(record, eventChannel, eventUnit);
                break;
            }
            if (!written) {
                return WriteFailed(output, writer.Failure());
            }
            if (StopAskedAtFailedCheck()) {
                return Stopped(output);
            }
        }
        // Pass 2's index position is added to the first full reading, plus the .sev bytes done so
        // far.
        pacer.Report(indexLength + reader.Position() + channelFiles.BytesDone());
    }
    if (recordsAgain < recordCount) {
        return IndexReadFailed(settings, reader.Failure());
    }
    // The .sev samples not written with an indexed record go last, with their progress counted
    // after both index readings.
    if (!channelFiles.WriteUnindexed(out, pacer, 2 * indexLength)) {
        return WriteFailed(output, writer.Failure());
    }

    // Finish empties the buffer; the file is committed under its final name only after that
    // succeeds.
    if (!out.Finish()) {
        return WriteFailed(output, writer.Failure());
    }
    if (Result committed = output.Commit(failure); !committed) {
        return Failed(committed, failure);
    }
    ConversionResult result;
    result.Completed = true;
    // A data-file read failure is kept in preference to a .sev read failure; only one of them is
    // reported here.
    result.DataReadProblem =
        samples.Failure().Ok() ? channelFiles.ReadFailure() : samples.Failure();
    result.Damage = damage;
    if (!samples.Failure().Ok()) {
        // The failed check names the samples; this says why the disk did not give them.
        result.Warnings.push_back(wxString::Format(
            "reading the data file failed (%s): the samples that could not be read are 0",
            samples.Failure().Words()));
    }
    // Warnings are gathered in a fixed order: data file, .sev files, event values, clipped
    // samples, then tick range.
    const std::vector<wxString> streamFileProblems = channelFiles.Problems();
    result.Warnings.insert(result.Warnings.end(), streamFileProblems.begin(),
                           streamFileProblems.end());
    const std::vector<wxString> eventProblems = events.Warnings();
    result.Warnings.insert(result.Warnings.end(), eventProblems.begin(), eventProblems.end());
    const std::vector<wxString> clippedLines = clipped.Warnings();
    result.Warnings.insert(result.Warnings.end(), clippedLines.begin(), clippedLines.end());
    // The range is checked against the latest tick of any data block from either writer.
    if (const wxString ticks = TickRangeWarning(
            std::max(blocks.LatestTicks(), channelFiles.LatestTicks()), settings.TimestampRate);
        !ticks.empty()) {
        result.Warnings.push_back(ticks);
    }
    return result;
}
