/*
 * Turns a definition into text by building its payload once and formatting each numbered frame
 * from that same payload, lowest number first.
 */
#include "plan/frame_listing.h"

#include "link/download_frame.h"
#include "sentence/definition_line.h"

namespace kz417 {

std::string frameListing(const SentenceDefinition& definition) {
  constexpr char digits[] = "0123456789ABCDEF";
  const Payload payload = buildPayload(definition);
  std::string listing = definitionLine(definition) + "\n";
  for (int frameNumber = 1; frameNumber <= framesPerDownload; ++frameNumber) {
    const DownloadFrame frame = buildDownloadFrame(frameNumber, definition.slotCharacter, definition.slotTerm, payload);
    for (std::size_t i = 0; i < frame.size(); ++i) {
      if (i > 0) listing += ' ';
      // The high half comes first: for 0x4E, the shift gives 4 and the mask gives 14, so "4E" is
      // appended.
      listing += digits[frame[i] >> 4];
      listing += digits[frame[i] & 0x0F];
    }
    listing += "  frame " + std::to_string(frameNumber) + "\n";
  }
  return listing;
}

}  // namespace kz417
