// Program entry: the log, the options, the run modes and the normal mode.
#pragma once

#include "base/host.h"

namespace qx {

/// Runs the program on `h` with the command line `argv`; returns the exit
/// status.
int Main(Host h, int argc, char** argv);

}  // namespace qx
