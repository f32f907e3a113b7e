#include "formats/tdt/StoreCode.h"

wxString StoreCodeToText(uint32_t code) {
    char bytes[5] = {};
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    }
    // Single-byte characters: every byte maps to one character, also above 0x7F.
    return wxString(bytes, wxConvISO8859_1);
}

uint32_t StoreCodeFromText(const wxString& text) {
    const wxCharBuffer bytes = text.mb_str(wxConvISO8859_1);
    const size_t length = bytes.length();
    uint32_t code = 0;
    for (size_t i = 0; i < 4 && i < length; ++i) {
        code |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return code;
}
