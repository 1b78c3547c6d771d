#include "front/command_selection.h"

#include <array>
#include <utility>

namespace tileswap::front {

std::string CommandTailFrom(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  return tail;
}

unsigned char UpperCase(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - ('a' - 'A'));
  static constexpr std::array<std::pair<unsigned char, unsigned char>, 7> kAccented = {{
      {132, 142},  // a umlaut
      {148, 153},  // o umlaut
      {129, 154},  // u umlaut
      {130, 144},  // e acute
      {164, 165},  // n tilde
      {134, 143},  // a ring
      {135, 128},  // c cedilla
  }};
  for (auto [small, capital] : kAccented) {
    if (byte == small) return capital;
  }
  return byte;
}

CommandChoice SelectCommand(std::string_view command_tail) {
  // Leading spaces go first; a tab or any other byte ends the skipping.
  std::string_view rest = command_tail;
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  // Then "-", "/" and spaces are dropped one at a time from the front.
  while (!rest.empty()) {
    const unsigned char letter = UpperCase(static_cast<unsigned char>(rest.front()));
    if (letter == '-' || letter == '/' || letter == ' ') {
      rest.remove_prefix(1);
      continue;
    }
    if (letter == 'A') return CommandChoice::Add;
    if (letter == 'R') return CommandChoice::Restore;
    if (letter == '?') return CommandChoice::Usage;
    return CommandChoice::UnknownCommand;
  }
  return CommandChoice::Usage;
}

}  // namespace tileswap::front
