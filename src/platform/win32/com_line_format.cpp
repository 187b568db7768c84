/*
 * Fills a DCB with the raw line format, and compares a DCB read back from the driver with the one
 * asked for.
 */
#include "platform/win32/com_line_format.h"

namespace kz417 {

// Fields not named here, the DTR and RTS controls among them, keep what DCB already held.
void setRawLine(DCB& dcb, DWORD baud) {
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
}

bool sameRawLine(const DCB& taken, const DCB& wanted) {
  return taken.BaudRate == wanted.BaudRate && taken.ByteSize == wanted.ByteSize && taken.Parity == wanted.Parity &&
         taken.StopBits == wanted.StopBits && taken.fOutxCtsFlow == wanted.fOutxCtsFlow &&
         taken.fOutxDsrFlow == wanted.fOutxDsrFlow && taken.fOutX == wanted.fOutX && taken.fInX == wanted.fInX &&
         taken.fNull == wanted.fNull;
}

}  // namespace kz417
