/*
 * Holds the process's one Options value, which SetOptions replaces and options() hands out by
 * reference; the debug printers consult it on each call.
 */
#include "base/options.h"

#include <unistd.h>

#include <string_view>

#include "base/file_io.h"
#include "base/log.h"
#include "base/text.h"

namespace qx {

namespace {

// No lock guards this, so it must be set before other threads read it.
Options g_options;

}  // namespace

bool StartedByHand(const Options& opts) {
  return opts.check || opts.debug || opts.init_plugin || opts.version;
}

void DebugPrint(std::string_view line) {
  if (!g_options.debug) return;
  std::string text(line);
  text.push_back('\n');
  WriteAll(STDOUT_FILENO, text);
}

void DebugPrintLines(const std::vector<std::string>& lines) {
  if (!g_options.debug) return;
  DebugPrint("[" + Join(lines, " ") + "]");
}

const Options& options() { return g_options; }

void SetOptions(const Options& opts) { g_options = opts; }

}  // namespace qx
