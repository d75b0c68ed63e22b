/*
 * One table drives the work: the parser looks each option up in it and stores the flag through the
 * row's member pointer, and the usage text is built by walking the same rows. Arguments take
 * effect from left to right, and the first bad one ends parsing, so the options before it have
 * already been written to the caller's struct. Both the help and the error outcomes put the usage
 * text in the message.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/app_phrases.h"

namespace qx {

namespace {

struct OptionDef {
  std::string_view name;
  AppPhrase help;
  // The member of Options that this row sets; through it the parser stores any option without a
  // branch of its own.
  bool Options::*field;
};

// Sorted by name, as the usage text lists them.
constexpr OptionDef kOptions[] = {
    {"check", AppPhrase::kOptionCheck, &Options::check},
    {"debug", AppPhrase::kOptionDebug, &Options::debug},
    {"init", AppPhrase::kOptionInit, &Options::init_plugin},
    {"req", AppPhrase::kOptionReq, &Options::print_req},
    {"var", AppPhrase::kOptionVar, &Options::print_var},
    {"version", AppPhrase::kOptionVersion, &Options::version},
    {"xml", AppPhrase::kOptionXml, &Options::print_xml},
};

std::string Usage(const std::string& program, Lang lang) {
  std::string text = SayWith(AppPhrase::kUsage, lang, {program}) + "\n";
  for (const OptionDef& o : kOptions) {
    text += "  -";
    text += o.name;
    text += "\n    \t";
    text += Say(o.help, lang);
    text += "\n";
  }
  return text;
}

/// Go's strconv.ParseBool.
bool ParseBool(std::string_view s, bool* value) {
  // Case counts: "yes", "tRUE" and an empty string match neither list, and then *value is left as
  // it was.
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"})
    if (s == t) return *value = true, true;
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"})
    if (s == f) return *value = false, true;
  return false;
}

}  // namespace

ParseOutcome ParseOptions(const std::string& program, const std::vector<std::string>& args,
                          Options* opts, std::string* message, Lang lang) {
  for (const std::string& arg : args) {
    // A lone "-" counts as an operand and ends parsing like a word without a dash. What follows is
    // not examined, and the outcome is still kOk.
    if (arg.size() < 2 || arg[0] != '-') break;
    std::string_view name = std::string_view(arg).substr(1);
    if (name[0] == '-') {
      name.remove_prefix(1);
      if (name.empty()) break;  // "--" ends the options
    }
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      *message = SayWith(AppPhrase::kBadOptionSyntax, lang, {arg}) + "\n" + Usage(program, lang);
      return ParseOutcome::kBad;
    }
    std::string_view value;
    // Only the first "=" splits: "-debug=a=b" gives the name "debug" and the value "a=b", which
    // ParseBool then refuses.
    const size_t eq = name.find('=');
    const bool has_value = eq != std::string_view::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionDef* def = nullptr;
    for (const OptionDef& o : kOptions)
      if (o.name == name) def = &o;
    // Help has no row in the table, so it is recognised only after the lookup fails. A value given
    // to it, as in "-help=0", is ignored.
    if (def == nullptr) {
      if (name == "help" || name == "h") {
        *message = Usage(program, lang);
        return ParseOutcome::kHelp;
      }
      *message = SayWith(AppPhrase::kUnknownOption, lang, {name}) + "\n" + Usage(program, lang);
      return ParseOutcome::kBad;
    }
    // A bare option means true. "-debug=" does have a value, an empty one, and is refused.
    bool flag = true;
    if (has_value && !ParseBool(value, &flag)) {
      *message = SayWith(AppPhrase::kBadOptionValue, lang, {value, name}) + "\n" +
                 Usage(program, lang);
      return ParseOutcome::kBad;
    }
    opts->*(def->field) = flag;
  }
  return ParseOutcome::kOk;
}

}  // namespace qx
