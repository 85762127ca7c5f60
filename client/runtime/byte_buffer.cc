#include "client/runtime/byte_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "client/runtime/allocation.h"

namespace tepsil {
namespace {

// From this capacity on the bytes live in a mapping of their own, asked to
// be backed by huge pages: a large buffer is written once, front to back,
// and faulting it in 4 KiB at a time costs more than the writing.  Growing
// a mapping moves no bytes (mremap), so a buffer that doubles its way to
// its size is copied at most once, below this size.
constexpr std::size_t kMapThreshold = std::size_t{2} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The capacity for `extra` more bytes, or 0 when that overflows.
std::size_t GrownCapacity(std::size_t capacity, std::size_t size, std::size_t extra) {
  if (extra > SIZE_MAX - size) return 0;
  std::size_t needed = size + extra;
  std::size_t doubled = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
  return needed > doubled ? needed : doubled;
}

// `bytes` rounded up to whole huge pages, or 0 when that overflows.
std::size_t MappingLength(std::size_t bytes) {
  if (bytes > SIZE_MAX - (kHugePage - 1)) return 0;
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

void* MapBytes(std::size_t length) {
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  madvise(mapped, length, MADV_HUGEPAGE);  // a hint; without it, plain pages
  return mapped;
}

}  // namespace

ByteBuffer::ByteBuffer(std::size_t capacity) {
  if (capacity == 0) return;
  if (!TryReserveMore(capacity)) FatalAllocationFailure(capacity);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_length_(std::exchange(other.mapped_length_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_length_ = std::exchange(other.mapped_length_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { Release(); }

void ByteBuffer::Release() noexcept {
  if (mapped_length_ != 0) {
    munmap(data_, mapped_length_);
  } else {
    std::free(data_);
  }
}

bool ByteBuffer::TryReserveMore(std::size_t extra) noexcept {
  if (capacity_ - size_ >= extra) return true;
  std::size_t wanted = GrownCapacity(capacity_, size_, extra);
  if (wanted == 0 || wanted > PTRDIFF_MAX) return false;
  if (wanted < kMapThreshold) {
    void* grown = std::realloc(data_, wanted);
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = wanted;
    return true;
  }
  std::size_t length = MappingLength(wanted);
  if (length == 0) return false;
  if (mapped_length_ != 0) {
    if (length > mapped_length_) {
      void* grown = mremap(data_, mapped_length_, length, MREMAP_MAYMOVE);
      if (grown == MAP_FAILED) return false;
      madvise(grown, length, MADV_HUGEPAGE);
      data_ = static_cast<char*>(grown);
      mapped_length_ = length;
    }
  } else {
    void* mapped = MapBytes(length);
    if (mapped == nullptr) return false;
    if (size_ != 0) std::memcpy(mapped, data_, size_);
    std::free(data_);
    data_ = static_cast<char*>(mapped);
    mapped_length_ = length;
  }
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
