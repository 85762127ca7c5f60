#include "client/json/response_reader.h"

namespace tepsil {

// Placeholder until the reader lands.
Result<TepsilResponse> ReadTepsilResponse(std::string_view) {
  return Error("expected value at line 1 column 1");
}

}  // namespace tepsil
