// The document processor: logs the request, picks the handler for the
// panel function, or re-encodes and decorates the panel's document.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/env_map.h"
#include "relay/relay.h"

namespace qx {

/// Route bounds: administrators only (AUTH_LEVEL 29, 30, 31), and
/// ordinary users as well (16).
inline constexpr int kAdministrators = kUserClass;
inline constexpr int kUsers = kUserClass + 1;

/// One entry of the route table.
struct Route {
  /// The panel function, compared with ACTION_NAME exactly.
  std::string_view name;
  /// The route admits a caller whose access class is below this bound:
  /// kAdministrators or kUsers.
  int bound;
  RequestHandler handler;
};

/// The route table, in the order it is walked.
std::span<const Route> Routes();

/// Serves one request: returns the document to print for `doc`.
std::string ProcessDocument(const std::string& doc, EnvMap& env);

}  // namespace qx
