/*
 * Turns what went wrong in a block into one-line words for the user. Failed checks get their texts
 * from the kWords table, indexed by FailedCheckId, and Filled puts the block name, count and file
 * extension into them. Counts are grouped by thousands with GroupedCount. Folder problems are
 * worded from a BlockFolderLook, and the system's reason is added in brackets through
 * WithSystemReason or Because. WithSystemReason adds it only where the words do not hold it
 * already.
 */
#include "engine/batch/ProblemWords.h"

#include "base/Result.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"

namespace {

// "%b" stands for the block's name, "%n" for a count, "%f" for the file's extension. A counted
// text has a form for one failure and one for more.
struct CheckWords {
    // Decides both which extension %f becomes and which of the subject's paths FileOfCheck returns
    // for the check.
    CheckedFile File;
    // The text for a single failure as it happens; it holds no %n, since FailedCheckSentence
    // passes no count.
    const char* Once;
    // Chosen when the count is exactly 1, so "1 spike waveform" never reads as plural.
    const char* CountedOne;
    const char* CountedMany;
};

// In the order of FailedCheckId.
const CheckWords kWords[kFailedCheckIdCount] = {
    {CheckedFile::Plx,
     "the PLX file would not take its file header: the disk may be full, or the file may not be "
     "written",
     "%b's PLX file would not take its file header: the disk may be full",
     "%b's PLX file would not take its file header %n times: the disk may be full"},
    {CheckedFile::Plx,
     "the PLX file would not take the header of a spike channel: the disk may be full, or the "
     "file may not be written",
     "%b's PLX file would not take the header of a spike channel: the disk may be full",
     "%b's PLX file would not take %n headers of spike channels: the disk may be full"},
    {CheckedFile::Plx,
     "the PLX file would not take the header of the event channel: the disk may be full, or the "
     "file may not be written",
     "%b's PLX file would not take the header of the event channel: the disk may be full",
     "%b's PLX file would not take %n headers of the event channel: the disk may be full"},
    {CheckedFile::Plx,
     "the PLX file would not take the header of a continuous channel: the disk may be full, or "
     "the file may not be written",
     "%b's PLX file would not take the header of a continuous channel: the disk may be full",
     "%b's PLX file would not take %n headers of continuous channels: the disk may be full"},
    {CheckedFile::Plx,
     "the PLX file would not take the header of a data block: the disk may be full, or the file "
     "may not be written",
     "%b's PLX file would not take the header of a data block: the disk may be full",
     "%b's PLX file would not take %n headers of data blocks: the disk may be full"},
    {CheckedFile::Plx,
     "the PLX file would not take the samples of a data block: the disk may be full, or the file "
     "may not be written",
     "%b's PLX file would not take the samples of a data block: the disk may be full",
     "%b's PLX file would not take the samples of %n data blocks: the disk may be full"},
    {CheckedFile::Data,
     "this spike's waveform lies where the data file cannot be read: %b's %f is not where its "
     "index says",
     "1 spike waveform of %b could not be found: its %f cannot be read where the index says",
     "%n spike waveforms of %b could not be found: its %f cannot be read where the index says"},
    {CheckedFile::Data,
     "the data file ends before this spike's waveform: %b's %f is shorter than its index says",
     "1 spike waveform of %b could not be read in full: its %f ends early",
     "%n spike waveforms of %b could not be read in full: its %f ends early"},
    {CheckedFile::Data,
     "these continuous samples lie where the data file cannot be read: %b's %f is not where its "
     "index says",
     "1 stretch of continuous samples of %b could not be found: its %f cannot be read where the "
     "index says",
     "%n stretches of continuous samples of %b could not be found: its %f cannot be read where "
     "the index says"},
    {CheckedFile::Data,
     "the data file ends before these continuous samples: %b's %f is shorter than its index says",
     "1 stretch of continuous samples of %b could not be read in full: its %f ends early",
     "%n stretches of continuous samples of %b could not be read in full: its %f ends early"},
    {CheckedFile::Index,
     "this spike's waveform is longer than 256 samples, which a PLX file's reader may not "
     "expect: %b's %f says so; it is written whole",
     "1 spike waveform of %b is longer than 256 samples: it was written whole",
     "%n spike waveforms of %b are longer than 256 samples: they were written whole"},
    {CheckedFile::Index,
     "this spike's waveform is not stored as 32-bit floats, as %b's %f says: it is read as floats "
     "all the same, so its values are likely wrong",
     "1 spike waveform of %b is not stored as 32-bit floats: it was read as floats, and its "
     "values are likely wrong",
     "%n spike waveforms of %b are not stored as 32-bit floats: they were read as floats, and "
     "their values are likely wrong"},
    {CheckedFile::Index,
     "these continuous samples are in a sample format Vorlend does not know: %b's %f names one "
     "other than 0 to 3; they are left out",
     "1 record of %b has a sample format Vorlend does not know: its samples were left out",
     "%n records of %b have a sample format Vorlend does not know: their samples were left out"},
};

// The id's value is used unchecked as the table index, so it must be below kFailedCheckIdCount.
const CheckWords& WordsOf(FailedCheckId id) {
    return kWords[static_cast<int>(id)];
}

const char* ExtensionOf(CheckedFile file) {
    switch (file) {
    case CheckedFile::Index:
        return ".tsq";
    case CheckedFile::Data:
        return ".tev";
    case CheckedFile::Plx:
        return ".plx";
    }
    // Reached only for a value outside the three enumerators; %f then becomes empty.
    return "";
}

// A null text gives an empty string. Each placeholder is replaced wherever it appears, in the
// order %b, %n, %f.
wxString Filled(const char* text, const wxString& block, const wxString& count, CheckedFile file) {
    // A check added without its words has none: the table's test fails on it.
    wxString filled(text ? text : "");
    filled.Replace("%b", block);
    filled.Replace("%n", count);
    filled.Replace("%f", ExtensionOf(file));
    return filled;
}

} // namespace

