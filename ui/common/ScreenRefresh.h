#pragma once

class wxWindow;

// Brings a shown window up to date on screen while the program works outside the event loop:
// the toolkit lays out and paints what changed, and nothing else of the program runs. This is
// the one place that knows how a toolkit does that; a port gives it its platform's form.
// Input that arrived meanwhile (a click, a key press, a wheel turn) is taken off the queue and
// dropped: it reaches no window of the program, now or later, so it can neither act on the
// window nor answer a question the program asks after it. A hidden window is left alone.
void ShowOnScreenNow(wxWindow& window);
