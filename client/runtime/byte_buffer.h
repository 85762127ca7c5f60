// ByteBuffer: an owned, growable run of bytes.
#ifndef TEPSIL_CLIENT_RUNTIME_BYTE_BUFFER_H_
#define TEPSIL_CLIENT_RUNTIME_BYTE_BUFFER_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tepsil {

// Move-only owner of a run of bytes: malloc'd while small, a mapping of its
// own (huge pages where the system gives them) once large.  Growth makes
// the capacity the larger of twice the current one and what is needed.
// Growth keeps the first size() bytes and nothing more: bytes written into
// the spare room must be committed before the buffer can grow again.
// Storage is not cleared when it grows, so a large buffer costs only the
// pages actually written.
//
// The Try* calls report a failed allocation by returning false; the others
// treat it as the fatal allocation failure.
class ByteBuffer {
 public:
  ByteBuffer() noexcept = default;
  // An empty buffer with room for `capacity` bytes.
  explicit ByteBuffer(std::size_t capacity);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Makes room for `extra` more bytes beyond size().
  bool TryReserveMore(std::size_t extra) noexcept;
  void ReserveMore(std::size_t extra) {
    if (capacity_ - size_ < extra) GrowOrDie(extra);
  }

  void Append(std::string_view bytes) {
    ReserveMore(bytes.size());
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Append(char byte) {
    ReserveMore(1);
    data_[size_++] = byte;
  }

  // Removes and returns the last byte; the buffer must not be empty.
  char PopBack() noexcept { return data_[--size_]; }

  // The room after the bytes, for writing in place, then Commit(count).
  char* spare() noexcept { return data_ + size_; }
  std::size_t spare_size() const noexcept { return capacity_ - size_; }
  void Commit(std::size_t count) noexcept { size_ += count; }

  // Drops the bytes and keeps the storage.
  void Clear() noexcept { size_ = 0; }

  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  std::string_view view() const noexcept { return {data_, size_}; }

 private:
  [[gnu::noinline]] void GrowOrDie(std::size_t extra);
  void Release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_length_ = 0;  // 0 while the bytes are malloc'd
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_BYTE_BUFFER_H_
