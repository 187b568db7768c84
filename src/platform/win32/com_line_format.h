#pragma once

#include <windows.h>

namespace kz417 {

// The format both ends of a line take on a COM port: BAUD, 8 data bits, no
// parity, 1 stop bit, binary; no hardware or software flow control, no byte
// dropped or replaced, and DSR not needed for bytes to be taken. DTR and
// RTS are each end's own to set.
void setRawLine(DCB& dcb, DWORD baud);

// Whether the driver took that format: what one may quietly not take.
bool sameRawLine(const DCB& taken, const DCB& wanted);

}  // namespace kz417
