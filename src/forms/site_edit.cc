/*
 * Remounts the isolated file system of a saved site's owner and removes the limits record of a
 * deleted user. SiteForm settles on an owner, reads that owner's record and remounts only when
 * isolation is on. UserRemoval runs the delete first and re-encodes the document whatever the run
 * gave. Failed runs are told through a FailureNotice, not through the returned document.
 */
#include "forms/site_edit.h"

#include <unistd.h>

#include <optional>

#include "base/options.h"
#include "base/runner.h"
#include "forms/error_document.h"
#include "forms/forms_phrases.h"
#include "limits/apply.h"
#include "limits/user_limits.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"
#include "xmlpipe/reencode.h"

namespace qx {

std::string SiteForm(const std::string& doc, EnvMap& env) {
  if (!env.Is("PARAM_sok", "ok")) return doc;
  std::string owner;
  FormsPhrase error;
  if (env.AccessClass() >= kUserClass) {
    // An ordinary user saves its own sites only: naming another owner
    // must not remount that owner.
    owner = env.Val("AUTH_USER");
  } else if (!env.Empty("PARAM_site_owner")) {
    owner = env.Val("PARAM_site_owner");
  } else if (!FindSiteOwner(env, &owner, &error)) {
    return GlobalError(env, error);
  }
  if (owner.empty()) return GlobalError(env, FormsPhrase::kSiteOwnerNotFound);

  UserLimits info;
  std::string err;
  if (!ReadUserLimits(owner, &info, &err)) return GlobalError(env, FormsPhrase::kUserInfoError);
  FailureNotice notice(env.lang);
  // The error is tested first so that `isolated` decides only when the status could be read;
  // otherwise the operator is told and nothing is remounted.
  if (!info.isolation_error.empty()) {
    notice.Add(FormsPhrase::kRemountUnknown, {owner, info.isolation_error});
  } else if (info.isolated) {
    const RunResult run = ZbrctlRemount(owner);
    DebugPrintLines(OutputLines(run));
    if (!CheckLimitsRun(run)) {
      notice.Add(FormsPhrase::kRemountFailed, {owner, run.Summary()});
    }
  }
  notice.Send(env);
  return doc;
}

bool FindSiteOwner(const EnvMap& env, std::string* owner, FormsPhrase* error) {
  if (env.Empty("PARAM_site_name")) {
    *error = FormsPhrase::kSiteNameEmpty;
    return false;
  }
  *owner = SiteOwner(MgrctlWebdomains(), env.Val("PARAM_site_name"));
  return true;
}

std::string SiteOwner(const std::vector<std::string>& lines, std::string_view site) {
  for (const std::string& line : lines) {
    bool belongs = false;
    // Held back until the line is known to belong to the site, because the owner may stand before
    // the name. The view points into `line`, so it is copied on return.
    std::optional<std::string_view> owner;
    for (std::string_view field : ListFields(line)) {
      KeyValue kv;
      if (!SplitKeyValue(field, &kv)) continue;
      if (kv.key == "name") {
        // Leaves the line but keeps an earlier match: "name=example.com owner=web1 name=a.example"
        // still gives web1 for example.com.
        if (kv.value != site) break;
        belongs = true;
      } else if (kv.key == "owner" && !owner) {
        owner = kv.value;
      }
    }
    // Ends the search even when the line had no owner; SiteForm reports the empty result as
    // kSiteOwnerNotFound.
    if (belongs) return std::string(owner.value_or(""));
  }
  return {};
}

std::string UserRemoval(const std::string& doc, EnvMap& env) {
  const RunResult run = QxctlDeleteUser(env.Val("PARAM_user"));
  if (!CheckLimitsRun(run)) {
    FailureNotice notice(env.lang);
    notice.Add(FormsPhrase::kRemovalFailed, {env.Val("PARAM_user"), run.Summary()});
    notice.Send(env);
  }
  return Reencode(doc, env);
}

}  // namespace qx
