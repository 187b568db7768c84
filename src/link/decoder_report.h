#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "link/frame_decoder.h"

namespace kz417 {

// What the frame decoder found, as kz417-monitor and the --simulate report
// print it.

// Every line they print fits this: they are printed once, never redrawn in
// place, so the last column serves too.
inline constexpr std::size_t reportLineWidth = 80;

// LINE broken where it reads best into lines of reportLineWidth at most, each
// after the first indented by INDENT blanks; no newline at the end.
std::string fitLine(std::string_view line, std::size_t indent);

// An event as the monitor prints it, without a newline at the end: a frame
// on two lines (its bytes, then what they mean), damage on one or more.
std::string describeFrame(const DecodedFrame& frame);
std::string describeDamage(const LineDamage& damage);
// A few lines, each ending in a newline.
std::string describeVerdict(const DownloadVerdict& verdict);

}  // namespace kz417
