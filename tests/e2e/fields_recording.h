#pragma once

// A recording of a bus and the lines kz417-fields prints for it, for the
// Linux build and the Windows one alike.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "support/sentence_checksum.h"

namespace kz417::testing {

// A recording as a second adapter on a bus picks it up: the first line cut
// in half, every kind of line ending, noise, a wrong checksum, a sentence
// over the 82 characters.
inline std::string recording() {
  return "4.7,M,6.7,F*3A\r\n" + withChecksum("SDDBT,40.7,f,12.4,M,6.7,F") + "\r\n" +
         withChecksum("IIXDR,C,19.5,C,AIR,C,15.2,C,WATER,U,12.6,V,BATT") + "\n" + std::string("\x01\x02\xff\r") +
         withChecksum("INBOD,045.,T,023.,M,DEST,START") + "\r" + "$IIMTW,99.9,C*00\r\n" +
         withChecksum("IIMTW,17.9,C") + "\r\n" + withChecksum("GPZZZ," + std::string(80, '7')) + "\r\n" +
         withChecksum("SDDBT,41.0,f,12.5,M,6.8,F");  // no line ending at the end of the file
}

// Lines written from the field order of each sentence.
inline const char* const recordingLines[] = {
    "# SDDBT: 2 seen, 0 checksums wrong, last on line 9; depth below the transducer",
    "SDDBT 1       # 41.0        depth, feet",
    "SDDBT 3       # 12.5        depth, metres",
    "SDDBT 5       # 6.8         depth, fathoms",
    "# IIXDR: 1 seen, 0 checksums wrong, last on line 3; transducer measurements",
    "IIXDR C 2     # 19.5        temperature, degrees Celsius (C), transducer AIR",
    "IIXDR C 6     # 15.2        temperature, degrees Celsius (C), transducer WATER",
    "IIXDR U 10    # 12.6        voltage, volts (V), transducer BATT",
    "INBOD 1       # 045.        bearing, degrees true",
    "INBOD 3       # 023.        bearing, degrees magnetic",
    "# IIMTW: 2 seen, 1 checksum wrong, last on line 7; water temperature",
    "IIMTW 1       # 17.9        water temperature",
    "# GPZZZ: 1 seen, 0 checksums wrong, 1 over 82 characters, last on line 8; not",
    "#   in the catalogue",
};

// Each of the lines, whole, somewhere in the output.
inline void expectLines(const std::string& output, std::span<const char* const> lines) {
  for (const char* line : lines)
    EXPECT_NE(output.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << output;
}

}  // namespace kz417::testing
