// The response reader's scratch storage: decoded string text, or the open
// brackets of a skipped value.
#ifndef TEPSIL_CLIENT_JSON_SCRATCH_STACK_H_
#define TEPSIL_CLIENT_JSON_SCRATCH_STACK_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "client/runtime/byte_buffer.h"

namespace tepsil {

// A growable stack of bytes whose storage is kept when it is emptied, so
// one allocation serves every string and every skip of a reading.  Growth
// that fails is the fatal allocation failure.
class ScratchStack {
 public:
  ScratchStack() = default;
  ScratchStack(ScratchStack&&) noexcept = default;
  ScratchStack& operator=(ScratchStack&&) noexcept = default;

  // Drops the bytes, keeps the storage.
  void Clear() noexcept { size_ = 0; }

  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    Reserve(bytes.size());
    std::memcpy(storage_.spare() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Push(char byte) {
    Reserve(1);
    storage_.spare()[size_++] = byte;
  }
  // Removes and returns the top byte; the stack must not be empty.
  char Pop() noexcept { return storage_.spare()[--size_]; }

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  // The bytes, bottom first; valid until the next Append or Push.
  std::string_view view() const noexcept { return {storage_.data(), size_}; }

 private:
  void Reserve(std::size_t extra) {
    if (storage_.spare_size() - size_ < extra) storage_.ReserveMore(size_ + extra);
  }

  // Used as raw storage: its own size stays 0, so spare() is the start and
  // ReserveMore() grows it with the usual policy, keeping the contents.
  ByteBuffer storage_;
  std::size_t size_ = 0;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_SCRATCH_STACK_H_
