// A display that shows nothing and remembers what the console told it, for
// tests that look at the console model and the program's screens in-process.
#pragma once

#include <string>
#include <vector>

#include "services/console/display.h"

namespace tileswap::testing {

class RecordingDisplay final : public console::Display {
 public:
  void Cleared(const console::Screen& screen, console::Attribute attribute) override;
  void ScrollingUp(const console::Screen& screen, console::Attribute fill) override;
  void Show(const console::Screen& screen) override;
  void KeyWaitStarting(const console::Screen& screen) override;
  void KeyWaitWoken(const console::Screen& screen) override;
  void Finish(const console::Screen& screen, console::Cursor cursor) override;

  // The rows that scrolled off the top, oldest first, without trailing blanks.
  const std::vector<std::string>& ScrolledOff() const { return scrolled_off_; }
  int ShowCount() const { return show_count_; }
  int ClearCount() const { return clear_count_; }
  bool KeyWaitStarted() const { return key_wait_started_; }
  int KeyWaitWakes() const { return key_wait_wakes_; }
  bool Finished() const { return finished_; }
  console::Cursor FinalCursor() const { return final_cursor_; }

 private:
  std::vector<std::string> scrolled_off_;
  int show_count_ = 0;
  int clear_count_ = 0;
  bool key_wait_started_ = false;
  int key_wait_wakes_ = 0;
  bool finished_ = false;
  console::Cursor final_cursor_;
};

}  // namespace tileswap::testing
