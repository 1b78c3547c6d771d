// The fatal report: one line naming the error number and the failing call's
// location, written in light grey on black on the row below the cursor.
#pragma once

#include "services/console/text_console.h"
#include "services/fatal/run_end.h"

namespace tileswap::front {

// Writes "Error <n> at pgm-ctr: <location>" (the location part only when it is
// not 0). Never stopped by a pending stop request.
void WriteFatalReport(console::TextConsole& console, const ServiceFailure& failure);

}  // namespace tileswap::front
