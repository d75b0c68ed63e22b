// The panel's preset form (preset.edit) with the limits page: the limits
// stored with the preset shown on the sliders, and a saved preset's limits
// applied to every user of that preset.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/env_map.h"

namespace qx {

/// The preset form: the limits page before the page "access", the captions
/// at the end of "messages", the values at the end of "doc". The panel's
/// own slider elements (qxcpu, ...) are taken out and their numbers shown
/// on the sliders. On GET the preset addon files must be there. On a save
/// with PARAM_apply "on" the submitted limits and isolation switch go to
/// every user of the preset, once the whole document has been re-encoded.
std::string PresetForm(const std::string& doc, EnvMap& env);

/// The user names of the panel's user list: per line, the first field
/// named "name"; each name once, in the order of the list. Empty names
/// are left out.
std::vector<std::string> ListedUserNames(const std::vector<std::string>& lines);

/// The preset of a user from the panel's user form as printed, key=value
/// lines (read where they lie, as OutputLines would split them): the value
/// of the first line whose key is "preset"; nothing when there is none.
std::optional<std::string> UserPreset(std::string_view form);

}  // namespace qx
