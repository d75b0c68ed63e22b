// The list pages' additions to a document: the period selection list of
// the statistics list and the toolbar of the container list.
#pragma once

#include <string>
#include <string_view>

#include "base/env_map.h"

namespace qx {

/// `doc` with the insert text of the request's function placed after every
/// opening tag whose name begins with `tag`.
std::string PeriodListInserts(std::string doc, const EnvMap& env, std::string_view tag);

}  // namespace qx
