#pragma once

#include <cstddef>
#include <cstdint>

namespace kz417::fuzz {

// The fuzzer's input read a byte at a time; past its end it reads zeros, so a
// target can always build a whole case from a short input.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  bool empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace kz417::fuzz
