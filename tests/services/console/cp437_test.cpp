// The code page 437 glyphs that the console's bytes are shown as.
#include "services/console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tileswap::console {
namespace {

// Decodes one UTF-8 character of up to three bytes. The lead byte keeps 5 bits for two bytes,
// otherwise 4, and each further byte adds 6. For example, "\xe2\x86\x90" gives 0x2, then
// (0x2<<6)|0x06 = 0x86, then (0x86<<6)|0x10 = 0x2190.
char32_t DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  char32_t code_point = lead & (bytes.size() == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return code_point;
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (int code = 32; code <= 126; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    EXPECT_EQ(Cp437Utf8(byte), std::string(1, static_cast<char>(code)));
  }
}

// Every byte must map to a code point that is neither a C0 control, DEL, nor a C1 control, and its
// UTF-8 text must decode back to that code point, so each glyph goes to a stream as plain text.
TEST(Cp437, EveryGlyphIsOnePrintableCharacterInUtf8) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    const std::string_view glyph = Cp437Utf8(byte);
    ASSERT_FALSE(glyph.empty());
    EXPECT_EQ(DecodeUtf8(glyph), Cp437CodePoint(byte)) << code;
    const char32_t code_point = Cp437CodePoint(byte);
    EXPECT_FALSE(code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) << code;
  }
}

// Spot checks across the control range, DEL, the accented letters, box drawing and the last byte.
TEST(Cp437, KnownGlyphs) {
  struct Known {
    unsigned char byte;
    char32_t code_point;
  };
  const Known known[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xC4, U'\u2500'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, code_point] : known) {
    EXPECT_EQ(Cp437CodePoint(byte), code_point) << int{byte};
  }
}

}  // namespace
}  // namespace tileswap::console
