// The limit sliders of the limits page, one for each row of the limits
// table, the limit types a slider offers, and the sliders' starting values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "limits/user_limits.h"
#include "xmlpipe/element_finder.h"

namespace qx {

/// One limit type (variant) that a slider can offer.
struct LimitChoice {
  /// The type's name: what the type selector holds and submits.
  std::string_view variant;
  /// Panel icon shown before the type's text; empty for none.
  std::string_view img;
  /// The type is edited with the slider itself and has no text field.
  bool is_slider;
  /// The type switches the limit off: only sliders that can be off offer it.
  bool is_off;
  /// The type's text is shown as a warning.
  bool is_warning;
};

/// The limit types, in the order of the page's fields and selector rules.
inline constexpr std::array<LimitChoice, 4> kLimitChoices = {{
    {"Unlimited", "t-max", false, false, true},
    {"Default", "t-mon", false, false, false},
    {"Custom", "", true, false, false},
    {"Off", "t-off", false, true, false},
}};

/// One limit slider.
struct LimitSlider {
  /// Form field name, and the stem of its companion fields; the submitted
  /// value arrives as "PARAM_" + name.
  std::string name;
  int64_t min = 0;    ///< lowest slider value
  int64_t max = 0;    ///< highest slider value
  int64_t step = 0;   ///< distance between two slider positions
  int64_t value = 0;  ///< the value the slider shows
  /// Finds the slider's own element in a document; empty (matching
  /// nothing) until a form handler configures it.
  ElementFinder finder;
  /// The slider also offers the type marked `is_off` ("Off").
  bool can_be_off = false;
};

/// The sliders with only their names set ("qxcpu", ...).
const std::array<LimitSlider, kLimitCount>& NamedSliders();

/// The sliders of one request, in the order of the limits table, scaled
/// by the host totals `sys` and starting at the values of `info` (its
/// defaults where it has none of its own). Values are neither clamped to
/// the range nor aligned to the step.
std::array<LimitSlider, kLimitCount> MakeSliders(const SystemInfo& sys, const UserLimits& info);

}  // namespace qx
