#include "ui/vorlend/ChoiceEntries.h"

// Windows' list controls add an entry in the same time however many they hold.
void PrepareChoiceForEntries(wxChoice&, size_t) {}
