// Where the console's cells are shown. The console model calls these hooks;
// an implementation decides how the cells reach the user (a colour terminal,
// or plain lines for a pipe) and never changes the model.
#pragma once

#include "services/console/screen.h"

namespace tileswap::console {

// Whether a display that keeps cells shows the model's colours, or the
// same cells, cursor and layout without them (the user's NO_COLOR).
enum class Colours { Shown, LeftOut };

// A display that the run leaves without Finish (an unexpected failure)
// gives the terminal back in its destructor all the same: its default
// colours and its cursor, or a pipe the rest of its lines.
class Display {
 public:
  virtual ~Display() = default;

  // Every cell was just blanked in `attribute` (the screen's one Clear).
  virtual void Cleared(const Screen& screen, Attribute attribute) = 0;
  // The top row is about to scroll off; `screen` still holds it. The new
  // bottom row will be blanks in `fill`.
  virtual void ScrollingUp(const Screen& screen, Attribute fill) = 0;
  // An operation that changed cells ends: `screen` must be on view before
  // this returns.
  virtual void Show(const Screen& screen) = 0;
  // The cursor now stands at `cursor`: after Clear, Locate, a text or a
  // line end, before that operation's Show. A display that keeps cells
  // shows no cursor during the run; one that streams lines learns from it
  // which rows are done.
  virtual void CursorMoved(Cursor) {}
  // The run is about to wait for its key.
  virtual void KeyWaitStarting(const Screen& screen) = 0;
  // The key wait woke without a key (a signal, a change of the terminal)
  // and is about to wait again: the place to catch up with the terminal.
  virtual void KeyWaitWoken(const Screen& /*screen*/) {}
  // The run ends: leave the screen as it is and the platform's next output
  // at `cursor`. Called once; no other hook follows.
  virtual void Finish(const Screen& screen, Cursor cursor) = 0;
};

}  // namespace tileswap::console
