#include "forms/server_defaults.h"

#include <unistd.h>

#include <span>

#include "base/options.h"
#include "base/runner.h"
#include "forms/error_document.h"
#include "forms/form_stream.h"
#include "forms/forms_phrases.h"
#include "limits/apply.h"
#include "limits/limit_table.h"
#include "limits/limits_page.h"
#include "limits/user_limits.h"
#include "tools/qx_tools.h"

namespace qx {

namespace {

/// The values block at the end of the document: the slider values as
/// submitted (not on GET), the selection lists and texts, the types of the
/// defaults, the default isolation mode, the sliders as shown.
void WriteValues(XmlWriter& enc, const EnvMap& env, bool get, const UserLimits& info,
                 std::span<LimitSlider> sliders) {
  if (!get) TakeSubmittedValues(env, sliders);
  WriteLimitValues(enc, info, true, env.lang);
  for (size_t i = 0; i < kLimitCount; ++i) {
    enc.StartWithBody(std::string(kLimits[i].name) + "type",
                      DefaultLimitType(info.defaults[i], kLimits[i].can_be_off));
  }
  enc.StartWithBody("qxfs", info.isolated ? "on" : "off");
  for (size_t i = 0; i < sliders.size(); ++i) {
    const LimitSlider& s = sliders[i];
    enc.SliderValue(s.name, s.min, s.max, s.step, ShownDefaultValue(kLimits[i], s.value));
  }
}

/// Saves the form: toggles the default isolation mode when it was turned,
/// then writes the limits as the defaults. A mode that could not be read
/// is not toggled on a guess: a toggle is a change only from a known mode.
void SaveDefaults(EnvMap& env, const UserLimits& info) {
  FailureNotice notice(env.lang);
  if (!info.isolation_error.empty()) {
    if (IsolationSubmitted(env))
      notice.Add(FormsPhrase::kDefaultModeUnknown, {info.isolation_error});
  } else if (IsolationSwitched(env, info.isolated)) {
    DebugPrint("CHANGE Zembra");
    const RunResult run = ZbrctlToggleMode();
    DebugPrintLines(OutputLines(run));
    if (!CheckLimitsRun(run)) notice.Add(FormsPhrase::kDefaultModeNotToggled, {run.Summary()});
  }
  env.Set("PARAM_elid", "default");
  ChangeLimits(env, &notice);
  notice.Send(env);
}

}  // namespace

std::string ServerDefaultsForm(const std::string& doc, EnvMap& env) {
  // The empty name asks for the defaults only; its isolation status is the
  // host's default mode.
  UserLimits info;
  std::string err;
  if (!ReadUserLimits("", &info, &err)) return GlobalError(env, FormsPhrase::kUserInfoError);
  const SystemInfo sys = GetSystemInfo();
  const FormRequest req = ReadFormRequest(env);
  std::array<LimitSlider, kLimitCount> sliders = MakeSliders(sys, info);

  FormInserts form;
  form.anchor_page = "logs";
  form.values = [&](XmlWriter& enc, FormsPhrase*) {
    WriteValues(enc, env, req.get, info, sliders);
    return true;
  };
  form.captions = [&](XmlWriter& enc) { WriteLimitCaptions(enc, true, env.lang); };
  // The limits page goes into the form on GET only.
  form.page = [&](XmlWriter& enc) { return !req.get || WriteLimitsPage(enc, sliders); };
  std::string out;
  FormsPhrase error;
  if (!StreamForm(doc, form, &out, &error)) return GlobalError(env, error);
  if (req.submitted) SaveDefaults(env, info);
  return out;
}

std::string_view DefaultLimitType(int64_t d, bool can_be_off) {
  if (d == 0) return "Unlimited";
  if (can_be_off && d == 1) return "Off";
  return "Custom";
}

int64_t ShownDefaultValue(const Limit& limit, int64_t value) {
  return value >= limit.lowest_default ? value : 10;
}

}  // namespace qx
