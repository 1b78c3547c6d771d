#include "front/fatal_report.h"

#include <string>

namespace tileswap::front {

void WriteFatalReport(console::TextConsole& console, const ServiceFailure& failure) {
  console.SetAttribute(console::kLightGreyOnBlack);
  console.NewLine();
  console.PutText("Error");
  // The blank stands where a minus sign would.
  console.PutText(" " + std::to_string(failure.error_number));
  if (failure.location.value != 0) {
    console.PutText(" at pgm-ctr:");
    console.PutText(" " + std::to_string(failure.location.value));
  }
}

}  // namespace tileswap::front
