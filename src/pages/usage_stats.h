// The usage statistics pages: the list of panel users (showstatqx) and the
// usage report of one user (showuserstats), built as text from fixed
// templates and tool output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/env_map.h"

namespace qx {

/// The statistics list: one row per line of the panel's user listing. The
/// panel's document is not read.
std::string UsageStatsPage(const std::string& doc, EnvMap& env);

/// The usage report of the subject user over the requested period. Returns
/// `doc` unchanged when "root" names no subject.
std::string UsageReportPage(const std::string& doc, EnvMap& env);

/// The list rows for the lines of the panel's user list: an elem per
/// line holding user, active and fullname elements in field order, their
/// values escaped.
std::string UserListRows(const std::vector<std::string>& lines);

/// Whose report the caller gets: "root" the user named by PARAM_elid or
/// else PARAM_qxuser (none when both are empty), every other caller its own.
std::optional<std::string> ReportSubject(const EnvMap& env);

}  // namespace qx
