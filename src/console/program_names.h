#pragma once

namespace kz417 {

// The programs' names, as the operator types them and reads them at the
// start of a message (CMakeLists.txt names the executables alike).
inline constexpr char downloadProgramName[] = "kz417-download";
inline constexpr char monitorProgramName[] = "kz417-monitor";
inline constexpr char fieldsProgramName[] = "kz417-fields";

// The version all three print and the title bar shows ("1.0").
extern const char* const programVersion;

}  // namespace kz417
