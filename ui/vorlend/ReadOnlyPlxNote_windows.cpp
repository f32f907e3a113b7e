#include "ui/vorlend/OverwriteQuestion.h"

// Windows refuses to rename a file over one that carries the read-only attribute: the
// conversion of the block fails at its last step and the old file stays.
wxString ReadOnlyPlxNote() {
    return "The file is read-only, and Windows will not let it be replaced: the block will not be "
           "converted and the file stays as it is. Clear its Read-only attribute (Properties) to "
           "replace it.";
}
