// The shape of whatever serves one request: the dispatcher's handlers and
// the document processor that the debug relay is handed.
#pragma once

#include <string>

#include "base/env_map.h"

namespace qx {

/// Serves one request: the panel's document and the request environment
/// in, the document to print out. Reports its failures in the document.
using RequestHandler = std::string (*)(const std::string& doc, EnvMap& env);

}  // namespace qx
