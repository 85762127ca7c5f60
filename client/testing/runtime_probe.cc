// A test-only program: the real start-up around main routines that fail in
// the ways the end-to-end tests of the run-time frame need.  The mode is
// the first argument; some modes take a second one.  Never installed.
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/http/curl_handles.h"
#include "client/runtime/byte_buffer.h"
#include "client/runtime/internal_failure.h"
#include "client/runtime/run.h"
#include "client/runtime/stdout_buffer.h"

namespace {

std::string mode;
std::string argument;

// Runs `work` on a new thread, named `name` unless empty, which raises an
// internal failure and ends its own work by catching it.
template <typename Work>
void OnThread(const char* name, Work work) {
  std::thread thread([name, work] {
    if (name[0] != '\0') pthread_setname_np(pthread_self(), name);
    try {
      work();
    } catch (const tepsil::InternalFailure&) {
    }
  });
  thread.join();
}

volatile int depth_limit = INT_MAX;

[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth >= depth_limit) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

void LimitAddressSpace() {
  rlimit limit = {512u << 20, 512u << 20};
  setrlimit(RLIMIT_AS, &limit);
}

// "0:<kind> 1:<kind> 2:<kind>" for the standard descriptors, where kind
// is "null-rw" for /dev/null opened for reading and writing.
std::string DescribeStandardDescriptors() {
  struct stat null_device;
  stat("/dev/null", &null_device);
  std::string text;
  for (int fd = 0; fd < 3; ++fd) {
    struct stat info;
    int flags = fcntl(fd, F_GETFL);
    std::string kind = "other";
    if (flags < 0) {
      kind = "closed";
    } else if (fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == null_device.st_rdev) {
      kind = (flags & O_ACCMODE) == O_RDWR ? "null-rw" : "null";
    }
    text += std::to_string(fd) + ":" + kind + (fd < 2 ? " " : "\n");
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

}  // namespace

// Outside the anonymous namespace, so that its name is found even from the
// dynamic symbol table alone.
namespace probe {

// One branch a mode, so that each mode's few lines stand beside its name
// (the tests that run the probe name the modes).
tepsil::Result<void> MainRoutine() {
  if (mode == "ok") {
    tepsil::PrintToStdout("probe ok\n");
  } else if (mode == "error") {
    return tepsil::Error::Wrap("probe failure", tepsil::Error("first cause").CausedBy("second cause"));
  } else if (mode == "fail") {
    tepsil::RaiseInternalFailure("probe internal failure");
  } else if (mode == "fail-long") {
    tepsil::RaiseInternalFailure(std::string(600, 'x'));
  } else if (mode == "fail-twice") {
    // A named thread fails first, then the main thread.
    OnThread("probe-worker", [] { tepsil::RaiseInternalFailure("worker failure"); });
    tepsil::RaiseInternalFailure("main failure");
  } else if (mode == "fail-unnamed-thread") {
    OnThread("", [] { tepsil::RaiseInternalFailure("unnamed failure"); });
  } else if (mode == "fail-thread-then-error") {
    // Both reports in one process, each under its own switch.
    OnThread("probe-worker", [] { tepsil::RaiseInternalFailure("worker failure first"); });
    return tepsil::Error::Wrap("probe failure", tepsil::Error("first cause").CausedBy("second cause"));
  } else if (mode == "fail-while-handling") {
    try {
      tepsil::RaiseInternalFailure("outer failure");
    } catch (const tepsil::InternalFailure&) {
      tepsil::RaiseInternalFailure("inner failure");
    }
  } else if (mode == "print-then-fail") {
    tepsil::PrintToStdout("line\npartial");
    tepsil::RaiseInternalFailure("after printing");
  } else if (mode == "print") {
    tepsil::PrintToStdout(argument);
  } else if (mode == "overflow") {
    Recurse(0);
  } else if (mode == "segv") {
    // An address that no mapping covers, far from any stack.
    volatile std::uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  } else if (mode == "alloc-new") {
    LimitAddressSpace();
    std::vector<char*> blocks;
    blocks.push_back(new char[1u << 30]);
  } else if (mode == "alloc-buffer") {
    LimitAddressSpace();
    tepsil::ByteBuffer buffer(1u << 30);
  } else if (mode == "alloc-openssl") {
    // libcurl and OpenSSL are started as the client starts them.
    tepsil::http::InitCurlOnce();
    LimitAddressSpace();
    OPENSSL_free(OPENSSL_malloc(1u << 30));
  } else if (mode == "alloc-curl") {
    tepsil::http::InitCurlOnce();
    // libcurl keeps a copy of each header line; with this one already
    // taking half the limit, the copy does not fit.
    const std::string line((1u << 28), 'x');
    LimitAddressSpace();
    curl_slist_free_all(curl_slist_append(nullptr, line.c_str()));
  } else if (mode == "describe-fds") {
    // To standard output when no file is named: that needs no descriptor
    // beyond the standard ones.
    if (argument.empty()) {
      tepsil::PrintToStdout(DescribeStandardDescriptors());
    } else {
      WriteFile(argument, DescribeStandardDescriptors());
    }
  } else if (mode == "describe-sigpipe") {
    struct sigaction action;
    sigaction(SIGPIPE, nullptr, &action);
    WriteFile(argument, action.sa_handler == SIG_IGN ? "ignored\n" : "not ignored\n");
  } else {
    return tepsil::Error::FromMessage("unknown probe mode: " + mode);
  }
  return {};
}

}  // namespace probe

int main(int argc, char** argv) {
  if (argc > 1) mode = argv[1];
  if (argc > 2) argument = argv[2];
  return tepsil::StartUp(probe::MainRoutine, argc, argv);
}
