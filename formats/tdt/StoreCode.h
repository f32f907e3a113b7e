#pragma once

#include <cstdint>

#include <wx/string.h>

// A store code as shown to the user: its four bytes from the lowest, up to the first zero byte,
// each byte one character of the local 8-bit encoding.
wxString StoreCodeToText(uint32_t code);

// The reverse: the text's first four characters in the local 8-bit encoding, zero-padded.
uint32_t StoreCodeFromText(const wxString& text);
