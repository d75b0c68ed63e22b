// Calls of the limits tools (qxctl, qxps, qx-stats) and of the isolation
// tool (zbrctl): one function per call, each with its exact argument vector.
//
// A user name, container id or averaging period that would stand as an
// argument of its own and begins with "-" could be read by the tool as an
// option; such a value is refused: nothing is started and the call reads
// as a failed run.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_buffer.h"
#include "base/runner.h"

namespace qx {

/// `zbrctl --show-mode`, found on PATH: the default isolation mode.
RunResult ZbrctlShowMode();
/// `zbrctl --show-user-status USER`, found on PATH.
RunResult ZbrctlShowUserStatus(const std::string& user);
/// `qxctl list-user --json --raw`, found on PATH: the limits listing as
/// printed, read into `*out`.
RunResult QxctlListUserRun(ReadBuffer* out);
/// QxctlListUserRun, its output lines joined without a separator in
/// `*out` and viewed by `*json`. False, with the failed run in `*err`, when
/// it failed (logged; `*out` is then empty).
bool QxctlListUser(ReadBuffer* out, std::string_view* json, std::string* err);

/// `qxctl delete-user --username=USER`: removes a user's limits record.
RunResult QxctlDeleteUser(const std::string& user);
/// `qxctl` with the arguments of a limits write, empty ones included: the
/// command, the record, one per limit, the closing flag.
RunResult QxctlWrite(std::vector<std::string> args);
/// `zbrctl --enable USER` or `zbrctl --disable USER`.
RunResult ZbrctlSwitch(bool enable, const std::string& user);
/// `zbrctl --toggle-mode`: flips the default isolation mode.
RunResult ZbrctlToggleMode();
/// `zbrctl --remount USER`: remounts the user's isolated file system.
RunResult ZbrctlRemount(const std::string& user);

/// `qx-stats --period=PERIOD --user USER --isp -m MINUTES`: report rows.
std::vector<std::string> QxStats(const std::string& period, const std::string& user,
                                 const std::string& minutes);
/// `qxps -s ID --ispmanager`: the container overview document.
RunResult QxpsOverview();
/// `qxps -p -s ID -u CONTAINER --ispmanager`: a container's process rows.
RunResult QxpsContainer(const std::string& container);

}  // namespace qx
