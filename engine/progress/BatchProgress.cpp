#include "engine/progress/BatchProgress.h"

#include <algorithm>
#include <numeric>

BatchProgress::BatchProgress(const Clock& clock) : m_timeLeft(clock) {}

void BatchProgress::Plan(std::vector<uint64_t> itemBytes) {
    m_items = std::move(itemBytes);
    m_next = 0;
    m_started = false;
    m_total = std::accumulate(m_items.begin(), m_items.end(), uint64_t{0});
    m_before = 0;
    m_withinItem = 0;
    m_estimate.reset();
    m_timeLeftWords.clear();
    m_timeLeft.Start();
}

void BatchProgress::FinishCurrent() {
    if (m_started) {
        m_before += m_items[m_next - 1];
        m_started = false;
    }
    m_withinItem = 0;
}

void BatchProgress::StartNext() {
    FinishCurrent();
    m_started = m_next < m_items.size();
    if (m_started) {
        ++m_next;
    }
    Estimate();
}

void BatchProgress::LeaveOutNext() {
    FinishCurrent();
    if (m_next < m_items.size()) {
        m_total -= m_items[m_next];
        m_items[m_next] = 0;
        ++m_next;
        Estimate();
    }
}

void BatchProgress::ItemAt(int32_t percent) {
    if (!m_started) {
        return;
    }
    const uint64_t itemBytes = m_items[m_next - 1];
    const auto clamped = static_cast<unsigned __int128>(std::clamp(percent, 0, 100));
    m_withinItem = static_cast<uint64_t>(itemBytes * clamped / 100u);
    Estimate();
}

uint64_t BatchProgress::BytesDone() const {
    return m_before + m_withinItem;
}

int BatchProgress::Share(int range) const {
    if (m_total == 0 || range <= 0) {
        return 0;
    }
    const auto scaled = static_cast<unsigned __int128>(BytesDone()) * static_cast<unsigned>(range);
    return static_cast<int>(scaled / m_total);
}

void BatchProgress::Estimate() {
    const std::optional<std::chrono::seconds> left = m_timeLeft.Update(BytesDone(), m_total);
    // Once there is a figure it stays until a better one comes: a question asked between two
    // blocks is no reason to stop saying how long the rest will take.
    if (left) {
        m_estimate = left;
        m_timeLeftWords = TimeLeftInWords(*left);
    }
}
