// What both platforms' termination.cpp twins share.
#include "platform/termination.h"

#include "console/run_ended.h"

namespace kz417 {

void throwIfTerminationRequested() {
  if (const auto signal = terminationSignal()) throw RunEnded{128 + *signal};
}

}  // namespace kz417
