#include "cli/ConsoleProgress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

ConsoleProgress::ConsoleProgress(const Clock& clock)
    : m_terminal(isatty(STDERR_FILENO) == 1), m_batch(clock) {}

void ConsoleProgress::Start(const std::string& title) {
    m_title = title;
    m_batch.StartNext();
    if (m_terminal) {
        // The bar starts empty, though the rule keeps the last item's figure.
        LastPercent = 0;
        Draw();
    } else {
        std::fprintf(stderr, "%s\n", m_title.c_str());
    }
}

void ConsoleProgress::BreakLine() {
    if (m_terminal && m_barShown) {
        std::fputc('\n', stderr);
        m_barShown = false;
        m_lastLength = 0;
    }
}

void ConsoleProgress::ShowFilePercent(int32_t percent) {
    LastPercent = percent;
    m_batch.ItemAt(percent);
    if (m_terminal) {
        Draw();
    }
}

void ConsoleProgress::Draw() {
    constexpr int kWidth = 30;
    const int filled = LastPercent * kWidth / 100;
    std::string line = m_title + " [" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kWidth - filled), ' ') + "] ";
    const std::string percent = std::to_string(LastPercent) + "%";
    line += std::string(4 - std::min<size_t>(4, percent.size()), ' ') + percent;
    const wxString& timeLeft = m_batch.TimeLeftWords();
    if (!timeLeft.empty()) {
        line += "  " + timeLeft.ToStdString();
    }
    const size_t length = line.size();
    if (length < m_lastLength) {
        line += std::string(m_lastLength - length, ' ');
    }
    m_lastLength = length;
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    m_barShown = true;
}
