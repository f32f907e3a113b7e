/*
 * Converts store codes between the packed 32-bit value, its bytes and the text shown to the user,
 * reading each byte as one ISO 8859-1 character both ways.
 */
#include "formats/tdt/StoreCode.h"

std::string StoreCodeBytes(uint32_t code) {
    std::string bytes;
    // Stops at the first zero byte or after four bytes: 0x00434241 gives "ABC".
    for (; bytes.size() < 4 && (code & 0xFF) != 0; code >>= 8) {
        bytes += static_cast<char>(code & 0xFF);
    }
    return bytes;
}

wxString StoreCodeToText(uint32_t code) {
    // Single-byte characters: every byte maps to one character, also above 0x7F.
    const std::string bytes = StoreCodeBytes(code);
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

uint32_t StoreCodeFromText(const wxString& text) {
    const wxCharBuffer bytes = text.mb_str(wxConvISO8859_1);
    return StoreCodeFromBytes(std::string_view(bytes.data(), bytes.length()));
}
