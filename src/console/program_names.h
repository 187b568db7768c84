#pragma once

namespace kz417 {

// kz417-download's name, as the operator types it and reads it at the start
// of a message (CMakeLists.txt names the executable alike).
inline constexpr char downloadProgramName[] = "kz417-download";

}  // namespace kz417
