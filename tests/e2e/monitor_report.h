#pragma once

// What kz417-monitor prints of slot 1, INBOD, one comma, received whole and
// in time: the same on Linux and under wine.

#include <gtest/gtest.h>

#include <string>

namespace kz417::testing {

inline void expectGoodInbodSlot1Report(const std::string& output) {
  // A frame's bytes on one line, what they mean on the next.
  EXPECT_NE(output.find("  download 1 frame 1: 24 30 49 4E 42 4F 44 01 31 7E\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  download 1 frame 10: 24 30 49 4E 42 4F 44 01 31 66\n"), std::string::npos) << output;
  EXPECT_NE(output.find("slot 1, check byte right, after 0.1"), std::string::npos) << output;
  EXPECT_NE(output.find("Download 1: memory location 1, address field $INBOD (standard sentence),\n"
                        "    comma count 1\n"
                        "  frames: 10 of 10, consistent\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("SHORT"), std::string::npos) << output;
  EXPECT_NE(output.find("  damage: none\n  verdict: good\n"), std::string::npos) << output;
}

}  // namespace kz417::testing
