// The response reader's scratch storage: decoded string text, or the open
// brackets of a skipped value.
#ifndef TEPSIL_CLIENT_JSON_SCRATCH_STACK_H_
#define TEPSIL_CLIENT_JSON_SCRATCH_STACK_H_

#include <cstddef>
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
  void Clear() noexcept { storage_.Clear(); }

  void Append(std::string_view bytes) { storage_.Append(bytes); }
  void Push(char byte) { storage_.Append(byte); }
  // Removes and returns the top byte; the stack must not be empty.
  char Pop() noexcept { return storage_.PopBack(); }

  bool empty() const noexcept { return storage_.empty(); }
  std::size_t size() const noexcept { return storage_.size(); }
  // The bytes, bottom first; valid until the next Append or Push.
  std::string_view view() const noexcept { return storage_.view(); }

 private:
  // The buffer's own size is the stack's, so growth, which keeps only
  // those bytes, keeps every byte on the stack.
  ByteBuffer storage_;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_SCRATCH_STACK_H_
