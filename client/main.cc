// The process entry point: everything happens in the start-up and the
// main routine.
#include "client/app/tepsil_main.h"
#include "client/runtime/run.h"

int main(int argc, char** argv) { return tepsil::StartUp(tepsil::main, argc, argv); }
