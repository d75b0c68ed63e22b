#include "forms/preset_edit.h"

#include <unistd.h>

#include <array>
#include <memory>
#include <set>
#include <span>
#include <string_view>

#include "base/options.h"
#include "base/parallel.h"
#include "base/text.h"
#include "forms/error_document.h"
#include "forms/form_stream.h"
#include "forms/forms_phrases.h"
#include "forms/preset_addon.h"
#include "limits/apply.h"
#include "limits/limits_page.h"
#include "limits/sliders.h"
#include "limits/user_limits.h"
#include "tools/mgrctl.h"

namespace qx {

namespace {

/// Takes the panel's own element of a slider (such as <qxcpu>50</qxcpu>)
/// out of the stream, and its number, when it is one, as the slider's
/// value. True when the token belongs to such an element.
bool TakeStoredValue(const Token& t, std::span<LimitSlider> sliders) {
  bool taken = false;
  for (LimitSlider& slider : sliders) {
    if (!slider.finder.Detect(t)) continue;
    taken = true;
    int64_t value;
    if (slider.finder.AtText() && ParseInt64(slider.finder.text, &value)) {
      slider.value = value;
    }
  }
  return taken;
}

/// The values block at the end of the document: the slider values as
/// submitted, the selection lists and texts, for a new preset on GET the
/// types "Default" and the isolation switch, the sliders.
void WriteValues(XmlWriter& enc, const EnvMap& env, const FormRequest& req, const UserLimits& info,
                 std::span<LimitSlider> sliders) {
  TakeSubmittedValues(env, sliders);
  WriteLimitValues(enc, info, false, env.lang);
  if (req.get && req.created) {
    for (const LimitSlider& slider : sliders) {
      enc.StartWithBody(slider.name + "type", "Default");
    }
    enc.StartWithBody("qxfs", info.isolated ? "on" : "off");
  }
  for (const LimitSlider& s : sliders) {
    enc.SliderValue(s.name, s.min, s.max, s.step, s.value);
  }
}

/// How many user forms the apply step asks the panel for at once. The
/// panel answers them alongside its other requests, the one waiting for
/// this plugin included.
constexpr size_t kConcurrentPresetQueries = 8;

/// Applies the saved limits and isolation switch to every user of the
/// preset `preset`: the panel's users are listed and each user's preset is
/// read (several at a time); then, in the order of the list, each user of
/// `preset` gets ChangeIsolation and ChangeLimits as soon as the presets of
/// the users before it are known. What failed (the list, a user's preset
/// query, a user's runs) is told in one notification at the end; a user
/// whose preset could not be read is not applied to. An empty `preset`
/// names no preset, so nobody is applied to. Taken by value: applying
/// writes into `env`.
void ApplyToUsers(EnvMap& env, std::string preset) {
  if (preset.empty()) return;
  FailureNotice notice(env.lang);
  std::vector<std::string> users;
  {
    // The list is let go of before the users' forms are asked for.
    const RunResult list = MgrctlUsers();
    if (!CheckRun(list)) {
      notice.Add(FormsPhrase::kPresetListFailed, {preset, list.Summary()});
      notice.Send(env);
      return;
    }
    users = ListedUserNames(OutputLines(list));
  }
  // Per user: on the preset or not; the failed query, kept only when it
  // failed and without its output, to be logged in list order. A form is
  // read where it lies and let go of at once: the most held at a time is
  // what the queries under way have read.
  std::vector<char> member(users.size());
  std::vector<std::unique_ptr<RunResult>> failed_query(users.size());
  std::vector<std::string> unknown;
  ParallelInOrder(
      users.size(), kConcurrentPresetQueries,
      [&](size_t i) {
        RunResult run = MgrctlUserEdit(users[i]);
        if (run.ok()) {
          member[i] = UserPreset(run.output) == preset;
        } else {
          std::string().swap(run.output);
          failed_query[i] = std::make_unique<RunResult>(std::move(run));
        }
      },
      [&](size_t i) {
        if (failed_query[i]) {
          CheckRun(*failed_query[i]);
          failed_query[i].reset();
          unknown.push_back(users[i]);
          return;
        }
        if (!member[i]) return;
        env.Set("PARAM_elid", users[i]);
        ChangeIsolation(env, &notice);
        ChangeLimits(env, &notice);
        DebugPrint(users[i]);
      });
  if (!unknown.empty()) {
    notice.Add(FormsPhrase::kPresetUsersUnknown, {preset, NameList(unknown, env.lang)},
               unknown.size());
  }
  notice.Send(env);
}

}  // namespace

std::string PresetForm(const std::string& doc, EnvMap& env) {
  // The preset's name as received; a preset being created has none yet
  // and goes by the name it is saved under.
  const std::string preset = env.Val("PARAM_elid");
  UserLimits info;
  std::string err;
  if (!ReadUserLimits(preset, &info, &err)) return GlobalError(env, FormsPhrase::kUserInfoError);
  const SystemInfo sys = GetSystemInfo();
  const FormRequest req = ReadFormRequest(env);
  std::array<LimitSlider, kLimitCount> sliders = MakeSliders(sys, info);
  for (LimitSlider& slider : sliders) {
    slider.finder = ElementNamed(slider.name);
  }
  if (req.get && !PresetAddonFilesExist(sliders, false, &err)) {
    return GlobalError(env, FormsPhrase::kNotInitialised);
  }

  FormInserts form;
  form.drop_limits_page = true;
  form.drop = [&](const Token& t) { return TakeStoredValue(t, sliders); };
  form.anchor_page = "access";
  form.values = [&](XmlWriter& enc, FormsPhrase*) {
    WriteValues(enc, env, req, info, sliders);
    return true;
  };
  form.captions = [&](XmlWriter& enc) { WriteLimitCaptions(enc, false, env.lang); };
  form.page = [&](XmlWriter& enc) { return WriteLimitsPage(enc, sliders); };
  std::string out;
  FormsPhrase error;
  if (!StreamForm(doc, form, &out, &error)) return GlobalError(env, error);
  if (req.submitted && env.Is("PARAM_apply", "on")) {
    ApplyToUsers(env, req.created ? env.Val("PARAM_name") : preset);
  }
  return out;
}

std::vector<std::string> ListedUserNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  std::set<std::string_view> seen;
  for (const std::string& line : lines) {
    for (std::string_view field : ListFields(line)) {
      KeyValue kv;
      if (!SplitKeyValue(field, &kv) || kv.key != "name") continue;
      if (!kv.value.empty() && seen.insert(kv.value).second) names.emplace_back(kv.value);
      break;
    }
  }
  return names;
}

std::optional<std::string> UserPreset(std::string_view form) {
  std::optional<std::string> preset;
  ForEachLine(TrimSpace(form), [&](std::string_view line) {
    KeyValue kv;
    if (!preset && SplitKeyValue(line, &kv) && kv.key == "preset") preset = std::string(kv.value);
  });
  return preset;
}

}  // namespace qx
