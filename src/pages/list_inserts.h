// The list pages' additions to a document: the period selection list of
// the statistics list and the toolbar of the container list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/env_map.h"
#include "base/runner.h"

namespace qx {

/// The most that a page made of a tool's output may come to once it is
/// decorated: twice what a tool may print. A page holds one list, and so
/// one toolbar; only a tool gone wrong prints the tags that multiply it.
inline constexpr size_t kPageLimit = 2 * kOutputLimit.bytes;

/// Places the insert of the request's function (the period selection list
/// of showstatqx, the toolbar of showactiveqx, nothing for another) after
/// every opening tag of `*doc` whose name begins with `tag`. False, with
/// `*doc` as it was, when it would come to more than `max_size` bytes.
bool AddListInserts(std::string* doc, const EnvMap& env, std::string_view tag,
                    size_t max_size = SIZE_MAX);

}  // namespace qx
