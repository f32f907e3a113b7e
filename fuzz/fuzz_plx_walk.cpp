// The PLX header and data block walk (PlxBlockWalker) over arbitrary PLX bytes. Input: a 16-bit
// buffer size for the walker, then the PLX file's bytes.
//
// Beyond not crashing: whatever its buffer size, the walker hands out exactly the block headers,
// at exactly the positions, that a plain reading of the bytes finds; it reads the file header as
// it is; its position never passes the file's end; and it never takes the end of a file for a
// read error.

#include "FuzzSupport.h"
#include "formats/plx/PlxBlockWalker.h"
#include "platform/FileSystem.h"

#include <wx/file.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "/walk.plx";
    fuzz::InputReader input(data, size);
    const size_t bufferBytes = input.Take<uint16_t>();
    const std::vector<uint8_t> bytes = input.Rest();
    fuzz::WriteFile(path, bytes);
    const std::vector<fuzz::ReferenceBlock> expected = fuzz::ReferencePlxBlocks(bytes);

    wxFile fileOpened(fuzz::ToWx(path), wxFile::read);
    File file = File::Adopt(fileOpened, fuzz::ToWx(path));
    FUZZ_REQUIRE(file.IsOpened(), "");
    PlxBlockWalker walker(file, bufferBytes);
    FUZZ_REQUIRE(walker.Length() == bytes.size(), "");
    const bool headersRead = walker.ReadHeaders();
    if (bytes.size() >= sizeof(PL_FileHeader)) {
        FUZZ_REQUIRE(std::memcmp(&walker.FileHeader(), bytes.data(), sizeof(PL_FileHeader)) == 0,
                     "file header not as in the file");
    } else {
        FUZZ_REQUIRE(!headersRead, "a file header from a file too short for one");
    }

    size_t count = 0;
    PL_DataBlockHeader header;
    while (walker.Next(header)) {
        FUZZ_REQUIRE(count < expected.size(), "more blocks than the file holds");
        const fuzz::ReferenceBlock& block = expected[count];
        FUZZ_REQUIRE(std::memcmp(&header, &block.Header, sizeof header) == 0,
                     "block " + std::to_string(count) + " differs");
        FUZZ_REQUIRE(walker.Position() == block.EndOfHeader,
                     "block " + std::to_string(count) + " at the wrong position");
        FUZZ_REQUIRE(walker.Position() <= walker.Length(), "");
        FUZZ_REQUIRE(PlxBlockWalker::PayloadBytes(header) % 2 == 0, "");
        ++count;
    }
    FUZZ_REQUIRE(count == expected.size(), "fewer blocks than the file holds");
    FUZZ_REQUIRE(!walker.ReadFailed(), "the end of a file taken for a read error");
    FUZZ_REQUIRE(!walker.Next(header), "a walk that ended went on");
    fuzz::RequireKnownChecks({}, {});
    return 0;
}
