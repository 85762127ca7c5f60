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
// The debug-information library is loaded the first time an address is
// resolved, not when the program starts: nearly every run never shows a
// backtrace, and should not pay for loading it and what it depends on.
struct DebugInfoLibrary {
  decltype(&dwfl_begin) begin;
  decltype(&dwfl_end) end;
  decltype(&dwfl_linux_proc_report) report_process;
  decltype(&dwfl_report_end) report_end;
  decltype(&dwfl_addrmodule) module_at;
  decltype(&dwfl_module_addrinfo) symbol_at;
  decltype(&dwfl_module_addrdie) unit_at;
  decltype(&dwfl_module_getsrc) line_at;
  decltype(&dwfl_lineinfo) line_info;
  Dwfl_Callbacks callbacks;
};

// Debug information is taken from the loaded files themselves only: no
// search of separate debug files, and above all no download from a debug
// information server, which a report must never start.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                        char**) {
  return -1;
}

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const DebugInfoLibrary* LoadDebugInfoLibrary() {
  static const DebugInfoLibrary* const loaded = []() -> const DebugInfoLibrary* {
    // Kept loaded for the rest of the process.
    void* library = dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static DebugInfoLibrary api;
    decltype(&dwfl_linux_proc_find_elf) find_elf = nullptr;
    bool bound = Bind(library, "dwfl_begin", api.begin) && Bind(library, "dwfl_end", api.end) &&
                 Bind(library, "dwfl_linux_proc_report", api.report_process) &&
                 Bind(library, "dwfl_report_end", api.report_end) &&
                 Bind(library, "dwfl_addrmodule", api.module_at) &&
                 Bind(library, "dwfl_module_addrinfo", api.symbol_at) &&
                 Bind(library, "dwfl_module_addrdie", api.unit_at) &&
                 Bind(library, "dwfl_module_getsrc", api.line_at) &&
                 Bind(library, "dwfl_lineinfo", api.line_info) &&
                 Bind(library, "dwfl_linux_proc_find_elf", find_elf);
    if (!bound) return nullptr;
    api.callbacks = Dwfl_Callbacks{
        .find_elf = find_elf,
        .find_debuginfo = NoSeparateDebugInfo,
        .section_address = nullptr,
        .debuginfo_path = nullptr,
    };
    return &api;
  }();
  return loaded;
}

Dwfl* OpenSession(const DebugInfoLibrary& dw) {
  Dwfl* session = dw.begin(&dw.callbacks);
  if (session == nullptr) return nullptr;
  if (dw.report_process(session, getpid()) != 0 || dw.report_end(session, nullptr, nullptr) != 0) {
    dw.end(session);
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
  if (session_ != nullptr) LoadDebugInfoLibrary()->end(static_cast<Dwfl*>(session_));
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
  const DebugInfoLibrary* dw = LoadDebugInfoLibrary();
  if (!opened_ && dw != nullptr) {
    opened_ = true;
    session_ = OpenSession(*dw);
  }
  if (session_ != nullptr) {
    Dwfl_Module* module = dw->module_at(static_cast<Dwfl*>(session_), lookup);
    if (module != nullptr) {
      GElf_Off offset = 0;
      GElf_Sym symbol;
      const char* name = dw->symbol_at(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
      if (name != nullptr) {
        frame.name = Demangle(name);
        frame.symbol_start = lookup - offset;
      }
      // Only an address inside a compilation unit has a source line; for
      // others the line table would offer the nearest line of some unit.
      Dwarf_Addr bias = 0;
      Dwfl_Line* line = dw->unit_at(module, lookup, &bias) != nullptr ? dw->line_at(module, lookup) : nullptr;
      if (line != nullptr) {
        Dwarf_Addr line_address = 0;
        int line_number = 0;
        int column = 0;
        const char* file = dw->line_info(line, &line_address, &line_number, &column, nullptr, nullptr);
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
