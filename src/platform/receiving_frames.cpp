// What both platforms' receiving lines share: the bytes of a download line
// handed to the frame decoder with their arrival time.
#include "link/frame_decoder.h"
#include "platform/receiving_line.h"

namespace kz417 {

bool ReceivingLine::receive(FrameDecoder& decoder, int timeoutMilliseconds) {
  std::string bytes;
  const bool open = read(bytes, timeoutMilliseconds);
  // Bytes read together arrived no later than now: every stamp is late,
  // some by more than others, which is what the pause check allows for.
  const double arrived = now();
  for (const char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), arrived);
  decoder.quiet(now());
  return open;
}

}  // namespace kz417
