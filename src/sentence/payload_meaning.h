#pragma once

#include <string>

#include "sentence/payload.h"

namespace kz417 {

// The definition behind a slot and payload, in the operator's terms: memory
// location, address field, kind, then the comma count, transducer type or
// product code; and where the bytes do not agree, which ones.
std::string describeDefinition(int slot, const FramePayload& payload);

}  // namespace kz417
