// The panel's server settings form (srvparam) with the global default
// limits and the host's default isolation mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/env_map.h"
#include "limits/limit_table.h"

namespace qx {

/// The server settings form: on GET the limits page before the page
/// "logs"; always the captions at the end of "messages" and the values of
/// the defaults at the end of "doc". On a save (PARAM_sok "ok") the default
/// isolation mode is toggled when it was turned, and the limits are saved
/// as the defaults, once the whole document has been re-encoded.
std::string ServerDefaultsForm(const std::string& doc, EnvMap& env);

/// The type the form shows for the default limit `d`: "Unlimited" for 0,
/// "Off" for 1 where the limit `can_be_off` (swap), else "Custom". The form
/// offers no "Default".
std::string_view DefaultLimitType(int64_t d, bool can_be_off);

/// The value the form shows on the slider of `limit` for its `value`: the
/// value from the limit's lowest_default on (10, or 1 for processes), else
/// 10.
int64_t ShownDefaultValue(const Limit& limit, int64_t value);

}  // namespace qx
