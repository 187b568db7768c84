// Placeholder until the link lands.
#include "link/download_frame.h"

namespace kz417 {

std::optional<LinkFault> sendDownloadFrames(Uart&, Clock&, const SerialPort&, std::int16_t, std::int16_t,
                                            const Payload&) {
  return std::nullopt;
}

}  // namespace kz417
