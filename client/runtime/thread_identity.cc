/*
 * Tells the main thread apart from the others and names threads for reports. RecordMainThread
 * writes main_thread and inherited_name, then publishes them with a release store of
 * main_recorded; readers load that flag with acquire, so once they see it true they also see both
 * values. A thread whose name still equals the inherited one counts as unnamed.
 */
#include "client/runtime/thread_identity.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tepsil {
namespace {

std::atomic<bool> main_recorded{false};
pthread_t main_thread;
// The name a thread has until it names itself: the process's, which new
// threads inherit.
char inherited_name[16];

void CopyName(ThreadName& name, const char* text) {
  // At most 15 bytes are copied, so a longer text is cut and the terminator always fits.
  std::size_t length = strnlen(text, sizeof name.text - 1);
  std::memcpy(name.text, text, length);
  name.text[length] = '\0';
}

}  // namespace

void RecordMainThread() noexcept {
  main_thread = pthread_self();
  if (pthread_getname_np(main_thread, inherited_name, sizeof inherited_name) != 0) inherited_name[0] = '\0';
  main_recorded.store(true, std::memory_order_release);
}

bool IsMainThread() noexcept {
  if (main_recorded.load(std::memory_order_acquire)) return pthread_equal(pthread_self(), main_thread) != 0;
  return gettid() == getpid();
}

pid_t CurrentThreadId() noexcept { return gettid(); }

ThreadName CurrentThreadName() noexcept {
  ThreadName name{};
  char own[16] = {};
  bool has_own = pthread_getname_np(pthread_self(), own, sizeof own) == 0 && own[0] != '\0';
  if (has_own && main_recorded.load(std::memory_order_acquire) && std::strcmp(own, inherited_name) == 0) {
    has_own = false;
  }
  // Before anything is recorded, the main thread's name is the process's and cannot be told from a
  // name of its own, so it is shown as main.
  if (has_own && IsMainThread() && !main_recorded.load(std::memory_order_acquire)) has_own = false;
  if (has_own) {
    CopyName(name, own);
  } else {
    CopyName(name, IsMainThread() ? "main" : "<unnamed>");
  }
  return name;
}

}  // namespace tepsil
