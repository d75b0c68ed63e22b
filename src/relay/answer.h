// The answer of a request, as the panel reads it: on stdout.
#pragma once

#include <string_view>

namespace qx {

/// Writes `answer` whole to stdout; a failure is logged and said on stderr.
void PrintAnswer(std::string_view answer);

}  // namespace qx
