// The limits, one row each: how the form names them, how qxctl is told
// them, what the limits page says of them, how the listing gives them and
// how their sliders are scaled. A new limit is a new row (and its texts in
// the catalogue), with kLimitCount (base/limit_count.h) raised to match.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/catalogue.h"
#include "base/limit_count.h"
#include "limits/user_limits.h"

namespace qx {

/// One limit, as every part of the program describes it.
struct Limit {
  /// Form field name, and the stem of its companion fields ("qxcpu").
  std::string_view name;
  /// The limit can be switched off (swap): its slider offers the type
  /// "Off", stored as the value 1.
  bool optional;
  /// The qxctl option, up to and including "=".
  std::string_view option;
  /// What follows a custom value in the qxctl argument.
  std::string_view unit;
  /// Caption and hint of the type selector.
  Phrase caption;
  /// Text of the field N_unlimited.
  Phrase unlimited_text;
  /// Text of the field N_default before the default.
  Phrase default_prefix;
  /// The default as that text shows it, with its unit.
  Phrase shown_value;
  /// Text of the field N_off, where the limit is optional.
  std::optional<Phrase> off_text;
  /// The key of the limit in a row of the listing ("Cpu").
  std::string_view listing_key;
  /// The limit's value, in the limit's own unit, from the listing's `raw`
  /// value.
  int64_t (*from_listing)(int64_t raw);
  /// The lowest default that a slider starts at or shows as it is.
  int64_t lowest_default;
  /// The slider's highest value on the host `sys`.
  int64_t (*max)(const SystemInfo& sys);
  /// Where the slider starts on the host `sys` when neither the record nor
  /// the defaults give a usable value.
  int64_t (*fallback)(const SystemInfo& sys);
};

/// The limits in the order of the page, the form and the qxctl arguments.
/// A record's values (UserLimits::own, UserLimits::defaults) and a listing
/// row's (ListingRow::limits) are kept in the same order.
extern const std::array<Limit, kLimitCount> kLimits;

}  // namespace qx
