#include "ui/brindle/BrindleConfig.h"

#include "ui/common/ProgramConfig.h"

std::unique_ptr<wxConfigBase> OpenBrindleConfig() {
    return OpenProgramConfig("Brindle");
}

namespace {
constexpr char kIntoSortFile[] = "sort file";
constexpr char kIntoIndex[] = "index";
} // namespace

UnitsDestination RememberedUnitsDestination() {
    const std::unique_ptr<wxConfigBase> config = OpenBrindleConfig();
    UnitsDestination destination;
    if (config->Read(kUnitsIntoKey, wxString()) == kIntoSortFile) {
        destination.Into = UnitsInto::SortFile;
    }
    destination.SortName = config->Read(kSortNameKey, destination.SortName);
    return destination;
}

void RememberUnitsDestination(const UnitsDestination& destination) {
    const std::unique_ptr<wxConfigBase> config = OpenBrindleConfig();
    config->Write(kUnitsIntoKey,
                  destination.Into == UnitsInto::SortFile ? kIntoSortFile : kIntoIndex);
    config->Write(kSortNameKey, destination.SortName);
    config->Flush();
}
