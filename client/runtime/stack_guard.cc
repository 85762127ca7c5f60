#include "client/runtime/stack_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/runtime/thread_identity.h"
#include "client/runtime/write_all.h"

namespace tepsil {
namespace {

// Faults at addresses in [guard_low, guard_high) on the main thread are
// overflows: the kernel refuses to grow the stack past its limit, and the
// access that found out lies within a frame below the stack's lowest
// address.  The range reaches as far below as the kernel keeps free under
// a growing stack.
std::uintptr_t guard_low = 0;
std::uintptr_t guard_high = 0;
pid_t main_thread_id = 0;

constexpr std::size_t kGapBelowStack = 1 << 20;

void WriteOverflowMessage(pid_t thread_id) {
  char digits[24];
  char* start = digits + sizeof digits;
  auto value = static_cast<unsigned long>(thread_id);
  do {
    *--start = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  ThreadName name = CurrentThreadName();
  const std::string_view pieces[] = {
      "\nthread '",
      name.text,
      "' (",
      std::string_view(start, static_cast<std::size_t>(digits + sizeof digits - start)),
      ") has overflowed its stack\nfatal runtime error: stack overflow, aborting\n",
  };
  for (std::string_view piece : pieces) {
    if (WriteAll(STDERR_FILENO, piece) != 0) return;
  }
}

void OnFault(int signal_number, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  pid_t thread_id = gettid();
  if (thread_id == main_thread_id && address >= guard_low && address < guard_high) {
    WriteOverflowMessage(thread_id);
    std::abort();
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
}

// Where the calling thread's stack ends below; 0 when unknown.
std::uintptr_t StackLowestAddress() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  int got = pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  return got == 0 ? reinterpret_cast<std::uintptr_t>(lowest) : 0;
}

// An alternate signal stack, so the handler can run when the thread's own
// stack is used up; a page without access beneath it stops the handler
// from running over into other memory.  Kept for the life of the process.
bool InstallAlternateStack() {
  long page = sysconf(_SC_PAGESIZE);
  std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
  std::size_t stack_size = 64 * 1024;
  if (stack_size < static_cast<std::size_t>(SIGSTKSZ)) stack_size = static_cast<std::size_t>(SIGSTKSZ);
  stack_size = (stack_size + page_size - 1) / page_size * page_size;
  void* memory = mmap(nullptr, stack_size + page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                      -1, 0);
  if (memory == MAP_FAILED) return false;
  if (mprotect(memory, page_size, PROT_NONE) != 0) {
    munmap(memory, stack_size + page_size);
    return false;
  }
  stack_t alternate = {};
  alternate.ss_sp = static_cast<char*>(memory) + page_size;
  alternate.ss_size = stack_size;
  alternate.ss_flags = 0;
  if (sigaltstack(&alternate, nullptr) != 0) {
    munmap(memory, stack_size + page_size);
    return false;
  }
  return true;
}

}  // namespace

void InstallMainThreadStackGuard() noexcept {
  bool wanted[2] = {};
  const int signals[2] = {SIGSEGV, SIGBUS};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    struct sigaction current;
    if (sigaction(signals[i], nullptr, &current) != 0) continue;
    wanted[i] = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    any = any || wanted[i];
  }
  if (!any) return;

  std::uintptr_t lowest = StackLowestAddress();
  if (lowest != 0) {
    guard_low = lowest > kGapBelowStack ? lowest - kGapBelowStack : 0;
    guard_high = lowest;
  }
  main_thread_id = gettid();
  if (!InstallAlternateStack()) return;

  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) {
    if (wanted[i]) sigaction(signals[i], &action, nullptr);
  }
}

}  // namespace tepsil
