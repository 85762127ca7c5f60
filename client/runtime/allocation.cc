/*
 * Replaces every standard form of the global operator new and delete, so that a throwing
 * allocation that cannot be met ends in FatalAllocationFailure, which writes the byte count to
 * standard error and aborts. TryAllocate does the work for all forms: malloc for the default
 * alignment, posix_memalign for larger ones, and retries through the installed new-handler.
 * AddressSanitizer builds compile none of the operators, only the fatal failure. Every delete form
 * goes to free, which releases memory from both malloc and posix_memalign.
 */
#include "client/runtime/allocation.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "client/runtime/decimal_text.h"
#include "client/runtime/write_all.h"

namespace tepsil {

void FatalAllocationFailure(std::size_t bytes) noexcept {
  // The count becomes text through DecimalText and is written in three pieces, so no message
  // buffer is put together here.
  const DecimalText size(bytes);
  const std::string_view pieces[] = {
      "memory allocation of ",
      size.view(),
      " bytes failed\n",
  };
  for (std::string_view piece : pieces) {
    // Descriptor 2 is standard error; once WriteAll returns nonzero the remaining pieces are
    // skipped, and abort follows either way.
    if (WriteAll(2, piece) != 0) break;
  }
  std::abort();
}

}  // namespace tepsil

// AddressSanitizer brings operators of its own, which check what ours
// would hide.
#if defined(__SANITIZE_ADDRESS__)
#define TEPSIL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEPSIL_ADDRESS_SANITIZER 1
#endif
#endif

#if !defined(TEPSIL_ADDRESS_SANITIZER)

namespace {

// One attempt, then the new-handler's turns while there is one, as the
// standard operator does; null when memory cannot be had.
void* TryAllocate(std::size_t size, std::size_t alignment) noexcept {
  // A zero-byte request is made a one-byte one, so that a zero-size new gets a distinct pointer
  // and malloc's possible null for size 0 is not taken for a failure.
  if (size == 0) size = 1;
  for (;;) {
    void* memory = nullptr;
    // Alignments up to the default new alignment are met by malloc; larger ones go to
    // posix_memalign, whose pointer is not relied on after a nonzero return, hence the explicit
    // null.
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      memory = std::malloc(size);
    } else if (posix_memalign(&memory, alignment, size) != 0) {
      memory = nullptr;
    }
    if (memory != nullptr) return memory;
    // With no new-handler installed the attempt ends in null; otherwise the handler runs and the
    // loop tries again. An exception out of the handler, std::bad_alloc included, becomes null
    // because this function is noexcept.
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    try {
      handler();
    } catch (...) {
      return nullptr;
    }
  }
}

void* AllocateOrDie(std::size_t size, std::size_t alignment) noexcept {
  void* memory = TryAllocate(size, alignment);
  // Reports the size as requested, before TryAllocate's zero-to-one change.
  if (memory == nullptr) tepsil::FatalAllocationFailure(size);
  return memory;
}

constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

// The throwing forms never throw: any failure aborts inside AllocateOrDie.
void* operator new(std::size_t size) { return AllocateOrDie(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateOrDie(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrDie(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrDie(size, static_cast<std::size_t>(alignment));
}
// The nothrow forms return null on failure, after the same new-handler turns.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocate(size, static_cast<std::size_t>(alignment));
}

// Size and alignment arguments are ignored in every delete form.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }

#endif  // !defined(TEPSIL_ADDRESS_SANITIZER)
