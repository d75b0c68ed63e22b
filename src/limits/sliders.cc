#include "limits/sliders.h"

#include "limits/limit_table.h"

namespace qx {

namespace {

/// The starting value of the slider of `limit` for the record `info`: the
/// fallback when the record sets no limit (0, or 1 where the limit is
/// switched off), the default when it has none of its own (-1), else its
/// own value. A default is used from the limit's lowest_default on.
int64_t StartValue(const Limit& limit, const SystemInfo& sys, const UserLimits& info) {
  const int64_t own = info.*limit.own, d = info.*limit.default_value;
  if (own == 0 || (limit.optional && own == 1)) {
    return d >= limit.lowest_default ? d : limit.fallback(sys);
  }
  if (own == -1) return d;
  return own;
}

}  // namespace

const std::array<LimitSlider, 4>& NamedSliders() {
  static const std::array<LimitSlider, 4> blocks = [] {
    std::array<LimitSlider, 4> b;
    for (size_t i = 0; i < b.size(); ++i) b[i].Name = kLimits[i].name;
    return b;
  }();
  return blocks;
}

std::array<LimitSlider, 4> MakeSliders(const SystemInfo& sys, const UserLimits& info) {
  std::array<LimitSlider, 4> blocks = NamedSliders();
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Limit& limit = kLimits[i];
    blocks[i].Min = 10;
    blocks[i].Max = limit.max(sys);
    blocks[i].Step = 10;
    blocks[i].Value = StartValue(limit, sys, info);
    blocks[i].Optional = limit.optional;
  }
  return blocks;
}

}  // namespace qx
