// Hostile command tails through the whole run in-process: every tail of one
// byte, with and without the separating blank, and a seeded random run of
// long and odd tails. Each run shows the screen its first meaningful byte
// calls for, ends with the status that goes with it, waits for its one key
// and touches no file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "faults/game_runs.h"

namespace tileswap::faults {
namespace {

struct Expected {
  front::ExitStatus status;
  const char* first_line;  // the first line after the introduction
};

// The choice as the usage text explains it, worked out without the
// program: blanks, "-" and "/" in front are passed over, then a or A adds,
// r or R restores, "?" or nothing shows the usage, anything else is unknown.
// In an empty folder the add and the restore find their files missing.
Expected ExpectedFor(std::string_view tail) {
  const auto first = tail.find_first_not_of(" -/");
  const char letter = first == std::string_view::npos ? '?' : tail[first];
  if (letter == 'a' || letter == 'A') {
    return {front::ExitStatus::FileMissing, "ADDING THE IMPS TO DUKE3D!"};
  }
  if (letter == 'r' || letter == 'R') {
    return {front::ExitStatus::FileMissing, "RESTORING THE DUKE3D-TROOPER"};
  }
  if (letter == '?') return {front::ExitStatus::Done, "Type:"};
  return {front::ExitStatus::UnknownCommand, "Unknown command"};
}

std::string Printable(std::string_view tail) {
  std::string text;
  for (const char byte : tail.substr(0, 40))
    text += std::to_string(static_cast<unsigned char>(byte)) + " ";
  return text + (tail.size() > 40 ? "... (" + std::to_string(tail.size()) + " bytes)" : "");
}

::testing::AssertionResult RunsAsExpected(std::string_view tail) {
  MemoryFolder folder;
  InProcessRun run(folder);
  const front::ExitStatus status = run.Run(tail);
  const Expected expected = ExpectedFor(tail);
  const auto lines = run.Lines();
  const auto failure = [&] { return ::testing::AssertionFailure() << "tail " << Printable(tail); };
  if (status != expected.status) return failure() << ": status " << static_cast<int>(status);
  if (lines.size() < 9 || !lines[0].starts_with(" TILESWAP") || lines[7] != expected.first_line) {
    return failure() << ": the screen does not go with the choice";
  }
  if (lines.back() != "Press a key..." || run.keyboard.KeysLeft() != 0 || !run.display.Finished()) {
    return failure() << ": the run did not end with its key";
  }
  if (!folder.Names().empty()) return failure() << ": a file appeared";
  return ::testing::AssertionSuccess();
}

TEST(CommandTail, EverySingleByteWithAndWithoutTheBlank) {
  for (int value = 0; value <= 255; ++value) {
    const std::string byte(1, static_cast<char>(value));
    EXPECT_TRUE(RunsAsExpected(byte));
    EXPECT_TRUE(RunsAsExpected(" " + byte));
  }
}

// Mostly the bytes that steer the choice, among any others; now and then a
// tail of up to 200,000 bytes.
std::string RandomTail(std::mt19937& random) {
  static constexpr std::string_view kSteering = " -/aArR?\t";
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<std::size_t> short_length(0, 40);
  std::uniform_int_distribution<std::size_t> long_length(1000, 200'000);
  std::uniform_int_distribution<int> any_byte(0, 255);
  // One pick past the steering bytes is a NUL.
  std::uniform_int_distribution<std::size_t> steering(0, kSteering.size());
  std::uniform_int_distribution<int> one_in_thirty(0, 29);
  const std::size_t length =
      one_in_thirty(random) == 0 ? long_length(random) : short_length(random);
  std::string tail;
  for (std::size_t i = 0; i < length; ++i) {
    if (kind(random) < 6) {
      const std::size_t pick = steering(random);
      tail += pick < kSteering.size() ? kSteering[pick] : '\0';
    } else {
      tail += static_cast<char>(any_byte(random));
    }
  }
  return tail;
}

TEST(CommandTail, SeededRandomTailsLongAndOdd) {
  std::mt19937 random(20240419);
  constexpr int kTails = 2000;
  int failures = 0;
  for (int i = 0; i < kTails && failures < 10; ++i) {
    const auto result = RunsAsExpected(RandomTail(random));
    EXPECT_TRUE(result);
    failures += result ? 0 : 1;
  }
  RecordProperty("tails_tried", kTails);
}

}  // namespace
}  // namespace tileswap::faults
