/*
 * Writes the limits page in separate passes: the form's fields, the values behind them, and the
 * captions. The fields are built from the sliders handed in, the values and captions from kLimits,
 * and the passes meet only through field names such as "qxcputype" and "qxcpu_default", so a
 * change to how a name is built must be made in each of them. Which types a limit has is decided
 * in one place, Offers, for the rules, the fields and the selection lists alike. The field writers
 * stop at the first failure, while the value and caption writers report nothing.
 */
#include "limits/limits_page.h"

#include <string>
#include <vector>

#include "limits/limit_table.h"
#include "limits/limits_phrases.h"
#include "xmlpipe/ascii_case.h"

namespace qx {

namespace {

/// Field flags of the page: the type selector and the slider, the text
/// fields, and the text fields shown as warnings.
constexpr FieldFlags kExpert = kFieldExpert;
constexpr FieldFlags kExpertText = kFieldExpert | kFieldNoName;
// kTextWarning travels with the field flags because WriteLimitField passes one set of flags both
// to the field and to Text, which reads this bit.
constexpr FieldFlags kExpertWarning = kFieldExpert | kFieldNoName | kTextWarning;

/// True when a slider that `can_be_off` or not offers the type `c`.
bool Offers(bool can_be_off, const LimitChoice& c) { return can_be_off || !c.is_off; }

/// The field that shows the type `c` of the slider `name`.
std::string FieldOf(std::string_view name, const LimitChoice& c) {
  std::string field(name);
  // The slider type is shown by the field that carries the plain name; others get a suffix, so
  // "qxswap" with the variant "Off" gives "qxswap_off".
  if (c.is_slider) return field;
  field += '_';
  for (const char ch : c.variant) field += AsciiLower(ch);
  return field;
}

/// The type selector's body: for each offered type, a rule hiding the field
/// of every other offered type.
bool TypeSelect(XmlWriter& enc, const LimitSlider& slider, const std::string& field) {
  const std::optional<OpenElement> select = enc.Start("select", field);
  if (!select) return false;
  // Each offered type hides all offered types but itself: three types make 3 * 2 = 6 rules, and
  // with "Off" four types make 4 * 3 = 12.
  for (const LimitChoice& shown : kLimitChoices) {
    if (!Offers(slider.can_be_off, shown)) continue;
    for (const LimitChoice& hidden : kLimitChoices) {
      // Without the comparison of variants a type would hide its own field, and choosing it would
      // show nothing.
      if (!Offers(slider.can_be_off, hidden) || hidden.variant == shown.variant) continue;
      const AttrMap rule = {{"value", std::string(shown.variant)},
                            {"hide", FieldOf(slider.name, hidden)}};
      if (!enc.StartWithEnd("if", "", rule)) return false;
    }
  }
  return enc.End(select);
}

/// The text of N_default in `lang` for the default `d`: 0 is no limit, and
/// for swap 1 is swap off.
std::string DefaultText(const Limit& limit, int64_t d, Lang lang) {
  std::string text(Say(limit.default_prefix.phrase, lang));
  if (d == 0) return text += Say(LimitsPhrase::kDefaultNotLimited, lang);
  // Only a limit that can be off reads 1 as a state; a process limit of 1 is shown as the number
  // 1. Any value left over, negative ones included, is shown as a number.
  if (d == 1 && limit.can_be_off) return text += Say(LimitsPhrase::kDefaultSwapOff, lang);
  return text + SayWith(limit.shown_value.phrase, lang, {std::to_string(d)});
}

}  // namespace

bool WriteLimitsPage(XmlWriter& enc, std::span<const LimitSlider> sliders) {
  return enc.Page("qxlimits", [&](XmlWriter& e) {
    if (!e.CheckBox("qxfs", kExpert)) return false;
    for (const LimitSlider& slider : sliders) {
      if (!WriteLimitField(e, slider)) return false;
    }
    return true;
  });
}

bool WriteLimitField(XmlWriter& enc, const LimitSlider& slider) {
  // WriteLimitValues and WriteLimitCaptions build this name again from the limit's name, so the
  // suffix must stay the same in all three.
  const std::string type_field = slider.name + "type";
  if (!enc.Field(type_field, kExpert,
                 [&](XmlWriter& e) { return TypeSelect(e, slider, type_field); }))
    return false;
  for (const LimitChoice& type : kLimitChoices) {
    // The same test as in TypeSelect, so that each field named by a hiding rule is also written,
    // and no field is written that the rules do not know.
    if (!Offers(slider.can_be_off, type)) continue;
    bool ok;
    if (type.is_slider) {
      // Only the range and the step are passed on; slider.value is not written to the page.
      ok = enc.Field(slider.name, kExpert, [&](XmlWriter& e) {
        return Slider(e, slider.name, slider.min, slider.max, slider.step, kExpert);
      });
    } else {
      const std::string field = FieldOf(slider.name, type);
      const FieldFlags flags = type.is_warning ? kExpertWarning : kExpertText;
      ok = enc.Field(field, flags, [&](XmlWriter& e) { return Text(e, field, type.img, flags); });
    }
    if (!ok) return false;
  }
  return true;
}

bool Text(XmlWriter& enc, std::string_view name, std::string_view img, FieldFlags flags) {
  if (!img.empty()) {
    const AttrMap icon = {{"width", "18"}, {"height", "18"}, {"img", std::string(img)}};
    if (!enc.StartWithEnd("img", std::string(name) + "_img", icon)) return false;
  }
  AttrMap attrs;
  // The warning bit has two spellings: status "danger" on a banner, warning="yes" on a data text.
  if (flags & kTextBanner) {
    attrs["type"] = "banner";
    attrs["status"] = flags & kTextWarning ? "danger" : "success";
  } else {
    attrs["type"] = "data";
    if (flags & kTextWarning) attrs["warning"] = "yes";
  }
  return enc.StartWithEnd("textdata", name, attrs);
}

bool Slider(XmlWriter& enc, std::string_view name, int64_t min, int64_t max, int64_t step,
            FieldFlags flags) {
  AttrMap attrs = SliderAttrs(min, max, step);
  if (flags & kFieldSetValues) attrs["setvalues"] = "yes";
  return enc.StartWithEnd("slider", name, attrs);
}

void WriteLimitValues(XmlWriter& enc, const UserLimits& info, bool srv, Lang lang) {
  for (const Limit& limit : kLimits) {
    std::vector<std::string> types;
    for (const LimitChoice& type : kLimitChoices) {
      if (!Offers(limit.can_be_off, type) || (srv && type.variant == "Default")) continue;
      types.emplace_back(type.variant);
    }
    enc.SlistValue(std::string(limit.name) + "type", types);
  }
  // A second loop, so that all lists come before all texts. The N_default text is written for the
  // server defaults form too, although its lists lack "Default".
  for (size_t i = 0; i < kLimitCount; ++i) {
    const Limit& limit = kLimits[i];
    const std::string name(limit.name);
    enc.StartWithBody(name + "_unlimited", Say(limit.unlimited_text.phrase, lang));
    // info.defaults is kept in the order of kLimits, so one index serves both.
    enc.StartWithBody(name + "_default", DefaultText(limit, info.defaults[i], lang));
    // The table's compile-time check ties off_text to can_be_off, so this text is written for just
    // those limits whose list offers "Off".
    if (limit.off_text) enc.StartWithBody(name + "_off", Say(*limit.off_text, lang));
  }
}

void WriteLimitCaptions(XmlWriter& enc, bool srv, Lang lang) {
  enc.Msg("qxfs", Say(LimitsPhrase::kIsolationSwitch, lang));
  // The message is keyed by the page's name, which must match the one given to enc.Page.
  enc.Msg("qxlimits",
          Say(srv ? LimitsPhrase::kLimitsPageDefaults : LimitsPhrase::kLimitsPage, lang));
  for (const Limit& limit : kLimits) {
    const std::string field = std::string(limit.name) + "type";
    enc.Msg(field, Say(limit.caption.phrase, lang));
    enc.Msg("hint_" + field, Say(limit.caption.phrase, lang));
  }
}

}  // namespace qx
