// The console for a pipe, a file or a dumb terminal: no control sequences,
// only the text, and each piece of it as soon as it is settled, so that a
// reader (or the log of a run killed from outside) has everything that was
// printed. A row that the cursor has left goes out whole, with its line
// end; of the cursor's row, the characters up to the first blank before
// the cursor go out as they are printed (a progress bar's dots one by
// one), the rest when the cursor leaves the row. Blank rows go out only
// when text follows them, and no row carries trailing blanks.
//
// A stream cannot take back what it wrote: the text is what the screen
// held when the cursor passed, which is the screen's final text for a
// program that goes down the screen and overwrites only blanks in the
// cursor's row, as this program does.
#pragma once

#include <optional>
#include <string>

#include "services/console/byte_sink.h"
#include "services/console/display.h"
#include "services/console/screen.h"

namespace tileswap::console {

class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(ByteSink& sink);
  // Writes what Abandon writes, when the run ended without Finish.
  ~PlainDisplay() override;
  PlainDisplay(const PlainDisplay&) = delete;
  PlainDisplay& operator=(const PlainDisplay&) = delete;

  void Cleared(const Screen& screen, Attribute attribute) override;
  void ScrollingUp(const Screen& screen, Attribute fill) override;
  void Show(const Screen& screen) override;
  void CursorMoved(Cursor cursor) override;
  void KeyWaitStarting(const Screen& screen) override;
  void Finish(const Screen& screen, Cursor cursor) override;

  // For a run that ended without Finish: what the last screen shown holds
  // beyond what went out already. Does nothing after Finish. The
  // destructor calls it.
  void Abandon();

 private:
  // Writes the rest of row `row` and its line end, or counts it as a blank
  // row when nothing of it went out and it holds nothing.
  void CompleteRow(const Screen& screen, int row, std::string& out);
  // Writes the cursor's row up to the first blank before the cursor.
  void SettleCursorRow(const Screen& screen, std::string& out);
  void WriteBlankLines(std::string& out);
  void Send(const std::string& out);

  ByteSink& sink_;
  Cursor cursor_;
  // The first row of the screen that has not gone out whole, and how many
  // of its cells have.
  int open_row_ = 1;
  int written_ = 0;
  // Blank rows that were left and have not gone out: text that follows
  // them writes them first.
  int blank_lines_ = 0;
  std::optional<Screen> last_shown_;
  bool finished_ = false;
};

}  // namespace tileswap::console
