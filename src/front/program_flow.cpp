#include "front/program_flow.h"

#include <new>

#include "front/call_sites.h"
#include "front/command_selection.h"
#include "front/error_line.h"
#include "front/fatal_report.h"
#include "patch/operations.h"

namespace tileswap::front {

using console::PrintLine;

namespace {

constexpr int kBlack = 0;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kLightGreen = 10;
constexpr int kYellow = 14;

void PrintUsageLine(console::TextConsole& console, std::string_view command,
                    std::string_view explanation) {
  console.Print("       ");
  console.Print("\"");
  console.Print(command);
  console.Print("\"");
  console.Print(explanation);
  console.NewLine();
}

ExitStatus StatusOf(patch::Outcome outcome) {
  return outcome == patch::Outcome::Done ? ExitStatus::Done : ExitStatus::FileMissing;
}

}  // namespace

void ShowTitle(console::TextConsole& console) {
  console.Clear();
  console.SetColour(kYellow, kRed, kBlack, site::kTitleColour);
  console.Print(kTitleLine);  // fills row 1; the console moves on to row 2 itself
  console.SetColour(kLightGrey, kBlack, kBlack, site::kLabelPlainColour);
  console.Locate(2, 69, site::kLabelLocate);
  console.SetColour(kLightGreen, kBlack, kBlack, site::kLabelColour);
  PrintLine(console, "WEB EDITION");
  console.SetColour(kLightGrey, kBlack, kBlack, site::kTextColour);
  console.NewLine();
  PrintLine(console, "This Utility will replace (and restore) the TROOPERS");
  PrintLine(console, "of DUKE NUKEM 3D V1.3d (Full Version) with IMPS from good old DOOM.");
  PrintLine(console, "It will NOT work with the shareware version!");
  console.NewLine();
}

void ShowUsage(console::TextConsole& console) {
  PrintLine(console, "Type:");
  PrintUsageLine(console, "TILESWAP A", "   to add the IMPS to DUKE3D");
  PrintUsageLine(console, "TILESWAP R", "   to restore the TROOPERS of DUKE3D");
  console.NewLine();
}

void ShowClosing(console::TextConsole& console) {
  console.NewLine();
  PrintLine(console, "Please read TILESWAP.TXT (if you haven't yet)");
  console.NewLine();
  PrintLine(console, "Press a key...");
  console.WaitKey();  // the key itself is of no interest
}

void EndRun(console::TextConsole& console, files::FileChannels& files) noexcept {
  // Each part on its own: whatever fails in one, the other still happens.
  try {
    files.EndRun();
  } catch (...) {
    // The files' end passes its failures over; nothing more can be done.
  }
  try {
    console.Finish();
  } catch (...) {
    // A display that cannot finish is given back by its platform.
  }
}

namespace {

// Runs EndRun however the run's scope is left: its normal end, a failure, a
// stop request, or any exception at all.
class EndOfRun {
 public:
  EndOfRun(console::TextConsole& console, files::FileChannels& files)
      : console_(console), files_(files) {}
  ~EndOfRun() { EndRun(console_, files_); }
  EndOfRun(const EndOfRun&) = delete;
  EndOfRun& operator=(const EndOfRun&) = delete;

 private:
  console::TextConsole& console_;
  files::FileChannels& files_;
};

// The report of `failure`, and the line for standard error when it is
// wanted; each as far as memory allows, neither able to keep the run from
// its end.
void Report(console::TextConsole& console, const ServiceFailure& failure,
            std::string* error_line) noexcept {
  try {
    WriteFatalReport(console, failure);
  } catch (...) {
    // The screen stays as it is; the status still tells of the failure.
  }
  if (error_line == nullptr) return;
  try {
    *error_line = ErrorLine(failure);
  } catch (...) {
    error_line->clear();
  }
}

}  // namespace

ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail, std::string& error_line) {
  const EndOfRun end(console, files);
  try {
    ExitStatus status = ExitStatus::Done;
    ShowTitle(console);
    switch (SelectCommand(command_tail)) {
      case CommandChoice::Add:
        status = StatusOf(patch::AddImps(console, files));
        break;
      case CommandChoice::Restore:
        status = StatusOf(patch::RestoreTroopers(console, files));
        break;
      case CommandChoice::UnknownCommand:
        PrintLine(console, "Unknown command");
        status = ExitStatus::UnknownCommand;
        ShowUsage(console);
        break;
      case CommandChoice::Usage:
        ShowUsage(console);
        break;
    }
    ShowClosing(console);
    return status;
  } catch (const ServiceFailure& failure) {
    Report(console, failure, &error_line);
  } catch (const StopRequested&) {
    return ExitStatus::Stopped;
  } catch (const std::bad_alloc&) {
    // Memory ran out outside any service call that could name its place
    // (the file channels report it at their call site): the report without
    // a location, and the same end as every failure.
    Report(console, ServiceFailure{error::kOutOfMemory, CallSite{0}}, nullptr);
  } catch (...) {
    // A failure of no known kind, a failure without a code: the report of
    // that, and the same end as every failure.
    Report(console, ServiceFailure{error::kInvalidRequest, CallSite{0}}, nullptr);
  }
  return ExitStatus::Fatal;
}

ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail) {
  std::string unused;
  return Run(console, files, command_tail, unused);
}

}  // namespace tileswap::front
