// The console's cells drawn into a Windows console screen buffer.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "services/console/display.h"
#include "services/console/screen.h"

namespace tileswap::console {

// The rows of the window of the console screen buffer behind `output`;
// nothing when `output` is no console screen buffer.
std::optional<int> WindowRows(HANDLE output);

// The buffer's attribute byte is the model's own (colours in bits 0-6), so
// each cell goes over as it is; characters go as the code page 437 glyphs of
// their bytes. Only the cells that changed since the last Show are written.

class WindowsConsoleDisplay final : public Display {
 public:
  // Takes the screen buffer behind `output` as it stands: the model's row 1
  // is the top row of its window. Hides the buffer's cursor at once. With
  // colours left out, every cell shows in the colours that the buffer had
  // when the run began.
  explicit WindowsConsoleDisplay(HANDLE output, Colours colours = Colours::Shown);
  // Gives the cursor back as Abandon does, when the run ended without Finish.
  ~WindowsConsoleDisplay() override;
  WindowsConsoleDisplay(const WindowsConsoleDisplay&) = delete;
  WindowsConsoleDisplay& operator=(const WindowsConsoleDisplay&) = delete;

  void Cleared(const Screen& screen, Attribute attribute) override;
  void ScrollingUp(const Screen& screen, Attribute fill) override;
  void Show(const Screen& screen) override;
  void KeyWaitStarting(const Screen& screen) override;
  void Finish(const Screen& screen, Cursor cursor) override;

  // For a run that ended without Finish: the cursor is shown again where it
  // stands. Does nothing after Finish. The destructor calls it.
  void Abandon();

 private:
  // The buffer position of the model's cell at `row`, `column` (1-based).
  COORD BufferPosition(int row, int column) const;
  void RestoreCursorAndColours();
  // The buffer attribute that shows the model's `attribute`.
  WORD BufferAttribute(Attribute attribute) const;

  HANDLE output_;
  Colours colours_;
  COORD origin_{};       // the buffer cell of the model's row 1, column 1
  COORD buffer_size_{};  // the whole buffer, in cells
  WORD saved_attributes_ = kLightGreyOnBlack;
  CONSOLE_CURSOR_INFO saved_cursor_{};
  bool cursor_saved_ = false;
  // What the buffer shows of the model, cell by cell; empty until the first
  // Clear or Show.
  std::optional<Screen> shown_;
  bool finished_ = false;
};

}  // namespace tileswap::console
