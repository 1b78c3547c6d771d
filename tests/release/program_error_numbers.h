// The error numbers that the program can give on the platform it is built
// for, gathered from the program's own code. The one place where the guide's
// checks depend on how the error numbers are made.
#pragma once

#include <set>

namespace tileswap::release {

// Every number that the translation of the system's error codes gives, for
// every code from 0 up to well past the last one it knows, from every kind
// of call; and the numbers that the channels and the console raise
// themselves.
std::set<int> ProgramErrorNumbers();

}  // namespace tileswap::release
