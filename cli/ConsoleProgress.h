#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/progress/BatchProgress.h"
#include "engine/progress/ProgressSink.h"

// Progress of a command-line tool's batch on stderr: on a terminal a bar redrawn in place under
// the item's title, with how long the batch will take yet once that can be told; otherwise one
// line (the title) per item.
class ConsoleProgress : public ProgressSink {
public:
    explicit ConsoleProgress(const Clock& clock = SystemClock());

    // The batch starts: the bytes of each of its items, in the order they will come. Without
    // it no time left is told.
    void StartBatch(const std::vector<uint64_t>& itemBytes) { m_batch.Plan(itemBytes); }
    // The next item of the batch will not be worked on.
    void LeaveOutItem() { m_batch.LeaveOutNext(); }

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
    BatchProgress m_batch;
    size_t m_lastLength = 0; // of the bar's line as last drawn, to blank what a shorter one leaves
};