CheckedFile FileOfCheck(FailedCheckId id) {
    return WordsOf(id).File;
}

wxString FileOfCheck(FailedCheckId id, const FailedCheckSubject& subject) {
    switch (FileOfCheck(id)) {
    case CheckedFile::Index:
        return subject.IndexFile;
    case CheckedFile::Data:
        return subject.DataFile;
    case CheckedFile::Plx:
        return subject.PlxFile;
    }
    return wxString();
}

wxString FailedCheckSentence(FailedCheckId id, const FailedCheckSubject& subject) {
    // A subject with no block name reads as "the block", so the sentence never has a gap where the
    // name goes.
    const wxString block = subject.Block.empty() ? wxString("the block") : subject.Block;
    // The count is empty because Once texts carry no %n.
    return Filled(WordsOf(id).Once, block, wxString(), FileOfCheck(id));
}

wxString CountedFailedCheckSentence(FailedCheckId id, uint64_t count, const wxString& block) {
    const CheckWords& words = WordsOf(id);
    // A count of 1 picks CountedOne; 2230 picks CountedMany with %n as "2 230". A count of 0 also
    // takes the many form.
    return Filled(count == 1 ? words.CountedOne : words.CountedMany, block, GroupedCount(count),
                  words.File);
}

std::vector<wxString> IndexWarnings(const IndexDamage& damage) {
    std::vector<wxString> warnings;
    // A trailing partial record is worded with its size, for example 1 as "1 byte" and 1500 as "1
    // 500 bytes".
    if (damage.FragmentBytes > 0) {
        warnings.push_back("the index ends " + GroupedCount(damage.FragmentBytes) +
                           (damage.FragmentBytes == 1 ? " byte" : " bytes") +
                           " into a record: the copy may have been cut short, or the block was "
                           "still being recorded; that record was left out");
    }
    // Warns only when a start mark was seen but no stop mark. An index with neither mark gets no
    // warning here.
    if (damage.StartMarked && !damage.StopMarked) {
        warnings.push_back("the block has no end mark: it may still have been recording");
    }
    // More than half: an index with a few records of a new kind is still a block's index.
    if (damage.UnknownRecords * 2 > damage.Records) {
        warnings.push_back(GroupedCount(damage.UnknownRecords) + " of the index's " +
                           GroupedCount(damage.Records) +
                           " records are of types no recording writes: the .tsq may not be a "
                           "block's index");
    }
    return warnings;
}

