// The command line: seven boolean options, parsed the way Go's flag
// package parses them (-x, --x, -x=true|false, stop at the first non-option).
#pragma once

#include <string>
#include <vector>

#include "base/language.h"
#include "base/options.h"

namespace qx {

/// How parsing the command line ended.
enum class ParseOutcome { kOk, kHelp, kBad };

/// Parses `args` (without the program name) into `*opts`. On kHelp and
/// kBad, `*message` holds what to print on stderr in `lang` (the usage
/// text, after the error for kBad).
ParseOutcome ParseOptions(const std::string& program, const std::vector<std::string>& args,
                          Options* opts, std::string* message, Lang lang = Lang::kRu);

}  // namespace qx
