// The list of active QX containers (showactiveqx): the overview as qxps
// prints it, or the process rows of one container in a fixed template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/env_map.h"

namespace qx {

/// The active container list: the overview for "root" without a selected
/// row, the rows of the container named by PARAM_elid otherwise. The
/// panel's document is not read.
std::string ActiveContainersPage(const std::string& doc, EnvMap& env);

/// The rows of container `id` in the process listing `lines`: its first
/// row and the rows with an empty ID that follow it, up to the next row
/// with another ID. Each row is its lines untrimmed and unseparated, then
/// a newline. With an empty `id`, every row with an empty ID.
std::string SelectContainerRows(const std::vector<std::string>& lines, std::string_view id);

}  // namespace qx
