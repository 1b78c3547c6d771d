/*
 * Records what the console reports instead of drawing anything: counts of clears, shows and
 * key-wait wakes, the rows scrolled off, and the cursor at finish, for tests to read back.
 */
#include "support/recording_display.h"

namespace tileswap::testing {

void RecordingDisplay::Cleared(const console::Screen&, console::Attribute) {
  ++clear_count_;
  // Only rows lost since the latest clear are kept.
  scrolled_off_.clear();
}

void RecordingDisplay::ScrollingUp(const console::Screen& screen, console::Attribute) {
  // Row 1 is read while it is still on the screen, before the scroll drops it.
  scrolled_off_.push_back(screen.RowText(1));
}

void RecordingDisplay::Show(const console::Screen&) {
  ++show_count_;
}

void RecordingDisplay::KeyWaitStarting(const console::Screen&) {
  key_wait_started_ = true;
}

void RecordingDisplay::KeyWaitWoken(const console::Screen&) {
  ++key_wait_wakes_;
}

void RecordingDisplay::Finish(const console::Screen&, console::Cursor cursor) {
  finished_ = true;
  final_cursor_ = cursor;
}

}  // namespace tileswap::testing
