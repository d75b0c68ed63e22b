// The limits page of a panel form, the values of its fields and its
// captions, written through the form's XmlWriter.
//
// A slider named N brings the type selector N + "type", a text field
// N + "_" + the lower-case type for each type that is not the slider
// itself (N_unlimited, N_default, and N_off on the swap slider), and the
// slider field N. The selector's rules hide, for the chosen type, the
// fields of every other type.
//
// The element writers of XmlWriter know nothing of limits, so the limits
// page's own field bodies (Text, Slider) are free functions here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/language.h"
#include "limits/sliders.h"
#include "limits/user_limits.h"
#include "xmlpipe/xml_writer.h"

namespace qx {

/// Text: the textdata element is a banner (status "success", or "danger"
/// with kTextWarning) instead of data.
constexpr FieldFlags kTextBanner = 0x0020;
/// Text: a data text is marked as a warning.
constexpr FieldFlags kTextWarning = 0x0040;

/// Writes the page "qxlimits": the isolation check box "qxfs", then the
/// block of each of `sliders` in order. False at the first element that
/// cannot be written.
bool WriteLimitsPage(XmlWriter& enc, std::span<const LimitSlider> sliders);

/// Writes the fields of `slider`: its type selector, a text field for each
/// offered type other than the slider, and the slider field, in the order
/// of kLimitChoices. False at the first field that cannot be
/// written.
bool WriteLimitField(XmlWriter& enc, const LimitSlider& slider);

/// The body of the text field `name`: the icon `name` + "_img" when `img`
/// is not empty, then the textdata element `name`, shaped by kTextBanner
/// and kTextWarning of `flags`.
bool Text(XmlWriter& enc, std::string_view name, std::string_view img, FieldFlags flags);

/// The body of the slider field `name`: an empty slider element with
/// "min", "max" and "step", and "setvalues" for kFieldSetValues of `flags`.
bool Slider(XmlWriter& enc, std::string_view name, int64_t min, int64_t max, int64_t step,
            FieldFlags flags);

/// Writes the selection lists of the type selectors, then the texts of
/// the text fields in `lang`, showing the defaults of `info`. `srv` (the
/// server defaults form) leaves "Default" out of the lists. Results
/// unchecked.
void WriteLimitValues(XmlWriter& enc, const UserLimits& info, bool srv, Lang lang);

/// Writes the captions in `lang` of the check box, the page (the server
/// defaults form, `srv`, has its own) and the type selectors with
/// their hints. Results unchecked.
void WriteLimitCaptions(XmlWriter& enc, bool srv, Lang lang);

}  // namespace qx
