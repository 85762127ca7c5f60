// The main routine of the program.
#ifndef TEPSIL_CLIENT_APP_TEPSIL_MAIN_H_
#define TEPSIL_CLIENT_APP_TEPSIL_MAIN_H_

#include "client/runtime/result.h"

namespace tepsil {

// Reads all of standard input, posts it to the service's create endpoint
// and prints the link to the new entry.  Returns the first failure as an
// error chain; by then everything it held, the HTTP client included, has
// been released.
Result<void> main();

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_APP_TEPSIL_MAIN_H_
