#include "services/console/ansi_display.h"

#include <algorithm>
#include <array>
#include <vector>

#include "services/console/cp437.h"
#include "services/console/screen_difference.h"

namespace tileswap::console {

namespace {

// The ANSI colour number of each of the PC's eight base colours: the PC
// counts blue, green, red as bits 0, 1, 2, ANSI counts red, green, blue.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundCode(Attribute attribute) {
  const int colour = Foreground(attribute);
  return (colour < 8 ? 30 : 90) + kAnsiColour[static_cast<std::size_t>(colour & 7)];
}

int BackgroundCode(Attribute attribute) {
  return 40 + kAnsiColour[static_cast<std::size_t>(Background(attribute))];
}

// CSI with one count that the terminal takes as 1 when left out.
std::string Csi(int count, char final) {
  std::string sequence = "\x1b[";
  if (count != 1) sequence += std::to_string(count);
  sequence += final;
  return sequence;
}

std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Two cells look alike on the terminal when they hold the same character in
// the same colours; of a blank only the background is seen.
bool LookAlike(const Cell& a, const Cell& b) {
  if (a.character != b.character) return false;
  if (a.attribute == b.attribute) return true;
  return a.character == ' ' && Background(a.attribute) == Background(b.attribute);
}

// The colour selection without any colour: the terminal's own colours,
// and blink.
std::string ColourlessSgr(Attribute attribute) {
  return Blinks(attribute) ? "\x1b[0;5m" : "\x1b[0m";
}

}  // namespace

std::string FullSgr(Attribute attribute) {
  std::string sequence = "\x1b[0;" + std::to_string(ForegroundCode(attribute)) + ";" +
                         std::to_string(BackgroundCode(attribute));
  if (Blinks(attribute)) sequence += ";5";
  return sequence + "m";
}

AnsiDisplay::AnsiDisplay(ByteSink& sink, AnsiTerminal terminal, Colours colours)
    : sink_(sink),
      terminal_columns_(terminal.columns),
      line_feed_returns_(terminal.line_feed_returns),
      colours_(colours) {
  sink_.Write("\x1b[?25l");
}

AnsiDisplay::~AnsiDisplay() {
  Abandon();
}

void AnsiDisplay::Cleared(const Screen& screen, Attribute attribute) {
  std::string out;
  // The erase below covers a redraw that is due: only the size and an
  // unknown pen are taken from it.
  if (const auto redraw = watch_ ? watch_->TakeRedraw() : std::nullopt) {
    Resize(screen, *redraw);
    pen_.reset();
  }
  cleared_in_ = attribute;
  UsePen(attribute, out);
  // The erase fills the terminal's whole width with the pen's background.
  out += "\x1b[H\x1b[2J";
  cursor_ = Position{1, 1};
  shown_ = Seen(screen);
  Send(out);
}

void AnsiDisplay::ScrollingUp(const Screen& screen, Attribute fill) {
  std::string out;
  CatchUp(screen, out);
  SendChanges(screen, out);
  if (terminal_rows_ > 0 && terminal_rows_ != screen.Rows()) {
    // A terminal of other height than the console cannot scroll with it:
    // the next Show writes the rows that moved.
    Send(out);
    return;
  }
  // The terminal blanks the new row in the pen's background, as the console
  // does.
  UsePen(fill, out);
  ScrollTerminal(screen.Rows(), out);
  shown_->ScrollUp(Pen(fill));
  Send(out);
}

void AnsiDisplay::Show(const Screen& screen) {
  std::string out;
  CatchUp(screen, out);
  SendChanges(screen, out);
  Send(out);
}

void AnsiDisplay::KeyWaitStarting(const Screen& screen) {
  Show(screen);
}

void AnsiDisplay::KeyWaitWoken(const Screen& screen) {
  Show(screen);
}

