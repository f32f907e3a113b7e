#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <wx/string.h>

// A store code is four bytes of text, the first in the lowest byte; a shorter code is padded
// with zero bytes.

// The code's bytes from the lowest, up to the first zero byte: the code as typed and shown.
std::string StoreCodeBytes(uint32_t code);

// The reverse: the first four bytes, zero-padded.
constexpr uint32_t StoreCodeFromBytes(std::string_view bytes) {
    uint32_t code = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        code |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return code;
}

// The code as shown to the user: StoreCodeBytes, each byte one character of the local 8-bit
// encoding.
wxString StoreCodeToText(uint32_t code);

// The reverse: the text's first four characters in the local 8-bit encoding, zero-padded; 0 when
// the text has a character that encoding lacks.
uint32_t StoreCodeFromText(const wxString& text);
