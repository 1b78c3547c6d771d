// Which of four things a run does, decided by one character of the text typed
// after the program's name.
#pragma once

#include <string>
#include <string_view>

namespace tileswap::front {

enum class CommandChoice { Add, Restore, Usage, UnknownCommand };

// The command tail of a program started with separate arguments: one space
// and the arguments joined with single spaces, or nothing without arguments.
std::string CommandTailFrom(int argc, const char* const* argv);

// The first byte that is not a space, "-" or "/" decides, upper-cased: "A"
// adds, "R" restores, "?" or none at all shows the usage, anything else is
// unknown.
CommandChoice SelectCommand(std::string_view command_tail);

// Code page 437 upper case: a-z and the seven accented small letters that
// have capitals; every other byte is returned unchanged.
unsigned char UpperCase(unsigned char byte);

}  // namespace tileswap::front
