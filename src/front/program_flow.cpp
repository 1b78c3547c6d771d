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

void EndRun(console::TextConsole& console, files::FileChannels& files) {
  files.EndRun();
  console.Finish();
}

ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail, std::string& error_line) {
  ExitStatus status = ExitStatus::Done;
  try {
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
  } catch (const ServiceFailure& failure) {
    WriteFatalReport(console, failure);
    error_line = ErrorLine(failure);
    status = ExitStatus::Fatal;
  } catch (const StopRequested&) {
    status = ExitStatus::Stopped;
  } catch (const std::bad_alloc&) {
    // Memory ran out outside any service call that could name its place
    // (the file channels report it at their call site): the report without
    // a location, and the same end as every failure.
    WriteFatalReport(console, ServiceFailure{error::kOutOfMemory, CallSite{0}});
    status = ExitStatus::Fatal;
  }
  EndRun(console, files);
  return status;
}

ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail) {
  std::string unused;
  return Run(console, files, command_tail, unused);
}

}  // namespace tileswap::front
