#include "engine/conversion/ConversionEngine.h"

#include <wx/file.h>

#include "base/FailedCheck.h"
#include "engine/conversion/BlockSummary.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/DataBlockWriter.h"
#include "engine/conversion/FileNamingLog.h"
#include "engine/conversion/PlxHeaders.h"
#include "engine/conversion/PlxOutputFile.h"
#include "engine/conversion/RecordAcceptance.h"
#include "engine/progress/ProgressPacer.h"
#include "engine/progress/ProgressSink.h"
#include "formats/tdt/DataFileReader.h"
#include "formats/tdt/IndexReader.h"
#include "platform/BufferedFileWriter.h"
#include "platform/DiskFile.h"

namespace {
ConversionResult Failed(const wxString& reason) {
    ConversionResult result;
    result.Failure = reason;
    return result;
}

bool WriteHeaders(CheckedOutput& out, const BlockSummary& summary,
                  const ConversionSettings& settings) {
    if (!out.PutRecord(summary.Header(), "sizeof(PL_FileHeader) == cnt")) {
        return false;
    }
    if (settings.SpikeStore.Code != 0) {
        const int32_t sortMethod =
            SorterRowFor(settings.SpikeSorter, summary.WaveformLength()).SortMethod;
        for (const auto& [channel, units] : summary.SpikeUnits()) {
            if (!out.PutRecord(MakeSpikeChannelHeader(channel, units.size(), sortMethod),
                               "sizeof(PL_ChanHeader) == cnt")) {
                return false;
            }
        }
    }
    if (settings.EventStore.Code != 0 &&
        !out.PutRecord(MakeStrobedEventHeader(), "sizeof(PL_EventHeader) == cnt")) {
        return false;
    }
    if (settings.LfpStore.Code != 0) {
        for (uint16_t channel : summary.ContinuousChannels()) {
            if (!out.PutRecord(MakeContinuousChannelHeader(channel, settings.LfpStore.Frequency),
                               "sizeof(PL_SlowChannelHeader) == cnt")) {
                return false;
            }
        }
    }
    return true;
}

wxString WriteFailure(const PlxOutputFile& output) {
    return "writing the PLX file failed (disk full or I/O error); " + output.LeftAsItWas();
}

ConversionResult Stopped(const PlxOutputFile& output) {
    ConversionResult result =
        Failed("stopped at a failed check, as asked; " + output.LeftAsItWas());
    result.Stopped = true;
    return result;
}
} // namespace

ConversionResult ConvertBlock(const ConversionSettings& settings, ProgressSink& progress) {
    // A block whose PLX file can never be put in place is not worth converting.
    if (const wxString refusal = PlxOutputFile::FolderInTheWay(settings.PlxPath);
        !refusal.empty()) {
        return Failed(refusal);
    }
    FileNamingLog log;
    wxFile index;
    if (!OpenDiskFileForReading(index, settings.TsqPath)) {
        return Failed(wxString::Format("cannot open the index file %s", settings.TsqPath));
    }
    log.Name(index.fd(), settings.TsqPath);
    wxFile data;
    if (!OpenDiskFileForReading(data, settings.TevPath)) {
        return Failed(wxString::Format("cannot open the data file %s", settings.TevPath));
    }
    log.Name(data.fd(), settings.TevPath);
    PlxOutputFile output(settings.PlxPath);
    wxString failure;
    if (!output.Create(failure)) {
        return Failed(failure);
    }
    log.Name(output.File().fd(), settings.PlxPath);

    IndexReader reader(index);
    progress.ByteTotal = 2 * reader.Length(); // the index is read twice
    ProgressPacer pacer(progress);
    const RecordAcceptance acceptance(settings);

    // Pass 1: learn everything the headers state.
    BlockSummary summary;
    uint64_t recordCount = 0;
    TankIndexRecord record;
    while (reader.Next(record)) {
        ++recordCount;
        if (RecordAcceptance::IsExportType(record.Type)) {
            if (!acceptance.Accepts(record)) {
                continue; // passed over without a report
            }
            summary.AddAccepted(record, settings.IncludeWaveforms);
        } else if (record.Type == Mark) {
            summary.AddMark(record);
        }
        if (StopAskedAtFailedCheck()) {
            return Stopped(output);
        }
        pacer.Report(reader.Position());
    }
    // Headers built from part of an index would describe a file that is not the block.
    if (reader.ReadFailed()) {
        return Failed(wxString::Format("reading the index file %s failed", settings.TsqPath));
    }
    const uint64_t indexLength = reader.Length();
    if (!reader.Rewind()) {
        return Failed(wxString::Format("cannot read the index file %s again", settings.TsqPath));
    }

    CompleteFileHeader(summary, settings);
    BufferedFileWriter writer(output.File());
    CheckedOutput out(writer);
    if (!WriteHeaders(out, summary, settings)) {
        return Failed(WriteFailure(output));
    }
    if (StopAskedAtFailedCheck()) {
        return Stopped(output);
    }

    // Pass 2: one data block per accepted record, in index order. It takes exactly the records
    // pass 1 counted, so the blocks agree with the header even if the index grew meanwhile.
    DataFileReader samples(data);
    DataBlockWriter blocks(settings, summary.StartTime(), samples, out);
    uint64_t recordsAgain = 0;
    while (recordsAgain < recordCount && reader.Next(record)) {
        ++recordsAgain;
        if (RecordAcceptance::IsExportType(record.Type)) {
            if (!acceptance.Accepts(record)) {
                continue;
            }
            bool written = true;
            switch (record.Type) {
            case Stream:
                written = blocks.WriteContinuous(record);
                break;
            case Snip:
                written = blocks.WriteSpike(record);
                break;
            default:
                written = blocks.WriteEvent(record);
                break;
            }
            if (!written) {
                return Failed(WriteFailure(output));
            }
            if (StopAskedAtFailedCheck()) {
                return Stopped(output);
            }
        }
        pacer.Report(indexLength + reader.Position());
    }
    if (recordsAgain < recordCount) {
        return Failed(wxString::Format("reading the index file %s failed", settings.TsqPath));
    }

    if (!out.Finish()) {
        return Failed(WriteFailure(output));
    }
    if (!output.Commit(failure)) {
        return Failed(failure);
    }
    ConversionResult result;
    result.Completed = true;
    return result;
}
