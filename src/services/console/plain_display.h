// The console for a pipe or a file: no control sequences, only the text. The
// lines are written once, when the run waits for its key (so that a reader
// sees "Press a key..." before the program waits) or else when it ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/console/byte_sink.h"
#include "services/console/display.h"
#include "services/console/screen.h"

namespace tileswap::console {

class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(ByteSink& sink);

  void Cleared(const Screen& screen, Attribute attribute) override;
  void ScrollingUp(const Screen& screen, Attribute fill) override;
  void Show(const Screen& screen) override;
  void KeyWaitStarting(const Screen& screen) override;
  void Finish(const Screen& screen, Cursor cursor) override;

  // For a run that ended without Finish: writes the last screen shown,
  // unless the lines went out already.
  void Abandon();

 private:
  void WriteOnce(const Screen& screen);

  ByteSink& sink_;
  // The rows that left the top since the last Clear, oldest first.
  std::vector<std::string> scrolled_off_;
  std::optional<Screen> last_shown_;
  bool written_ = false;
};

}  // namespace tileswap::console
