#include "client/runtime/byte_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "client/runtime/allocation.h"

namespace tepsil {
namespace {

// The capacity for `extra` more bytes, or 0 when that overflows.
std::size_t GrownCapacity(std::size_t capacity, std::size_t size, std::size_t extra) {
  if (extra > SIZE_MAX - size) return 0;
  std::size_t needed = size + extra;
  std::size_t doubled = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
  return needed > doubled ? needed : doubled;
}

}  // namespace

ByteBuffer::ByteBuffer(std::size_t capacity) {
  if (capacity == 0) return;
  data_ = static_cast<char*>(std::malloc(capacity));
  if (data_ == nullptr) FatalAllocationFailure(capacity);
  capacity_ = capacity;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::TryReserveMore(std::size_t extra) noexcept {
  if (capacity_ - size_ >= extra) return true;
  std::size_t wanted = GrownCapacity(capacity_, size_, extra);
  if (wanted == 0 || wanted > PTRDIFF_MAX) return false;
  void* grown = std::realloc(data_, wanted);
  if (grown == nullptr) return false;
  data_ = static_cast<char*>(grown);
  capacity_ = wanted;
  return true;
}

void ByteBuffer::GrowOrDie(std::size_t extra) {
  if (!TryReserveMore(extra)) {
    std::size_t wanted = GrownCapacity(capacity_, size_, extra);
    FatalAllocationFailure(wanted == 0 ? SIZE_MAX : wanted);
  }
}

}  // namespace tepsil
