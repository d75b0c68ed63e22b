// Program entry: the log, the options, the run modes and the normal mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/host.h"

namespace qx {

/// Runs the program on `h` with the command line `argv`; returns the exit
/// status (some modes end the process themselves).
int Main(Host h, int argc, char** argv);

/// `text` with every run of space, tab, newline, carriage return and form
/// feed that stands between ">" and "<" removed, done in place.
std::string RemoveSpaceBetweenTags(std::string text);

/// The normal mode's work once the request is read: builds the request
/// environment, runs the document processor and prints the answer.
void processDataSTDIN(const std::string& doc, const std::vector<std::string>& env);

}  // namespace qx