void AnsiDisplay::Finish(const Screen& screen, Cursor cursor) {
  if (finished_) return;
  std::string out;
  CatchUp(screen, out);
  SendChanges(screen, out);
  out += "\x1b[0m";
  pen_.reset();
  const int bottom = RowsShown(screen);
  if (cursor.WrapPending()) {
    // The pending wrap is done now, as the console's next character would
    // do it, so that the shell goes on at the start of a fresh bottom row.
    ScrollTerminal(bottom, out);
  } else {
    MoveTo(Position{std::max(cursor.row - hidden_rows_, 1),
                    std::min(cursor.column, terminal_columns_)},
           out);
    // A line left unfinished (a report, a bar cut short) is ended from the
    // cursor's place, scrolling on the bottom row, so that the shell's
    // prompt gets a row of its own; no cell changes.
    if (cursor.column != 1) out += line_feed_returns_ ? "\n" : "\r\n";
  }
  out += "\x1b[?25h";
  finished_ = true;
  Send(out);
}

void AnsiDisplay::Abandon() {
  if (finished_) return;
  finished_ = true;
  Send("\x1b[0m\x1b[?25h");
}

void AnsiDisplay::CatchUp(const Screen& screen, std::string& out) {
  if (!watch_) return;
  if (const std::optional<TerminalSize> size = watch_->TakeRedraw()) Forget(screen, *size, out);
}

void AnsiDisplay::Resize(const Screen& screen, TerminalSize size) {
  if (size.columns > 0) terminal_columns_ = size.columns;
  terminal_rows_ = std::max(size.rows, 0);
  // A terminal with fewer rows shows the console's bottom rows, where the
  // cursor works.
  hidden_rows_ = terminal_rows_ > 0 ? std::max(screen.Rows() - terminal_rows_, 0) : 0;
}

void AnsiDisplay::Forget(const Screen& screen, TerminalSize size, std::string& out) {
  Resize(screen, size);
  // Whatever the terminal holds now (the shell's lines, a reflow after a
  // resize) is unknown, and so are its pen and its cursor.
  pen_.reset();
  cursor_.reset();
  if (cleared_in_) {
    // Erased as the console's Clear did, only what differs from blanks in
    // its colours needs writing.
    UsePen(*cleared_in_, out);
    out += "\x1b[H\x1b[2J";
    cursor_ = Position{1, 1};
    shown_.emplace(screen.Columns(), screen.Rows());
    shown_->Fill(Pen(*cleared_in_));
  } else {
    shown_.reset();
  }
}

int AnsiDisplay::RowsShown(const Screen& screen) const {
  return screen.Rows() - hidden_rows_;
}

void AnsiDisplay::SendChanges(const Screen& model, std::string& out) {
  const Screen& screen = Seen(model);
  const std::vector<ChangedRun> runs = ChangedRuns(shown_, screen, terminal_columns_, LookAlike);
  // Nothing known of the terminal yet: the runs hold every cell.
  if (!shown_) shown_ = screen;
  for (const ChangedRun& run : runs) {
    if (run.row <= hidden_rows_) continue;  // above the terminal's first row
    for (int column = run.first_column; column <= run.last_column; ++column)
      SendCell(screen, {run.row, column}, out);
  }
}

void AnsiDisplay::SendCell(const Screen& screen, Position at, std::string& out) {
  const Cell& wanted = screen.At(at.row, at.column);
  const Position on_terminal{at.row - hidden_rows_, at.column};
  MoveTo(on_terminal, out);
  Attribute attribute = wanted.attribute;
  if (wanted.character == ' ' && pen_ && Background(*pen_) == Background(attribute)) {
    attribute = *pen_;  // a blank needs only the background right
  }
  UsePen(attribute, out);
  out += Cp437Utf8(wanted.character);
  shown_->At(at.row, at.column) = Cell{wanted.character, attribute};
  // After the last column the terminal has its own pending wrap, which
  // terminals resolve differently: the next move must be absolute.
  if (at.column < terminal_columns_) {
    cursor_ = Position{on_terminal.row, at.column + 1};
  } else {
    cursor_.reset();
  }
}

