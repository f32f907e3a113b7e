#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "engine/progress/Clock.h"
#include "engine/progress/TimeLeft.h"

// How far a whole batch has got, measured in the bytes of its items' files rather than in items
// done, so that a large block moves the bar as far as it weighs and a small one hardly at all;
// and how long the rest will take. The items come one after the other in the planned order;
// each is either started or left out (its bytes then leave the total).
class BatchProgress {
public:
    explicit BatchProgress(const Clock& clock = SystemClock());

    // The batch starts: the bytes of each of its items, in the order they will come.
    void Plan(std::vector<uint64_t> itemBytes);
    // The next planned item starts; the one before it counts as done, however far it got.
    void StartNext();
    // The next planned item will not be worked on.
    void LeaveOutNext();
    // The item at hand has got that far by its engine's rule (0 to 100).
    void ItemAt(int32_t percent);

    // While the user is asked something, time does not count as work.
    void PauseClock() { m_timeLeft.Pause(); }
    void ResumeClock() { m_timeLeft.Resume(); }

    uint64_t BytesDone() const;
    uint64_t BytesTotal() const { return m_total; }
    // The share done on a scale of 0 to `range`, rounded down: full only when every byte is.
    int Share(int range) const;
    // How long the rest will take, once that can be estimated: in words, empty before.
    const wxString& TimeLeftWords() const { return m_timeLeftWords; }
    std::optional<std::chrono::seconds> TimeLeftEstimate() const { return m_estimate; }

private:
    // The item at hand, if any, is over: all its bytes count as done.
    void FinishCurrent();
    void Estimate();

    std::vector<uint64_t> m_items;
    size_t m_next = 0;         // the next planned item
    bool m_started = false;    // an item is being worked on (the one before m_next)
    uint64_t m_total = 0;      // of the items done, at hand and to come
    uint64_t m_before = 0;     // bytes of the items before the one at hand
    uint64_t m_withinItem = 0; // bytes done of the item at hand
    TimeLeft m_timeLeft;
    std::optional<std::chrono::seconds> m_estimate;
    wxString m_timeLeftWords;
};
