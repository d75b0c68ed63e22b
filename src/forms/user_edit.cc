#include "forms/user_edit.h"

#include <span>

#include "base/text.h"
#include "forms/error_document.h"
#include "forms/form_stream.h"
#include "forms/forms_phrases.h"
#include "limits/apply.h"
#include "limits/limit_table.h"
#include "limits/limits_page.h"
#include "limits/sliders.h"
#include "limits/user_limits.h"
#include "tools/mgrctl.h"

namespace qx {

namespace {

/// Writes, as the types and slider values of the form, the limits stored
/// with the preset that the operator picked (PARAM_preset). False with the
/// error text in `*error` when the preset is not named or not whole.
bool WritePresetLimits(XmlWriter& enc, const EnvMap& env, std::span<LimitSlider> sliders,
                       FormsPhrase* error) {
  if (env.Empty("PARAM_preset")) {
    *error = FormsPhrase::kPresetEmpty;
    return false;
  }
  const PresetLimits preset = ReadPresetLimits(MgrctlPresetEdit(env.Val("PARAM_preset")));
  if (preset.count != static_cast<int>(2 * kLimitCount)) {
    *error = FormsPhrase::kPresetShort;
    return false;
  }
  for (size_t i = 0; i < sliders.size(); ++i) {
    enc.StartWithBody(sliders[i].name + "type", preset.types[i]);
    sliders[i].value = preset.values[i];
  }
  return true;
}

/// The values block at the end of the document: the slider values as
/// submitted or from a picked preset, the user's current types on GET,
/// the selection lists and texts, the isolation switch, the sliders. False
/// with the error text in `*error` when the picked preset cannot be filled in.
bool WriteValues(XmlWriter& enc, const EnvMap& env, const FormRequest& req, const UserLimits& info,
                 std::span<LimitSlider> sliders, FormsPhrase* error) {
  TakeSubmittedValues(env, sliders);
  if (env.Is("PARAM_sv_field", "preset") && !env.Is("PARAM_preset", "#custom") &&
      !WritePresetLimits(enc, env, sliders, error)) {
    return false;
  }
  if (req.get) {
    for (size_t i = 0; i < kLimitCount; ++i) {
      enc.StartWithBody(std::string(kLimits[i].name) + "type",
                        UserLimitType(info.user_found, info.own[i], kLimits[i].can_be_off));
    }
  }
  WriteLimitValues(enc, info, false, env.lang);
  const bool recorded_switch = (req.get && req.created) || env.Empty("PARAM_qxfs");
  enc.StartWithBody("qxfs", recorded_switch ? (info.isolated ? "on" : "off")
                                            : std::string_view(env.Val("PARAM_qxfs")));
  for (const LimitSlider& s : sliders) {
    enc.SliderValue(s.name, s.min, s.max, s.step, s.value);
  }
  return true;
}

/// Applies a saved form: the isolation switch when the user is new or it
/// was turned, then the limits, to PARAM_elid (PARAM_name for a new user).
/// "Reset to defaults" (PARAM_backup2) makes every type "Default". When the
/// user's isolation could not be read, whether the switch was turned is
/// not known: it is left alone and the operator told.
void ApplySaved(EnvMap& env, const FormRequest& req, const UserLimits& info) {
  if (env.Empty("PARAM_elid")) env.Set("PARAM_elid", env.Val("PARAM_name"));
  if (env.Is("PARAM_backup2", "on")) {
    for (const Limit& limit : kLimits) {
      env.Set("PARAM_" + std::string(limit.name) + "type", "Default");
    }
  }
  FailureNotice notice(env.lang);
  if (req.created) {
    ChangeIsolation(env, &notice);
  } else if (!info.isolation_error.empty()) {
    if (IsolationSubmitted(env)) {
      notice.Add(FormsPhrase::kIsolationUnknown, {env.Val("PARAM_elid"), info.isolation_error});
    }
  } else if (IsolationSwitched(env, info.isolated)) {
    ChangeIsolation(env, &notice);
  }
  ChangeLimits(env, &notice);
  notice.Send(env);
}

}  // namespace

std::string UserForm(const std::string& doc, EnvMap& env) {
  UserLimits info;
  std::string err;
  if (!ReadUserLimits(env.Val("PARAM_elid"), &info, &err)) {
    return GlobalError(env, FormsPhrase::kUserInfoError);
  }
  const SystemInfo sys = GetSystemInfo();
  const FormRequest req = ReadFormRequest(env);
  std::array<LimitSlider, kLimitCount> sliders = MakeSliders(sys, info);

  FormInserts form;
  form.drop_limits_page = true;
  form.anchor_page = "access";
  form.values = [&](XmlWriter& enc, FormsPhrase* error) {
    return WriteValues(enc, env, req, info, sliders, error);
  };
  form.captions = [&](XmlWriter& enc) { WriteLimitCaptions(enc, false, env.lang); };
  form.page = [&](XmlWriter& enc) { return WriteLimitsPage(enc, sliders); };
  std::string out;
  FormsPhrase error;
  if (!StreamForm(doc, form, &out, &error)) return GlobalError(env, error);
  if (req.submitted) ApplySaved(env, req, info);
  return out;
}

PresetLimits ReadPresetLimits(const std::vector<std::string>& lines) {
  PresetLimits preset;
  for (const std::string& line : lines) {
    KeyValue kv;
    if (!SplitKeyValue(line, &kv)) continue;
    for (size_t i = 0; i < kLimitCount; ++i) {
      const std::string_view name = kLimits[i].name;
      if (kv.key == name) {
        int64_t value;
        if (!ParseInt64(kv.value, &value)) break;
        preset.values[i] = value;
        ++preset.count;
        break;
      }
      if (kv.key.size() == name.size() + 4 && kv.key.starts_with(name) &&
          kv.key.ends_with("type")) {
        if (kv.value.empty()) break;
        preset.types[i] = kv.value;
        ++preset.count;
        break;
      }
    }
  }
  return preset;
}

std::string_view UserLimitType(bool found, int64_t v, bool can_be_off) {
  if (!found || v == -1) return "Default";
  if (v == 0) return "Unlimited";
  if (can_be_off && v == 1) return "Off";
  return "Custom";
}

}  // namespace qx
