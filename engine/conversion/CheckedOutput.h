#pragma once

#include <cstddef>
#include <cstdint>

#include "base/FailedCheck.h"
#include "platform/BufferedFileWriter.h"

// The function a conversion's failed checks are reported in, as the failed-check box and
// vorlend-cli's warning name it: the engine's entry point, wherever in its passes the check is.
inline constexpr char kConvertBlockFunction[] = "ConvertBlock";

// The PLX output as the conversion writes it: each record must go out whole, and a record the
// file refuses is reported under that record's check. Writes are buffered, so a refusal can
// surface only at the final flush; it is then reported for the last record written, the one
// whose bytes were surely still waiting.
class CheckedOutput {
public:
    explicit CheckedOutput(BufferedFileWriter& writer) : m_writer(writer) {}

    // False once the file has refused anything: the block cannot be completed.
    bool Put(const void* data, size_t bytes, FailedCheckId check) {
        m_lastCheck = check;
        if (m_writer.Write(data, bytes) != bytes) {
            REPORT_FAILED_CHECK(kConvertBlockFunction, check);
            return false;
        }
        return true;
    }

    template <typename Record> bool PutRecord(const Record& record, FailedCheckId check) {
        return Put(&record, sizeof record, check);
    }

    // The samples that follow a data block's header, in A/D counts.
    bool PutSamples(const int16_t* counts, uint32_t count) {
        return Put(counts, count * sizeof(int16_t), FailedCheckId::SamplesWritten);
    }

    bool Finish() {
        if (!m_writer.Flush()) {
            REPORT_FAILED_CHECK(kConvertBlockFunction, m_lastCheck);
            return false;
        }
        return true;
    }

private:
    BufferedFileWriter& m_writer;
    FailedCheckId m_lastCheck = FailedCheckId::FileHeaderWritten;
};
