// The console shown on a colour terminal through ANSI control sequences. It
// remembers what the terminal shows and sends only the cells that changed,
// with the fewest cursor moves and colour changes it can find, so that a run
// costs little more than its visible text.
#pragma once

#include <optional>
#include <string>

#include "services/console/byte_sink.h"
#include "services/console/display.h"
#include "services/console/screen.h"
#include "services/console/terminal_watch.h"

namespace tileswap::console {

// The complete colour selection for `attribute`: every earlier rendition is
// reset, then foreground, background and, for a blinking attribute, blink.
std::string FullSgr(Attribute attribute);

// What the display knows of its terminal when it starts.
struct AnsiTerminal {
  // The terminal's width: the cells right of it are never sent.
  int columns;
  // The tty turns each line feed into carriage return and line feed (its
  // usual output setting), which makes a lone line feed the cheapest way
  // to the next row.
  bool line_feed_returns = false;
};

class AnsiDisplay final : public Display {
 public:
  // Hides the terminal's cursor at once.
  AnsiDisplay(ByteSink& sink, AnsiTerminal terminal, Colours colours = Colours::Shown);
  // Gives the terminal back as Abandon does, when the run ended without
  // Finish.
  ~AnsiDisplay() override;
  AnsiDisplay(const AnsiDisplay&) = delete;
  AnsiDisplay& operator=(const AnsiDisplay&) = delete;

  void Cleared(const Screen& screen, Attribute attribute) override;
  void ScrollingUp(const Screen& screen, Attribute fill) override;
  void Show(const Screen& screen) override;
  void KeyWaitStarting(const Screen& screen) override;
  void KeyWaitWoken(const Screen& screen) override;
  // Leaves the screen as it is, the colours reset and the cursor shown; the
  // shell goes on at the console's cursor, or, when that stands inside a
  // line, at the start of the row below it.
  void Finish(const Screen& screen, Cursor cursor) override;

  // Asks `watch` before every write whether the terminal must be drawn
  // again: then the display forgets what it believes the terminal shows,
  // takes the terminal's new size (the cells right of it, and the top rows
  // that a lower terminal has no room for, are not sent; the console keeps
  // its own size) and writes every cell at once.
  void Watch(TerminalWatch& watch) { watch_ = &watch; }

  // For a run that ended without Finish (an unexpected failure): the
  // terminal gets its default colours and its cursor back. Does nothing
  // after Finish. The destructor calls it.
  void Abandon();

 private:
  // Where the terminal's cursor stands, 1-based.
  struct Position {
    int row;
    int column;
    friend bool operator==(const Position&, const Position&) = default;
  };

  // Forgets the terminal when the watch asks for a redraw.
  void CatchUp(const Screen& screen, std::string& out);
  void Forget(const Screen& screen, TerminalSize size, std::string& out);
  void Resize(const Screen& screen, TerminalSize size);
  // The terminal's row of the console's bottom row.
  int RowsShown(const Screen& screen) const;
  void SendChanges(const Screen& screen, std::string& out);
  void SendCell(const Screen& screen, Position at, std::string& out);
  void MoveTo(Position target, std::string& out);
  // A line feed on the bottom row: the terminal scrolls its whole width.
  void ScrollTerminal(int rows, std::string& out);
  // What `bytes` cost on their way to the terminal.
  std::size_t Cost(const std::string& bytes) const;
  // Re-sends the cells between the cursor and `target` on the cursor's row,
  // when that is shorter than a cursor move and leaves them as they are.
  bool RewriteGap(Position target, std::string& out) const;
  void UsePen(Attribute wanted, std::string& out);
  // What the terminal is given of an attribute, and of the model's cells:
  // without colours, light grey on black (which the pen writes as the
  // terminal's own colours) and blink.
  Attribute Pen(Attribute attribute) const;
  const Screen& Seen(const Screen& screen);
  void Send(const std::string& out);

  ByteSink& sink_;
  int terminal_columns_;
  // 0 while the terminal has the console's rows.
  int terminal_rows_ = 0;
  // The console's top rows for which a lower terminal has no room; the
  // terminal's row r shows the console's row r + hidden_rows_.
  int hidden_rows_ = 0;
  TerminalWatch* watch_ = nullptr;
  // The colours of the console's Clear, in which a redraw erases first.
  std::optional<Attribute> cleared_in_;
  bool line_feed_returns_;
  Colours colours_;
  std::optional<Screen> colourless_;
  // What the terminal shows, cell by cell; empty until the first Clear (or
  // the first Show, which then sends every cell).
  std::optional<Screen> shown_;
  // Empty while unknown: at the start, and after a character in the
  // terminal's last column (the terminal's own pending wrap).
  std::optional<Position> cursor_;
  // The colours the terminal writes with; empty while unknown.
  std::optional<Attribute> pen_;
  bool finished_ = false;
};

}  // namespace tileswap::console
