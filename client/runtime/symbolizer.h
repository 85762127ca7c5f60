// Names and source locations of code addresses, looked up on demand.
#ifndef TEPSIL_CLIENT_RUNTIME_SYMBOLIZER_H_
#define TEPSIL_CLIENT_RUNTIME_SYMBOLIZER_H_

#include <cstdint>
#include <string>

namespace tepsil {

// What is known of one return address on a call stack.
struct ResolvedFrame {
  std::uintptr_t address = 0;       // the return address as captured
  std::uintptr_t symbol_start = 0;  // start of the enclosing function; 0 if unknown
  std::string name;                 // demangled function name; empty if unknown
  std::string file;                 // source file of the call; empty if unknown
  int line = 0;
  int column = 0;
};

// Resolves return addresses of this process against its loaded modules:
// function names from the symbol tables and, where the module carries
// debug information, the source file, line and column of the call.  The
// modules are read when the first address is resolved; building one costs
// nothing until then.  Move-only; not for signal handlers.
class Symbolizer {
 public:
  Symbolizer() noexcept = default;
  Symbolizer(Symbolizer&& other) noexcept;
  Symbolizer& operator=(Symbolizer&& other) noexcept;
  Symbolizer(const Symbolizer&) = delete;
  Symbolizer& operator=(const Symbolizer&) = delete;
  ~Symbolizer();

  ResolvedFrame Resolve(void* return_address);

 private:
  void* session_ = nullptr;  // the debug-information session, opened lazily
  bool opened_ = false;
};

// The demangled form of `symbol`, or `symbol` itself when it is not a
// mangled C++ name.
std::string Demangle(const char* symbol);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_SYMBOLIZER_H_
