#include "front/fatal_report.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace tileswap::front {

namespace {

// " <number>": the blank stands where a minus sign would. Made without
// memory from the heap, which may be what ran out.
class BlankAndNumber {
 public:
  explicit BlankAndNumber(std::uint32_t number) {
    digits_[0] = ' ';
    end_ = std::to_chars(digits_.data() + 1, digits_.data() + digits_.size(), number).ptr;
  }
  std::string_view Text() const {
    return {digits_.data(), static_cast<std::size_t>(end_ - digits_.data())};
  }

 private:
  std::array<char, 12> digits_{};
  char* end_;
};

}  // namespace

void WriteFatalReport(console::TextConsole& console, const ServiceFailure& failure) {
  console.SetAttribute(console::kLightGreyOnBlack);
  console.NewLine();
  console.PutText("Error");
  console.PutText(BlankAndNumber(static_cast<std::uint32_t>(failure.error_number)).Text());
  if (failure.location.value != 0) {
    console.PutText(" at pgm-ctr:");
    console.PutText(BlankAndNumber(failure.location.value).Text());
  }
}

}  // namespace tileswap::front
