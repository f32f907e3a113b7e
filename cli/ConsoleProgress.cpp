#include "ConsoleProgress.h"

#include <cstdio>

#include <unistd.h>

ConsoleProgress::ConsoleProgress() : m_terminal(isatty(STDERR_FILENO) == 1) {}

void ConsoleProgress::Start(const std::string& title) {
    m_title = title;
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
    }
}

void ConsoleProgress::ShowFilePercent(int32_t percent) {
    LastPercent = percent;
    if (m_terminal) {
        Draw();
    }
}

void ConsoleProgress::Draw() {
    constexpr int kWidth = 30;
    const int filled = LastPercent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", m_title.c_str(),
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), LastPercent);
    std::fflush(stderr);
    m_barShown = true;
}
