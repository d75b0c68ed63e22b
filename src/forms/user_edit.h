// The panel's user form (user.edit) with the limits page: the user's
// limits and isolation switch shown, a picked preset's limits filled in,
// and what is saved applied to the user.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/env_map.h"
#include "limits/user_limits.h"

namespace qx {

/// The user form: the limits page before the page "access", the captions
/// at the end of "messages", the values at the end of "doc". On a save
/// (PARAM_sok "ok") the isolation switch and the limits are applied once
/// the whole document has been re-encoded.
std::string UserForm(const std::string& doc, EnvMap& env);

/// The limits stored with a preset, as the panel's preset form lists them.
struct PresetLimits {
  /// Limits of qxcpu, qxmem, qxswap, qxproc; 0 where none was read.
  LimitValues values{};
  /// Their types; empty where none was read.
  std::array<std::string, kLimitCount> types;
  /// Entries read, a repeated key counting again; two per limit for a
  /// whole preset.
  int count = 0;
};

/// Reads the key=value lines of the panel's preset form: a limit counts
/// when its value is a decimal integer, a type when it is not empty.
PresetLimits ReadPresetLimits(const std::vector<std::string>& lines);

/// The type a user's form shows for its own limit `v`: "Unlimited",
/// "Custom", "Off" for 1 where the limit `can_be_off` (swap), or "Default"
/// when the user has no record (`found` false) or no limit of its own.
std::string_view UserLimitType(bool found, int64_t v, bool can_be_off);

}  // namespace qx
