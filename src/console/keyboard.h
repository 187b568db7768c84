#pragma once

#include "console/key.h"

namespace kz417 {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key press.
  virtual Key nextKey() = 0;
  // Forgets every key typed ahead and not yet read.
  virtual void dropTypeahead() = 0;
};

}  // namespace kz417
