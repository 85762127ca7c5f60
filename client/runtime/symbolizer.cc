#include "client/runtime/symbolizer.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#if TEPSIL_HAVE_LIBDW
#include <elfutils/libdwfl.h>
#endif

namespace tepsil {
namespace {

#if TEPSIL_HAVE_LIBDW
// Debug information is taken from the loaded files themselves only: no
// search of separate debug files, and above all no download from a debug
// information server, which a report must never start.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*,
                        GElf_Word, char**) {
  return -1;
}

const Dwfl_Callbacks kCallbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = NoSeparateDebugInfo,
    .section_address = nullptr,
    .debuginfo_path = nullptr,
};

Dwfl* OpenSession() {
  Dwfl* session = dwfl_begin(&kCallbacks);
  if (session == nullptr) return nullptr;
  if (dwfl_linux_proc_report(session, getpid()) != 0 ||
      dwfl_report_end(session, nullptr, nullptr) != 0) {
    dwfl_end(session);
    return nullptr;
  }
  return session;
}
#endif

// Names from the dynamic symbol table, for when debug information cannot
// be read at all.
void ResolveWithDynamicLinker(std::uintptr_t lookup, ResolvedFrame& frame) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(lookup), &info) == 0 || info.dli_sname == nullptr) return;
  frame.name = Demangle(info.dli_sname);
  frame.symbol_start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
}

}  // namespace

std::string Demangle(const char* symbol) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  if (status != 0 || demangled == nullptr) return symbol;
  std::string name(demangled);
  std::free(demangled);
  return name;
}

Symbolizer::Symbolizer(Symbolizer&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)), opened_(std::exchange(other.opened_, false)) {}

Symbolizer& Symbolizer::operator=(Symbolizer&& other) noexcept {
  if (this != &other) {
    Symbolizer old(std::move(*this));
    session_ = std::exchange(other.session_, nullptr);
    opened_ = std::exchange(other.opened_, false);
  }
  return *this;
}

Symbolizer::~Symbolizer() {
#if TEPSIL_HAVE_LIBDW
  if (session_ != nullptr) dwfl_end(static_cast<Dwfl*>(session_));
#endif
}

ResolvedFrame Symbolizer::Resolve(void* return_address) {
  ResolvedFrame frame;
  frame.address = reinterpret_cast<std::uintptr_t>(return_address);
  if (frame.address == 0) return frame;
  // A return address points after the call; the call itself is one byte
  // earlier, and may be the last instruction of its function.
  std::uintptr_t lookup = frame.address - 1;
#if TEPSIL_HAVE_LIBDW
  if (!opened_) {
    opened_ = true;
    session_ = OpenSession();
  }
  if (session_ != nullptr) {
    Dwfl_Module* module = dwfl_addrmodule(static_cast<Dwfl*>(session_), lookup);
    if (module != nullptr) {
      GElf_Off offset = 0;
      GElf_Sym symbol;
      const char* name =
          dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
      if (name != nullptr) {
        frame.name = Demangle(name);
        frame.symbol_start = lookup - offset;
      }
      // Only an address inside a compilation unit has a source line; for
      // others the line table would offer the nearest line of some unit.
      Dwarf_Addr bias = 0;
      Dwfl_Line* line =
          dwfl_module_addrdie(module, lookup, &bias) != nullptr ? dwfl_module_getsrc(module, lookup) : nullptr;
      if (line != nullptr) {
        Dwarf_Addr line_address = 0;
        int line_number = 0;
        int column = 0;
        const char* file = dwfl_lineinfo(line, &line_address, &line_number, &column, nullptr, nullptr);
        // A line that starts before the enclosing function, or after the
        // address, belongs to other code.
        bool inside = line_address <= lookup && (frame.symbol_start == 0 || line_address >= frame.symbol_start);
        if (file != nullptr && line_number > 0 && inside) {
          frame.file = file;
          frame.line = line_number;
          frame.column = column;
        }
      }
      if (!frame.name.empty()) return frame;
    }
  }
#endif
  ResolveWithDynamicLinker(lookup, frame);
  return frame;
}

}  // namespace tepsil
