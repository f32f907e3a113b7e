#pragma once

#include <cstddef>

#include "base/FailedCheck.h"
#include "platform/BufferedFileWriter.h"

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
            REPORT_FAILED_CHECK("VorlendApp::DoConversion", check);
            return false;
        }
        return true;
    }

    template <typename Record> bool PutRecord(const Record& record, FailedCheckId check) {
        return Put(&record, sizeof record, check);
    }

    bool Finish() {
        if (!m_writer.Flush()) {
            REPORT_FAILED_CHECK("VorlendApp::DoConversion", m_lastCheck);
            return false;
        }
        return true;
    }

private:
    BufferedFileWriter& m_writer;
    FailedCheckId m_lastCheck = FailedCheckId::FileHeaderWritten;
};
