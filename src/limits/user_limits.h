// A record's limits as QX holds them, with its Zembra isolation status, and
// the host totals that scale the limit sliders.
//
// Limit values everywhere: -1 the record has none of its own (the default
// applies), 0 no limit, 1 for swap swap switched off, anything else the
// limit. CPU in percent of one logical processor, memory and swap in MiB,
// processes as a count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/language.h"
#include "limits/limit_table.h"
#include "limits/listing.h"

namespace qx {

/// The limits of one record (a user, a preset, or "" for the defaults only)
/// and of the defaults, with the isolation status.
struct UserLimits {
  std::string user_name;  ///< the record name asked for
  LimitValues own{};      ///< the record's own limits
  LimitValues defaults{};  ///< the limits of the defaults
  bool isolated = false;   ///< isolation is on for this record
  bool isolated_by_default = false;  ///< isolation is on by default
  /// Why `isolated` could not be read (an isolation query failed), as
  /// in "zbrctl --show-mode: exit status 1"; empty when it was. While set,
  /// `isolated` is only the form's fallback and decides nothing.
  std::string isolation_error;
  /// The listing has a row for this record; while false, the record's own
  /// values are 0 and mean nothing.
  bool user_found = false;
};

/// Fills the limits of `*info` from the listing `json`, read as
/// DecodeListing reads it (`capacity` likewise): each row named
/// "default" fills the defaults, and the first row named `info->user_name`
/// fills the record's own values and ends the walk; other rows are
/// skipped. False when the listing cannot be read.
bool ReadListing(std::string_view json, size_t capacity, UserLimits* info);

/// Reads into `*info` the record `name` with its isolation status (from
/// zbrctl) and its limits and the defaults (from the qxctl listing). False
/// with the reason in `*err` when the listing cannot be read. A failed
/// isolation query is logged and leaves isolation_error set; a host without
/// the isolation tool has isolation off.
bool ReadUserLimits(const std::string& name, UserLimits* info, std::string* err);

/// Reads the host totals from the host's meminfo and cpuinfo into
/// `*sys`; false with the reason in `*err`, said in `lang`, when they
/// cannot be read.
bool ReadSystemInfo(Lang lang, SystemInfo* sys, std::string* err);

/// The host totals (ReadSystemInfo); all 0, logged, when they cannot be
/// read.
SystemInfo GetSystemInfo();

}  // namespace qx
