// Where Windows keeps a USB serial adapter's latency timer: a LatencyTimer
// value beside the port's PortName, under its device parameters. The
// tests write such keys of their own and look them up there.
#include "platform/win32/latency_timer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace kz417 {
namespace {

const std::string enumerated = "SOFTWARE\\kz417-latency-test\\FTDIBUS";

void addPort(const std::string& device, const char* portName, const DWORD* milliseconds) {
  const std::string parameters = enumerated + "\\" + device + "\\0000\\Device Parameters";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                 static_cast<DWORD>(std::char_traits<char>::length(portName) + 1));
  if (milliseconds != nullptr)
    RegSetValueExA(key, "LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(milliseconds), sizeof *milliseconds);
  RegCloseKey(key);
}

TEST(LatencyTimer, FoundBesideThePortsNameWithWhereToLowerIt) {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\kz417-latency-test");
  const DWORD sixteen = 16;
  const DWORD two = 2;
  addPort("VID_0403+PID_6001+A10", "COM3", &sixteen);
  addPort("VID_0403+PID_6001+B20", "COM12", &two);
  addPort("VID_0403+PID_6015+C30", "COM5", nullptr);

  const auto com3 = findLatencyTimer("COM3", enumerated);
  ASSERT_TRUE(com3.has_value());
  EXPECT_EQ(com3->milliseconds, 16);
  EXPECT_EQ(com3->setting, "HKEY_LOCAL_MACHINE\\" + enumerated + "\\VID_0403+PID_6001+A10\\0000\\Device Parameters\\LatencyTimer");
  EXPECT_NE(com3->lowering.find("Device Manager"), std::string::npos);
  EXPECT_NE(com3->lowering.find("Latency Timer"), std::string::npos);

  // The port named as the operator may give it.
  for (const char* name : {"com12", "\\\\.\\COM12"}) {
    const auto com12 = findLatencyTimer(name, enumerated);
    ASSERT_TRUE(com12.has_value()) << name;
    EXPECT_EQ(com12->milliseconds, 2) << name;
  }
  // No value, another port, no such key: none.
  EXPECT_FALSE(findLatencyTimer("COM5", enumerated).has_value());
  EXPECT_FALSE(findLatencyTimer("COM1", enumerated).has_value());
  EXPECT_FALSE(findLatencyTimer("COM1", "SOFTWARE\\kz417-no-such-key").has_value());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\kz417-latency-test");
}

}  // namespace
}  // namespace kz417
