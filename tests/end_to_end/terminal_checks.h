// Checks of what the emulator shows after a run of the program.
#pragma once

#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace tileswap::end_to_end {

// The emulator's palette indexes of the program's colours.
inline constexpr int kBlack = 0;
inline constexpr int kRed = 1;          // console colour 4
inline constexpr int kLightGrey = 7;    // console colour 7
inline constexpr int kLightGreen = 10;  // console colour 10
inline constexpr int kYellow = 11;      // console colour 14

// Every row's text, and every cell's colours: the title row yellow on red in
// all its columns, "WEB EDITION" light green, all else light grey on black.
// `rows` are the program's rows from its first; `scrolled_off` of them have
// left the top of the screen.
void ExpectProgramScreen(const testing::TerminalEmulator& screen,
                         const std::vector<std::string>& rows, int scrolled_off = 0);

// What differs between the emulator and the program's screen whose rows
// from `first_row` on stand in the terminal's rows from its first, clipped
// to its width (empty when they agree): every row's text, the title row
// yellow on red, "WEB EDITION" light green, all else light grey on black,
// and blanks in black where the program has no cells.
std::string ProgramScreenDifference(const testing::TerminalEmulator& screen,
                                    const std::vector<std::string>& rows, int first_row = 1);

// Every cell of the screen, for telling that nothing changed.
std::vector<testing::TerminalCell> Snapshot(const testing::TerminalEmulator& screen);

bool SameCells(const std::vector<testing::TerminalCell>& a,
               const std::vector<testing::TerminalCell>& b);

}  // namespace tileswap::end_to_end
