#pragma once

#include <string>

#include "link/link_fault.h"

namespace kz417 {

// Why a device cannot be opened, for errno `error` of stat() or open(): the
// kind, and for a permission fault the group that owns the device.
LinkFault deviceOpenFault(const std::string& path, int error);

}  // namespace kz417
