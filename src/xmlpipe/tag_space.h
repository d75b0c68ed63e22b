// The last step before a document is printed: the white space between
// tags goes.
#pragma once

#include <string>

namespace qx {

/// `text` with every run of space, tab, newline, carriage return and form
/// feed that stands between ">" and "<" removed, done in place.
std::string RemoveSpaceBetweenTags(std::string text);

}  // namespace qx
