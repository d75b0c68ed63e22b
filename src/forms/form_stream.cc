/*
 * Copies a form document token by token from reader to writer, dropping what an earlier round
 * added and putting new content in at fixed places. StreamForm does the rewriting through the
 * callbacks in FormInserts; the other functions read the request's parameters to tell what was
 * asked and submitted. The output is assigned only once the whole document has passed through, so
 * a failure leaves `*out` as it was.
 */
#include "forms/form_stream.h"

#include "base/text.h"
#include "forms/forms_phrases.h"
#include "xmlpipe/element_finder.h"
#include "xmlpipe/xml_reader.h"

namespace qx {

bool StreamForm(std::string_view doc, const FormInserts& form, std::string* out,
                FormsPhrase* error) {
  // The page that a previous round of the plugin left in the document, and
  // every element that the plugin wrote (marked tervalion="yes").
  ElementFinder limits_page = ElementWith("page", "name", "qxlimits");
  ElementFinder marked = AnyElementWith("tervalion", "yes");
  // The places of the inserts.
  ElementFinder root = ElementNamed("doc");
  ElementFinder messages = ElementNamed("messages");
  ElementFinder anchor = ElementWith("page", "name", std::string(form.anchor_page));
  bool values_written = false, captions_written = false, anchor_seen = false;

  XmlReader dec(doc);
  XmlWriter enc;
  // Room for the inserts and the pretty printing on top of the copied input.
  enc.Reserve(doc.size() * 2);
  while (dec.Next()) {
    const Token& t = dec.Current();
    if (t.kind == TokenKind::kNone) {
      *out = enc.ToPrettyString();
      return true;
    }
    // Dropped tokens skip the finders below, so an insert can't be anchored on an element that is
    // itself being removed.
    if (form.drop_limits_page && limits_page.Detect(t)) continue;
    if (marked.Detect(t)) continue;
    if (form.drop && form.drop(t)) continue;
    if (!values_written) {
      root.Detect(t);
      // Inserts are written before the current token is encoded: values land just ahead of the
      // root's end tag, captions ahead of that of messages, and the page ahead of the anchor's
      // start tag.
      if (root.AtEndTag()) {
        values_written = true;
        // The callback gets `error` and has to set it when it returns false; a failing page
        // callback has its error set here.
        if (form.values && !form.values(enc, error)) return false;
      }
    }
    if (!captions_written) {
      messages.Detect(t);
      if (messages.AtEndTag()) {
        captions_written = true;
        if (form.captions) form.captions(enc);
      }
    }
    // The flag limits the page to the first match. Without a match no page is inserted, and the
    // run still succeeds.
    if (!anchor_seen) {
      anchor.Detect(t);
      if (anchor.AtStartTag()) {
        anchor_seen = true;
        if (form.page && !form.page(enc)) {
          *error = FormsPhrase::kParseError;
          return false;
        }
      }
    }
    if (!enc.Encode(t)) {
      *error = FormsPhrase::kEncodeError;
      return false;
    }
  }
  *error = FormsPhrase::kDecodeError;
  // Reached when Next() gives false before a kNone token has ended the document.
  return false;
}

FormRequest ReadFormRequest(const EnvMap& env) {
  return {.submitted = env.Is("PARAM_sok", "ok"),
          .get = env.Is("REQUEST_METHOD", "GET"),
          .created = env.Empty("PARAM_elid")};
}

void TakeSubmittedValues(const EnvMap& env, std::span<LimitSlider> sliders) {
  for (LimitSlider& slider : sliders) {
    int64_t value;
    // A value that doesn't parse as a whole number leaves the slider as it was.
    if (ParseInt64(env.Val("PARAM_" + slider.name), &value)) slider.value = value;
  }
}

bool IsolationSwitched(const EnvMap& env, bool on) {
  // True when the submitted state is the opposite of `on`: with `on` true only "off" counts, so
  // any other value means no switch.
  return env.Is("PARAM_qxfs", on ? "off" : "on");
}

bool IsolationSubmitted(const EnvMap& env) {
  return env.Is("PARAM_qxfs", "on") || env.Is("PARAM_qxfs", "off");
}

}  // namespace qx
