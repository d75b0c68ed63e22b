// The options the process runs with: its command line as parsed at
// start-up (app/command_line.h), only read afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/language.h"

namespace qx {

/// The command line the process was started with, as parsed, and the
/// language it chooses; set once at start-up and only read afterwards.
struct Options {
  bool check = false;              ///< -check: tell what keeps the plugin from working
  bool debug = false;              ///< -debug: run as the debug server
  bool init_plugin = false;        ///< -init: create the preset addon files
  bool print_xml = false;          ///< -xml: the debug server prints each document
  bool print_var = false;          ///< -var: the debug server prints each environment
  bool print_req = false;          ///< -req: the debug server prints each function name
  bool version = false;            ///< -version: print the name and version
  /// The language of what the process prints on its terminal: the
  /// locale's in the modes an administrator starts, Russian in those the
  /// panel starts.
  Lang console_lang = Lang::kRu;
};

/// True when `opts` choose a mode that an administrator starts by hand
/// (-check, -debug, -init, -version), whose terminal speaks the locale's
/// language.
bool StartedByHand(const Options& opts);

/// In the debug mode, writes `line` and a newline to stdout in one write.
void DebugPrint(std::string_view line);

/// In the debug mode, writes `lines` to stdout as one line, in square
/// brackets and separated by blanks.
void DebugPrintLines(const std::vector<std::string>& lines);

/// The process-wide options.
const Options& options();
/// Sets the process-wide options, once, at start-up.
void SetOptions(const Options& opts);

}  // namespace qx
