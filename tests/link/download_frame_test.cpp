/*
 * Checks the bytes, pacing and failure handling of a download: ten frames of ten bytes, each "$",
 * a slot character, seven payload values and a check byte. The tests run sendDownloadFrames
 * against a recording UART and a fake clock, then compare what was written and when with literal
 * bytes and minimum pauses. Clock and UART are tied together so that every recorded access carries
 * a time. Other tests call the frame builder and the check byte functions directly, which
 * separates a wrong byte from a wrong sending order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "link/download_frame.h"
#include "link/serial_port.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::FakeClock;
using testing::RecordingUart;
using Bytes = std::vector<std::uint8_t>;

// INBOD with a comma count of 1.
constexpr Payload inbod{0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31};

// One payload with its expected bytes spelled out rather than computed, so an error in the check
// byte arithmetic can't cancel itself out. Two frames are enough because frames 2 to 10 are
// identical.
struct FrameCase {
  const char* name;
  std::int16_t slot;
  Payload payload;
  Bytes first;   // frame 1
  Bytes repeat;  // frames 2 to 10
};

// Maps slots 1 to 10 to the characters "0" to "9": slot 1 gives 48 (0x30), slot 10 gives 57
// (0x39).
std::int16_t slotCharacter(std::int16_t slot) { return static_cast<std::int16_t>(slot + 47); }
// The value XORed into the check byte of frames 2 to 10: slot 1 gives 24, slot 3 gives 32, slot 10
// gives 60.
std::int16_t slotTerm(std::int16_t slot) { return static_cast<std::int16_t>((slot - 1) * 4 + 24); }

class DownloadFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DownloadFrames, TenFramesGoOutAsTheyAreBuilt) {
  const FrameCase& c = GetParam();
  FakeClock clock;
  RecordingUart uart(&clock);
  const SerialPort port = serialPortFor(1);

  // The result holds a fault only if the link failed, so false means the whole download went out.
  EXPECT_FALSE(sendDownloadFrames(uart, clock, port, slotCharacter(c.slot), slotTerm(c.slot), c.payload));

  Bytes expected;
  for (int frame = 1; frame <= 10; ++frame) {
    const Bytes& bytes = frame == 1 ? c.first : c.repeat;
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(uart.sentBytes(port.baseAddress), expected);
  // sentBytes looks at one address only; this also rules out writes to any other register during
  // the download.
  for (const auto& access : uart.writes()) EXPECT_EQ(access.address, 0x3F8);

  // Frame 7 stands for the repeats: the builder must give the same bytes as the sender put on the
  // line.
  const DownloadFrame first = buildDownloadFrame(1, slotCharacter(c.slot), slotTerm(c.slot), c.payload);
  const DownloadFrame later = buildDownloadFrame(7, slotCharacter(c.slot), slotTerm(c.slot), c.payload);
  EXPECT_EQ(Bytes(first.begin(), first.end()), c.first);
  EXPECT_EQ(Bytes(later.begin(), later.end()), c.repeat);
}

// The check byte is the XOR of the seven payload values, and repeats XOR the slot term into it.
// INBOD gives 0x7E; in slot 1 the repeat is 0x7E ^ 0x18 = 0x66, in slot 10 it is 0x7E ^ 0x3C =
// 0x42. The last three cases make a check byte equal to "$" or zero, values that must still be
// sent like any other.
INSTANTIATE_TEST_SUITE_P(
    Frames, DownloadFrames,
    ::testing::Values(
        FrameCase{"Slot1", 1, inbod,
                  {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E},
                  {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66}},
        FrameCase{"Slot10", 10, inbod,
                  {0x24, 0x39, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E},
                  {0x24, 0x39, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x42}},
        FrameCase{"LargestValues", 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 207, 255},
                  {0x24, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCF, 0xFF, 0xCF},
                  {0x24, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCF, 0xFF, 0xD7}},
        FrameCase{"CheckByteIsDollar", 1, {0x24, 0, 0, 0, 0, 0, 0},
                  {0x24, 0x30, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24},
                  {0x24, 0x30, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C}},
        FrameCase{"CheckByteIsZero", 3, {0x49, 0x49, 0x20, 0x20, 0, 0, 0},
                  {0x24, 0x32, 0x49, 0x49, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00},
                  {0x24, 0x32, 0x49, 0x49, 0x20, 0x20, 0x00, 0x00, 0x00, 0x20}},
        FrameCase{"RepeatCheckByteIsZero", 1, {0x18, 0, 0, 0, 0, 0, 0},
                  {0x24, 0x30, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18},
                  {0x24, 0x30, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value the display would receive wrapped is a programming error: the
// builder refuses it, and a download of it sends nothing at all.
TEST(DownloadFrameRefusesWrappedValues, PayloadValuesAndSlotCharacterOutsideEightBits) {
  // 256 and -1 lie just outside the range of a byte on either side; cut to eight bits they would
  // become 0x00 and 0xFF.
  for (const int value : {256, 300, 348, -1, 32767}) {
    const auto wrapped = static_cast<std::int16_t>(value);
    SCOPED_TRACE(wrapped);
    Payload payload = inbod;
    payload[6] = wrapped;
    EXPECT_THROW(buildDownloadFrame(1, 0x30, 24, payload), std::logic_error);
    EXPECT_THROW(buildDownloadFrame(2, 0x30, 24, payload), std::logic_error);
    EXPECT_THROW(buildDownloadFrame(1, wrapped, 24, inbod), std::logic_error);

    FakeClock clock;
    RecordingUart uart(&clock);
    EXPECT_THROW(sendDownloadFrames(uart, clock, serialPortFor(1), 0x30, 24, payload), std::logic_error);
    // The exception alone isn't enough: a frame must be refused before its "$" is written, or the
    // display would be left with part of one.
    EXPECT_TRUE(uart.writes().empty());
  }
}

TEST(CheckBytes, XorOfThePayloadThenOfTheSlotTerm) {
  EXPECT_EQ(checkByte(inbod), 0x7E);
  EXPECT_EQ(repeatCheckByte(0x7E, 24), 0x66);
  EXPECT_EQ(repeatCheckByte(0x7E, 60), 0x42);
  // Both are 16-bit values; the upper byte never reaches the line.
  EXPECT_EQ(checkByte({0x0100, 0x0200, 0, 0, 0, 0, 0x05}), 0x0305);
}

// A UART whose holding register stays full for a few status reads while the
// clock runs on, as a real one does while it takes the byte.
class SlowUart : public RecordingUart {
 public:
  explicit SlowUart(FakeClock& clock) : RecordingUart(&clock), clock_(clock) {}
  void writeRegister(std::uint16_t address, std::uint8_t value) override {
    RecordingUart::writeRegister(address, value);
    busyReads_ = 3;
  }
  std::uint8_t readRegister(std::uint16_t address) override {
    // Each poll costs 0.7 ms, so a pause wrongly counted from the write instead of from the empty
    // register comes out too short in the test.
    clock_.time += 0.0007;
    RecordingUart::readRegister(address);
    if (busyReads_ > 0) {
      --busyReads_;
      // The base class has already recorded this read with its own value; overwrite it so that the
      // log shows the busy status the sender was given.
      accesses.back().value = 0x00;
      return 0x00;
    }
    return 0x20;
  }

 private:
  FakeClock& clock_;
  int busyReads_ = 0;
};

TEST(DownloadPacing, EveryPauseLastsAtLeastItsLengthAndNothingFollowsTheLastCheckByte) {
  FakeClock clock;
  SlowUart uart(clock);
  const SerialPort port = serialPortFor(2);
  const double start = clock.time;

  EXPECT_FALSE(sendDownloadFrames(uart, clock, port, 0x30, 24, inbod));

  const auto& accesses = uart.accesses;
  int byteInFrame = 0;
  int writes = 0;
  double frameEnd = start;      // when the last check byte went out (or the start)
  double lastEmpty = start;     // when the holding register was last seen empty
  // Starts true because the first "$", like the one after a check byte, must come without a status
  // read before it.
  bool afterCheckByte = true;
  for (std::size_t i = 0; i < accesses.size(); ++i) {
    const auto& access = accesses[i];
    if (!access.write) {
      ASSERT_EQ(access.address, 0x2FD);
      ASSERT_FALSE(afterCheckByte) << "status read after a check byte, access " << i;
      if (access.value & 0x20) lastEmpty = access.time;
      continue;
    }
    ASSERT_EQ(access.address, 0x2F8);
    ++writes;
    if (byteInFrame == 0) {
      EXPECT_GE(access.time - frameEnd, 0.1) << "frame starts too soon, write " << writes;
    } else {
      // Within a frame the order is write, poll until bit 0x20 is set, pause, write. The access
      // just before a write must therefore be the poll that found the register empty.
      ASSERT_NE(accesses[i - 1].write, true) << "no status read before write " << writes;
      EXPECT_TRUE(accesses[i - 1].value & 0x20);
      EXPECT_GE(access.time - lastEmpty, 0.01) << "byte follows too soon, write " << writes;
    }
    byteInFrame = (byteInFrame + 1) % 10;
    afterCheckByte = byteInFrame == 0;
    if (afterCheckByte) frameEnd = access.time;
  }
  EXPECT_EQ(writes, 100);
  ASSERT_TRUE(accesses.back().write);
  // Returned at once: no pause after the tenth check byte.
  EXPECT_EQ(clock.time, accesses.back().time);
  ASSERT_EQ(clock.waits.size(), 100U);
  for (std::size_t i = 0; i < clock.waits.size(); i += 10) {
    // Waits are recorded as points in time, ten to a frame, and every tenth from index 0 is a
    // frame pause. Subtracting the wait before the check byte leaves the frame pause alone, as no
    // status read runs the clock on in between.
    const double frameGap = i == 0 ? clock.waits[0] - start : clock.waits[i] - clock.waits[i - 1];
    EXPECT_GE(frameGap, 0.1);
    EXPECT_LT(frameGap, 0.11);  // the 0.1 s pause alone, between check byte and "$"
  }
}

// The frame count must not carry over between calls: frames 0 and 10 of the twenty both end in
// 0x7E, the others in 0x66.
TEST(DownloadPacing, ASecondDownloadStartsAgainWithThePlainCheckByte) {
  FakeClock clock;
  RecordingUart uart(&clock);
  const SerialPort port = serialPortFor(1);
  ASSERT_FALSE(sendDownloadFrames(uart, clock, port, 0x30, 24, inbod));
  ASSERT_FALSE(sendDownloadFrames(uart, clock, port, 0x30, 24, inbod));
  const Bytes bytes = uart.sentBytes(port.baseAddress);
  ASSERT_EQ(bytes.size(), 200U);
  for (std::size_t frame = 0; frame < 20; ++frame)
    EXPECT_EQ(bytes[frame * 10 + 9], frame % 10 == 0 ? 0x7E : 0x66) << "frame " << frame;
}

// The parameter is the number of writes that succeed before the device fails.
class FaultDuringDownload : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultDuringDownload, StopsSendingAndSaysWhy) {
  FakeClock clock;
  RecordingUart uart(&clock);
  const SerialPort port = serialPortFor(1);
  const std::size_t failingWrite = GetParam();
  const LinkFault unplugged{LinkFaultKind::Unplugged, "/dev/ttyUSB0", 0, 5};
  uart.failAfterWrites(failingWrite, unplugged);

  const auto fault = sendDownloadFrames(uart, clock, port, 0x30, 24, inbod);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(*fault, unplugged);
  EXPECT_EQ(uart.writes().size(), failingWrite);
  // Nothing more was tried once the device failed: every write follows one
  // pause, and none and no status read follows the failing write.
  EXPECT_EQ(clock.waits.size(), failingWrite + 1);
  std::size_t reads = 0;
  for (const auto& access : uart.accesses) reads += access.write ? 0 : 1;
  // Check bytes get no status read, hence the subtraction: with 55 writes done, five were check
  // bytes, leaving 50 reads.
  EXPECT_EQ(reads, failingWrite - failingWrite / 10) << "one status read per byte before the check byte";
}

// The failing write is in turn the first "$", the slot character, the first check byte, the second
// frame's "$", a byte in mid-download and the very last check byte.
INSTANTIATE_TEST_SUITE_P(AtWrite, FaultDuringDownload, ::testing::Values(0U, 1U, 9U, 10U, 55U, 99U),
                         [](const auto& info) { return "Write" + std::to_string(info.param); });

TEST(FaultDuringDownload, AFaultFromTheSetUpSendsNothing) {
  FakeClock clock;
  RecordingUart uart(&clock);
  uart.failAfterWrites(0, LinkFault{LinkFaultKind::NotSerialDevice, "/dev/null"});
  // Triggers the fault before the download begins; clear() then empties the log, so anything
  // recorded afterwards comes from sendDownloadFrames. Unlike a failure at write 0, which follows
  // one pause, a fault already present must be returned before any pause.
  uart.writeRegister(0x3FC, 0x00);
  uart.clear();
  const auto fault = sendDownloadFrames(uart, clock, serialPortFor(1), 0x30, 24, inbod);
  ASSERT_TRUE(fault.has_value());
  EXPECT_TRUE(uart.accesses.empty());
  EXPECT_TRUE(clock.waits.empty());
}

}  // namespace
}  // namespace kz417
