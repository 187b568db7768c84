#include "console/program_names.h"

namespace kz417 {

// KZ417_VERSION comes from cmake/version.cmake (cmake/core_sources.cmake).
const char* const programVersion = KZ417_VERSION;

}  // namespace kz417
