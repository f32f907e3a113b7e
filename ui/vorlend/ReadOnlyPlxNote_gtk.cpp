#include "ui/vorlend/OverwriteQuestion.h"

// The new PLX file is written beside the old one and renamed over it, which the folder's
// permissions allow whatever the old file's are; the new file can be written.
wxString ReadOnlyPlxNote() {
    return "The file is read-only. Yes replaces it with a new file, which is not read-only.";
}