wxString GroupedCount(uint64_t count) {
    // Cast to unsigned long long so %llu matches the argument on every platform.
    wxString digits = wxString::Format("%llu", static_cast<unsigned long long>(count));
    // Spaces go in from the right, so earlier offsets stay valid. For "1234567": at 7 the space
    // goes in at 4, giving "1234 567"; at 4 it goes in at 1, giving "1 234 567"; the loop stops at
    // 1. Three digits or fewer stay as they are.
    for (size_t at = digits.length(); at > 3; at -= 3) {
        digits.insert(at - 3, " ");
    }
    return digits;
}

namespace {

// The system's reason of a failure, in brackets after what could not be done.
wxString Because(const Result& failure) {
    // Adds the brackets whether or not a system error is set; WithSystemReason is the variant that
    // checks first.
    return " (" + SystemReason(failure.SystemError()) + ")";
}

wxString MissingBlockFile(const BlockFile& file, const char* kind, const char* extension) {
    // Only a folder in the file's place or a hidden-only file get words of their own. Absent, and
    // Found (which callers reach only for the other file), fall to the generic "no … file" text.
    switch (file.How) {
    case BlockFileFound::Folder:
        return wxString::Format("%s is a folder, not the block's %s file", file.Name, kind);
    case BlockFileFound::HiddenOnly:
        return wxString::Format("its only %s file, %s, is hidden", kind, file.Name);
    case BlockFileFound::Absent:
    case BlockFileFound::Found:
        break;
    }
    return wxString::Format("no %s file (%s) in the folder", kind, extension);
}

} // namespace

wxString BlockFolderProblem(const BlockFolderLook& look) {
    switch (look.State) {
    case FolderState::Block:
        return wxString();
    case FolderState::NoFolder:
        return "there is no such folder";
    case FolderState::NotAFolder:
        return "it is not a folder";
    case FolderState::Unreadable:
        return "the folder cannot be read" + Because(look.Failure);
    case FolderState::NothingOfABlock:
        return "no index file (.tsq) or data file (.tev) in the folder";
    case FolderState::LacksAFile:
        break;
    }
    // Only one file is described. The index is described whenever it was not found, even if the
    // data file is missing too.
    return look.Index.How != BlockFileFound::Found ? MissingBlockFile(look.Index, "index", ".tsq")
                                                   : MissingBlockFile(look.Data, "data", ".tev");
}

wxString WithSystemReason(const wxString& words, const Result& failure) {
    // With no system error, or when the words already contain the reason text, they are returned
    // unchanged, so the reason is said once.
    if (failure.SystemError() == 0 || words.Contains(SystemReason(failure.SystemError()))) {
        return words;
    }
    return words + Because(failure);
}

wxString BlockFileUnreadable(const Result& failure) {
    // As the conversion says it when the file does not open then.
    const wxString kind = failure.Path().Lower().EndsWith(".tsq") ? "index" : "data";
    // Only a failure at the open step says "open"; any other step, such as sizing, says "read".
    const wxString verb = failure.FailedStep() == Step::Open ? "open" : "read";
    return WithSystemReason("cannot " + verb + " the " + kind + " file " + failure.Path(), failure);
}

wxString IndexUnreadable(const wxString& indexPath, const Result& failure) {
    // Shows only the display name of the index path, not the whole path, and always adds the
    // bracketed reason.
    return "the index file " + DisplayNameOf(indexPath) + " cannot be read" + Because(failure);
}

wxString TankUnreadable(const wxString& tankFolder, const Result& failure) {
    return "the tank folder " + tankFolder + " cannot be read" + Because(failure);
}

wxString NoBlockInTank(const wxString& tankFolder) {
    // Lists the two files a folder needs to count as a block, so the user sees what was looked
    // for.
    return "no block folder (a folder holding a .tsq and a .tev file) was found in " + tankFolder;
}
