#include "client/runtime/stack_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "client/runtime/ascii.h"
#include "client/runtime/decimal_text.h"
#include "client/runtime/file_handles.h"
#include "client/runtime/thread_identity.h"
#include "client/runtime/write_all.h"

namespace tepsil {
namespace {

// The main thread's stack is the mapping the kernel names "[stack]"; it
// grows down on demand until its size limit or a neighbouring mapping stops
// it, and the access that finds it cannot grow faults just below its lowest
// address, within the gap the kernel keeps free under it.  Where that lowest
// address is, is only looked up when a fault comes, so a run that never
// faults pays nothing for it.
pid_t main_thread_id = 0;

constexpr std::uintptr_t kGapBelowStack = 1 << 20;

// The lowest address of the "[stack]" mapping, from /proc/self/maps read
// with plain system calls, since this runs in a signal handler; 0 when it
// cannot be found.
std::uintptr_t StackMappingStart() {
  const FileDescriptor maps(open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
  if (!maps) return 0;
  constexpr std::string_view kStackName = "[stack]";
  std::uintptr_t found = 0;
  std::uintptr_t line_start = 0;  // the first address on the current line
  bool in_start = true;           // still reading that address's digits
  char tail[kStackName.size()] = {};  // the line's last characters so far
  std::size_t tail_length = 0;
  char chunk[4096];
  ssize_t count;
  while (found == 0 && (count = read(maps.get(), chunk, sizeof chunk)) != 0) {
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (ssize_t i = 0; i < count; ++i) {
      char c = chunk[i];
      if (c == '\n') {
        if (tail_length == kStackName.size() && std::string_view(tail, tail_length) == kStackName) {
          found = line_start;
          break;
        }
        line_start = 0;
        in_start = true;
        tail_length = 0;
        continue;
      }
      if (in_start) {
        const int digit = HexDigitValue(c);
        if (digit >= 0) {
          line_start = line_start * 16 + static_cast<std::uintptr_t>(digit);
        } else {
          in_start = false;
        }
      }
      if (tail_length < kStackName.size()) {
        tail[tail_length++] = c;
      } else {
        std::memmove(tail, tail + 1, kStackName.size() - 1);
        tail[kStackName.size() - 1] = c;
      }
    }
  }
  return found;
}

void WriteOverflowMessage(pid_t thread_id) {
  const DecimalText id(static_cast<unsigned long>(thread_id));
  ThreadName name = CurrentThreadName();
  const std::string_view pieces[] = {
      "\nthread '",
      name.text,
      "' (",
      id.view(),
      ") has overflowed its stack\nfatal runtime error: stack overflow, aborting\n",
  };
  for (std::string_view piece : pieces) {
    if (WriteAll(STDERR_FILENO, piece) != 0) return;
  }
}

void OnFault(int signal_number, siginfo_t* info, void*) {
  int saved_errno = errno;  // the faulting code may run on
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  pid_t thread_id = gettid();
  if (thread_id == main_thread_id) {
    std::uintptr_t stack_start = StackMappingStart();
    if (stack_start != 0 && address < stack_start && stack_start - address <= kGapBelowStack) {
      WriteOverflowMessage(thread_id);
      std::abort();
    }
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  errno = saved_errno;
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
