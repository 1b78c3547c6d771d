// The key wait over a stream of bytes, driven by a scripted source: key
// sequences and the gap that ends them, a lone Esc, the end of the input,
// one byte per key off a terminal, the stop signal, and keys thrown away.
#include "services/console/byte_keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/scripted_byte_source.h"

namespace tileswap::console {
namespace {

using testing::ScriptedByteSource;
using Step = ScriptedByteSource::Step;
using Keys = ByteKeyboard::Keys;

// Marks a wait that gave no key; -1 is outside the range 0 to 255 of a byte widened to int, so "no
// key" stays distinct from a key of 0.
constexpr int kNoKey = -1;

// One row of the table: the key mode the keyboard runs in, the steps the source plays in order
// (bytes, pauses, the end, the stop signal), and the result of each wait in turn.
struct KeyWaitCase {
  const char* name;
  Keys keys;
  std::vector<Step> script;
  // What each wait in turn gives: a character, or kNoKey for none.
  std::vector<int> results;
};

// gtest prints a parameter through this, so a failing case is named rather than dumped byte by
// byte.
void PrintTo(const KeyWaitCase& test, std::ostream* out) {
  *out << test.name;
}

class KeyWaitTable : public ::testing::TestWithParam<KeyWaitCase> {};

// Makes exactly as many waits as the case lists results, so a case may ask for more waits than its
// script has bytes; in EndOfInputIsAKeyAtEveryWait the waits after the end each give 0 rather than
// blocking.
TEST_P(KeyWaitTable, GivesTheKeysAsTheyArrive) {
  const KeyWaitCase& test = GetParam();
  // The source and every wait are handed this one flag, so they share one stop state.
  std::atomic<bool> stop{false};
  ScriptedByteSource source(stop);
  source.Then(test.script);
  ByteKeyboard keyboard(source, test.keys);
  std::vector<int> results;
  for (std::size_t i = 0; i < test.results.size(); ++i) {
    const std::optional<unsigned char> key = keyboard.WaitForKey(stop);
    // Widens the byte to int so that a key of 0 stays 0 and only an empty result becomes kNoKey.
    results.push_back(key ? int{*key} : kNoKey);
  }
  EXPECT_EQ(results, test.results);
}

// Short names for the script steps keep each table row readable.
const ScriptedByteSource::Step kPause = ScriptedByteSource::Pause();
const ScriptedByteSource::Step kSignal = ScriptedByteSource::Signal();
const ScriptedByteSource::Step kEnd = ScriptedByteSource::End();
ScriptedByteSource::Step Bytes(const char* bytes) {
  return ScriptedByteSource::Bytes(bytes);
}

// In FromSequences mode a key with no character of its own comes out as 0: a cursor key, an
// unfinished sequence ended by the gap, a multi-byte character, and the end of input at every
// later wait. A lone Esc is 27 only once a pause has closed the burst. In OnePerByte mode
// "\x1b[A\xc3" gives four keys (27, '[', 'A', 0xc3) and then 0 at each wait after the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyWaitTable,
    ::testing::Values(
        KeyWaitCase{
            "CursorKeyIsOneKeyWithoutCharacter", Keys::FromSequences, {Bytes("\x1b[Ax")}, {0, 'x'}},
        KeyWaitCase{"SequenceArrivingInPiecesIsStillOneKey",
                    Keys::FromSequences,
                    {Bytes("\x1b"), Bytes("[1;5"), Bytes("C"), Bytes("y")},
                    {0, 'y'}},
        KeyWaitCase{"LoneEscIsTheEscKeyAfterTheGap",
                    Keys::FromSequences,
                    {Bytes("\x1b"), kPause, Bytes("a")},
                    {27, 'a'}},
        KeyWaitCase{"UnfinishedSequenceIsOneKeyAfterTheGap",
                    Keys::FromSequences,
                    {Bytes("\x1b[2"), kPause, Bytes("b")},
                    {0, 'b'}},
        KeyWaitCase{"PauseBetweenKeysChangesNothing",
                    Keys::FromSequences,
                    {Bytes("a"), kPause, Bytes("b")},
                    {'a', 'b'}},
        KeyWaitCase{
            "MultiByteCharacterIsOneKey", Keys::FromSequences, {Bytes("\xc3\xa9z")}, {0, 'z'}},
        KeyWaitCase{
            "EndOfInputIsAKeyAtEveryWait", Keys::FromSequences, {Bytes("q"), kEnd}, {'q', 0, 0, 0}},
        KeyWaitCase{"EndAfterAnEscGivesTheEscFirst",
                    Keys::FromSequences,
                    {Bytes("\x1b"), kEnd},
                    {27, 0, 0}},
        KeyWaitCase{"OffATerminalEveryByteIsAKey",
                    Keys::OnePerByte,
                    {Bytes("\x1b[A\xc3"), kEnd},
                    {27, '[', 'A', 0xc3, 0, 0}},
        KeyWaitCase{"OffATerminalALoneEscNeedsNoPause",
                    Keys::OnePerByte,
                    {Bytes("\x1b"), Bytes("b")},
                    {27, 'b'}},
        KeyWaitCase{"StopSignalEndsTheWaitWithoutAKey",
                    Keys::FromSequences,
                    {kSignal, Bytes("a")},
                    {kNoKey, kNoKey}},
        KeyWaitCase{"StopSignalMidSequenceGivesNoKey",
                    Keys::FromSequences,
                    {Bytes("\x1b"), kSignal},
                    {kNoKey}}),
    [](const auto& info) { return std::string(info.param.name); });

// GapsAsked holds one entry per request to the source, true where the keyboard asked it to wait
// for the gap. From sequences, only the request after the lone Esc asks (false, true, false); one
// per byte, neither request asks.
TEST(ByteKeyboard, AsksForTheGapOnlyWhileASequenceIsUnfinished) {
  std::atomic<bool> stop{false};
  ScriptedByteSource terminal(stop);
  terminal.Then({Bytes("\x1b"), kPause, Bytes("a")});
  ByteKeyboard from_sequences(terminal, Keys::FromSequences);
  EXPECT_EQ(from_sequences.WaitForKey(stop), 27);
  EXPECT_EQ(from_sequences.WaitForKey(stop), 'a');
  EXPECT_EQ(terminal.GapsAsked(), (std::vector<bool>{false, true, false}));

  ScriptedByteSource pipe(stop);
  pipe.Then({Bytes("\x1b"), kPause, Bytes("a")});
  ByteKeyboard one_per_byte(pipe, Keys::OnePerByte);
  EXPECT_EQ(one_per_byte.WaitForKey(stop), 27);
  EXPECT_EQ(one_per_byte.WaitForKey(stop), 'a');
  EXPECT_EQ(pipe.GapsAsked(), (std::vector<bool>{false, false}));
}

// With stop already set, the wait gives nothing and does not consume the 'a' typed ahead, so the
// same keyboard gives 'a' once the flag is cleared.
TEST(ByteKeyboard, PendingStopGivesNothingAndLeavesTheKeysWaiting) {
  std::atomic<bool> stop{true};
  ScriptedByteSource source(stop);
  source.TypeAhead("a");
  ByteKeyboard keyboard(source, Keys::FromSequences);
  EXPECT_EQ(keyboard.WaitForKey(stop), std::nullopt);
  stop.store(false);
  EXPECT_EQ(keyboard.WaitForKey(stop), 'a');
}

// After the first wait gives 0, the decoded 3 and the unread "zz" are still waiting;
// DiscardWaiting drops all of them, so the next wait reaches the scripted 'k'.
TEST(ByteKeyboard, DiscardThrowsAwayDecodedKeysAndBytesNotReadYet) {
  std::atomic<bool> stop{false};
  ScriptedByteSource source(stop);
  // A sequence broken off by Ctrl+C decodes into two keys at once: 0, then 3.
  source.TypeAhead("\x1b[\x03zz");
  source.Then({Bytes("k")});
  ByteKeyboard keyboard(source, Keys::FromSequences);
  // ASSERT, because if the first key were not 0 the discard would be checked against a different
  // state.
  ASSERT_EQ(keyboard.WaitForKey(stop), 0);
  keyboard.DiscardWaiting();
  EXPECT_EQ(keyboard.WaitForKey(stop), 'k');
}

}  // namespace
}  // namespace tileswap::console
