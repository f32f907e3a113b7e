#include "ui/brindle/BrindleConfig.h"

#include "ui/common/ProgramConfig.h"

std::unique_ptr<wxConfigBase> OpenBrindleConfig() {
    return OpenProgramConfig("Brindle");
}
