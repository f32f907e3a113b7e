#pragma once

#include <string>

#include "engine/progress/ProgressSink.h"

// Progress of a command-line tool's batch on stderr: on a terminal a bar redrawn in place under
// the item's title, otherwise one line (the title) per item.
class ConsoleProgress : public ProgressSink {
public:
    ConsoleProgress();

    // An item starts: "Block 2 of 5: Block-7", "File 1 out of 3: a.plx".
    void Start(const std::string& title);
    // The item ended: the bar's line is done with.
    void End() { BreakLine(); }
    // Ends a bar line so that a message can stand on its own line.
    void BreakLine();

protected:
    void ShowFilePercent(int32_t percent) override;

private:
    void Draw();

    bool m_terminal;
    bool m_barShown = false;
    std::string m_title;
};
