// The keys that the bytes of a terminal's key presses decode to: tables of
// the sequences that terminals send, and what ends a sequence cut short.
#include "services/console/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tileswap::console {
namespace {

// A burst of bytes as the terminal sends them for one or more key presses;
// `pause` ends the burst (nothing more arrives for a moment).
struct DecoderCase {
  // The keys expected in order; a key with no character of its own is 0.
  const char* name;
  std::string bytes;
  bool pause;
  std::vector<int> keys;
};

// Feeds every byte, then ends the burst if asked, then drains NextKey until it is empty; keys that
// only the end of the burst completes, such as a lone Esc turning into 27, are therefore included.
std::vector<int> Decode(const DecoderCase& test) {
  KeyDecoder decoder;
  for (char byte : test.bytes)
    decoder.Feed(static_cast<unsigned char>(byte));
  if (test.pause) decoder.EndOfBurst();
  std::vector<int> keys;
  while (auto key = decoder.NextKey())
    keys.push_back(*key);
  return keys;
}

// Failures name the case instead of dumping its bytes.
void PrintTo(const DecoderCase& test, std::ostream* out) {
  *out << test.name;
}

class KeyDecoderTable : public ::testing::TestWithParam<DecoderCase> {};

// Each case checks the whole sequence of keys, so a missing key and an extra key both fail.
TEST_P(KeyDecoderTable, GivesOneCharacterPerKey) {
  EXPECT_EQ(Decode(GetParam()), GetParam().keys);
}

// A complete escape sequence (CSI, SS3, the Linux console's "[[" form, or Alt with a character)
// comes out as one 0, and so does a multi-byte UTF-8 character. A control byte is a key of its own
// value, even when it breaks a sequence off: "\x1b[1\x03" gives 0, then 3. An Esc or an unfinished
// sequence gives nothing until the pause, which turns it into 27 or 0. A stray continuation byte
// is one 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        DecoderCase{"PlainLetters", "ab", false, {'a', 'b'}},
        DecoderCase{"CtrlCIsAKey", "\x03", false, {3}},
        DecoderCase{"EnterIsCarriageReturn", "\r", false, {13}},
        DecoderCase{"CtrlSAndCtrlQ", "\x13\x11", false, {0x13, 0x11}},
        DecoderCase{"NulByte", std::string(1, '\0'), false, {0}},
        DecoderCase{"ArrowUpCsi", "\x1b[A", false, {0}},
        DecoderCase{"ArrowKeysCsiBackToBack", "\x1b[A\x1b[B\x1b[C\x1b[D", false, {0, 0, 0, 0}},
        DecoderCase{"ArrowUpSs3", "\x1bOA", false, {0}}, DecoderCase{"F1Ss3", "\x1bOP", false, {0}},
        DecoderCase{"F5", "\x1b[15~", false, {0}},
        DecoderCase{"F12ThenLetter", "\x1b[24~x", false, {0, 'x'}},
        DecoderCase{"ShiftedArrowWithParameters", "\x1b[1;2A", false, {0}},
        DecoderCase{"HomeEndInsertDelete", "\x1b[H\x1b[F\x1b[2~\x1b[3~", false, {0, 0, 0, 0}},
        DecoderCase{"HomeAsTilde", "\x1b[1~", false, {0}},
        DecoderCase{"LinuxConsoleF1", "\x1b[[A", false, {0}},
        DecoderCase{"AltX", "\x1bx", false, {0}},
        DecoderCase{"AltXThenY", "\x1bxy", false, {0, 'y'}},
        DecoderCase{"LoneEscapeWaitsForMore", "\x1b", false, {}},
        DecoderCase{"LoneEscapeThenPause", "\x1b", true, {27}},
        DecoderCase{"EscapeTwiceThenPause", "\x1b\x1b", true, {27, 27}},
        DecoderCase{"EscapeThenArrow", "\x1b\x1b[A", false, {27, 0}},
        DecoderCase{"UnfinishedCsiThenPause", "\x1b[1", true, {0}},
        DecoderCase{"UnfinishedCsiWaits", "\x1b[1;", false, {}},
        DecoderCase{"CsiBrokenByControlByte", "\x1b[1\x03", false, {0, 3}},
        DecoderCase{"TwoByteUtf8", "\xc3\xa4", false, {0}},
        DecoderCase{"ThreeByteUtf8ThenLetter",
                    "\xe2\x82\xac"
                    "a",
                    false,
                    {0, 'a'}},
        DecoderCase{"FourByteUtf8", "\xf0\x9f\x98\x80", false, {0}},
        DecoderCase{"Utf8CutShortByLetter",
                    "\xe2\x82"
                    "a",
                    false,
                    {0, 'a'}},
        DecoderCase{"Utf8CutShortByPause", "\xe2", true, {0}},
        DecoderCase{"AltWithUtf8", "\x1b\xc3\xa4", false, {0}},
        DecoderCase{"StrayContinuationByte", "\x80z", false, {0, 'z'}},
        DecoderCase{"PauseWithNothingPending", "q", true, {'q'}}),
    [](const ::testing::TestParamInfo<DecoderCase>& info) { return std::string(info.param.name); });

// MidSequence holds from the Esc until the final byte 'A' completes the sequence.
TEST(KeyDecoder, ReportsASequenceInProgress) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.MidSequence());
  decoder.Feed(0x1b);
  EXPECT_TRUE(decoder.MidSequence());
  decoder.Feed('[');
  EXPECT_TRUE(decoder.MidSequence());
  decoder.Feed('A');
  EXPECT_FALSE(decoder.MidSequence());
}

// Clear drops both the queued 'a' and the begun "\x1b[", so afterwards there is no key and no
// sequence in progress.
TEST(KeyDecoder, ClearForgetsKeysAndTheSequenceBegun) {
  KeyDecoder decoder;
  decoder.Feed('a');
  decoder.Feed(0x1b);
  decoder.Feed('[');
  decoder.Clear();
  EXPECT_FALSE(decoder.NextKey().has_value());
  EXPECT_FALSE(decoder.MidSequence());
  decoder.Feed('A');  // the rest of the forgotten sequence is a key again
  EXPECT_EQ(decoder.NextKey(), 'A');
}

}  // namespace
}  // namespace tileswap::console