void AnsiDisplay::MoveTo(Position target, std::string& out) {
  if (cursor_ == target) return;
  std::string best = CursorPosition(target.row, target.column);
  auto consider = [this, &best](std::string candidate) {
    if (Cost(candidate) < Cost(best)) best = std::move(candidate);
  };
  auto right = [](int count) { return count > 0 ? Csi(count, 'C') : std::string(); };
  if (cursor_) {
    const Position from = *cursor_;
    const int down = target.row - from.row;
    if (down == 0 && target.column > from.column) {
      consider(Csi(target.column - from.column, 'C'));
    } else if (down == 0) {
      consider(Csi(from.column - target.column, 'D'));
      std::string back_to_start = "\r";
      back_to_start += right(target.column - 1);
      consider(std::move(back_to_start));
    } else if (down > 0) {
      if (target.column == from.column) consider(Csi(down, 'B'));
      // Line feeds from rows above the bottom only move down. Unless the tty
      // is known to add the carriage return itself, one goes first.
      if (target.row <= shown_->Rows()) {
        std::string feeds = line_feed_returns_ ? std::string() : std::string("\r");
        feeds.append(static_cast<std::size_t>(down), '\n');
        feeds += right(target.column - 1);
        consider(std::move(feeds));
      }
    } else if (target.column == from.column) {
      consider(Csi(-down, 'A'));
    }
  }
  std::string rewrite;
  if (RewriteGap(target, rewrite) && Cost(rewrite) < Cost(best)) {
    out += rewrite;
    // The blanks among them now carry the pen's foreground as well.
    for (int column = cursor_->column; column < target.column; ++column) {
      shown_->At(target.row + hidden_rows_, column).attribute = *pen_;
    }
  } else {
    out += best;
  }
  cursor_ = target;
}

void AnsiDisplay::ScrollTerminal(int rows, std::string& out) {
  if (!line_feed_returns_ || !cursor_ || cursor_->row != rows) MoveTo(Position{rows, 1}, out);
  out += '\n';
  cursor_ = Position{rows, 1};
}

std::size_t AnsiDisplay::Cost(const std::string& bytes) const {
  if (!line_feed_returns_) return bytes.size();
  return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

bool AnsiDisplay::RewriteGap(Position target, std::string& out) const {
  if (!cursor_ || !pen_ || !shown_ || cursor_->row != target.row ||
      cursor_->column >= target.column) {
    return false;
  }
  std::string gap;
  for (int column = cursor_->column; column < target.column; ++column) {
    const Cell& cell = shown_->At(target.row + hidden_rows_, column);
    if (!LookAlike(cell, Cell{cell.character, *pen_})) return false;
    gap += Cp437Utf8(cell.character);
  }
  out = std::move(gap);
  return true;
}

void AnsiDisplay::UsePen(Attribute wanted, std::string& out) {
  const Attribute attribute = Pen(wanted);
  if (pen_ == attribute) return;
  // Blink can only be switched off by a reset, and an unknown pen may carry
  // anything (bold, underline, reverse) from before the run.
  if (!pen_ || (Blinks(*pen_) && !Blinks(attribute))) {
    out += colours_ == Colours::Shown ? FullSgr(attribute) : ColourlessSgr(attribute);
  } else {
    std::string parameters;
    auto add = [&parameters](int code) {
      if (!parameters.empty()) parameters += ';';
      parameters += std::to_string(code);
    };
    if (Foreground(*pen_) != Foreground(attribute)) add(ForegroundCode(attribute));
    if (Background(*pen_) != Background(attribute)) add(BackgroundCode(attribute));
    if (!Blinks(*pen_) && Blinks(attribute)) add(5);
    out += "\x1b[" + parameters + "m";
  }
  pen_ = attribute;
}

Attribute AnsiDisplay::Pen(Attribute attribute) const {
  if (colours_ == Colours::Shown) return attribute;
  return static_cast<Attribute>((attribute & 0x80) | kLightGreyOnBlack);
}

const Screen& AnsiDisplay::Seen(const Screen& screen) {
  if (colours_ == Colours::Shown) return screen;
  colourless_ = screen;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column) {
      Attribute& attribute = colourless_->At(row, column).attribute;
      attribute = Pen(attribute);
    }
  }
  return *colourless_;
}

void AnsiDisplay::Send(const std::string& out) {
  if (!out.empty()) sink_.Write(out);
}

}  // namespace tileswap::console
