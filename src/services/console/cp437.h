// The glyphs of the PC code page 437, for showing any cell byte as a printable
// character: a terminal never sees a control byte from a cell.
#pragma once

#include <string_view>

namespace tileswap::console {

// The Unicode code point that code page 437 shows for `byte`. Bytes 32 to 126
// are themselves; 0 shows as a blank, 1 to 31 and 127 as the code page's
// pictures (smileys, arrows, ...), 128 to 255 as its letters and box parts.
char32_t Cp437CodePoint(unsigned char byte);

// The same glyph encoded in UTF-8 (one to three bytes).
std::string_view Cp437Utf8(unsigned char byte);

}  // namespace tileswap::console
