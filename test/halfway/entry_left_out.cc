// expect: one entry per phrase
// A phrase without its entry.
#include <span>

#include "base/catalogue.h"

enum class Halfway { kGreeting, kCount };
static_assert(qx::IsCatalogueOf<Halfway>(std::span<const qx::CatalogueEntry>()),
              "one entry per phrase");
