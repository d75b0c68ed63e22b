// The document processor: picks the handler for the panel function.
#pragma once

#include <string>

#include "app/env_map.h"

namespace qx {

/// Serves one request: returns the document to print for `doc`.
std::string processDataFromXML(const std::string& doc, EnvMap& env);

}  // namespace qx
