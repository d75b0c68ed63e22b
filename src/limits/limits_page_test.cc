/*
 * Checks the XML that the limits page writers produce, down to attribute order. Each test runs a
 * writer on a fresh encoder through Written and compares the resulting text, whole against a
 * golden file or an inline string, or by searching for fragments where only part of it matters.
 * Whole pages, lists and captions are held in golden files, so an intended change to the output
 * needs those files changed as well.
 */
#include "limits/limits_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "xmlpipe/golden_for_test.h"

namespace qx {
namespace {

/// What `write` puts into a fresh encoder; it must report success.
template <typename Write>
std::string Written(Write write) {
  XmlWriter enc;
  // EXPECT rather than ASSERT, since an ASSERT returns without a value and does not compile in a
  // function that returns a string. The text is returned even after a failure.
  EXPECT_TRUE(write(enc));
  return enc.ToPrettyString();
}

TEST(WriteLimitsPage, WholePageByteForByte) {
  // A host of 4 processors, 7983 MiB of memory and 2047 MiB of swap.
  const auto sliders = MakeSliders({.cpu = 4, .mem = 7983, .swap = 2047}, UserLimits());
  // By the limit table this host gives maxima of 400, 7980 and 2040, as memory and swap round down
  // to tens. The newline is added because ToPrettyString ends without one, as the inline texts of
  // FieldBodies show.
  ExpectGoldenText(Written([&](XmlWriter& e) { return WriteLimitsPage(e, sliders); }) + "\n",
                   "limits_page.golden.xml");
}

TEST(WriteLimitField, SliderIsWrittenUnchecked) {
  // No host figures: Max 0 below Min, written as it is; Value is not shown.
  LimitSlider slider = MakeSliders(SystemInfo(), UserLimits())[0];
  // A value that appears nowhere else in the block, so the search for "-1" below proves that the
  // start value is not written.
  slider.value = -1;
  const std::string block = Written([&](XmlWriter& e) { return WriteLimitField(e, slider); });
  const std::string slider_element =
      R"(<slider tervalion="yes" name="qxcpu" max="0" min="10" step="10"></slider>)";
  EXPECT_NE(block.find(slider_element), std::string::npos) << block;
  EXPECT_EQ(block.find("-1"), std::string::npos) << block;
}

TEST(WriteLimitField, FieldsAndRulesFollowTheSlidersOptions) {
  struct Case {
    bool optional;
    // The fields are the type selector plus one for each offered type: 1 + 3 = 4, or 1 + 4 = 5
    // with "Off". The rules are one for each ordered pair of different types: 3 * 2 = 6 or 4 * 3 =
    // 12.
    size_t fields, rules;
  } cases[] = {{false, 4, 6}, {true, 5, 12}};
  for (const Case& c : cases) {
    // The memory slider, which has no "Off" in the limit table. Setting the flag by hand shows
    // that the fields follow the slider's flag and not its name.
    LimitSlider slider = NamedSliders()[1];
    slider.can_be_off = c.optional;
    const std::string block = Written([&](XmlWriter& e) { return WriteLimitField(e, slider); });
    // Counts plain substrings, so a search for "qxmem_off" also finds "qxmem_off_img". The space
    // at the end of "<field " and "<if " keeps out longer element names.
    auto count = [&](std::string_view tag) {
      size_t n = 0;
      for (size_t at = block.find(tag); at != std::string::npos; at = block.find(tag, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<field "), c.fields) << c.optional;
    EXPECT_EQ(count("<if "), c.rules) << c.optional;
    // Three rules, the field, its icon and its text.
    EXPECT_EQ(count("qxmem_off"), c.optional ? 6u : 0u) << c.optional;
  }
}

TEST(FieldBodies, FlagsShapeTextAndSlider) {
  struct Case {
    // Only two bits matter to Text: 0x20 makes a banner and 0x40 a warning. So 0x11 gives plain
    // data, 0x51 data with a warning, 0x20 a success banner and 0x60 a danger banner.
    FieldFlags flags;
    std::string_view img;
    std::string want;
  } texts[] = {
      {0x11, "t-mon",
       R"(<img tervalion="yes" name="f_img" height="18" img="t-mon" width="18"></img>)"
       "\n"
       R"(<textdata tervalion="yes" name="f" type="data"></textdata>)"},
      {0x51, "", R"(<textdata tervalion="yes" name="f" type="data" warning="yes"></textdata>)"},
      {0x20, "",
       R"(<textdata tervalion="yes" name="f" status="success" type="banner"></textdata>)"},
      {0x60, "",
       R"(<textdata tervalion="yes" name="f" status="danger" type="banner"></textdata>)"},
  };
  for (const Case& c : texts) {
    EXPECT_EQ(Written([&](XmlWriter& e) { return Text(e, "f", c.img, c.flags); }), c.want)
        << c.flags;
  }
  // A negative minimum and a maximum of 0 are written as they are.
  EXPECT_EQ(Written([](XmlWriter& e) { return Slider(e, "s", -10, 0, 5, 0x01); }),
            R"(<slider tervalion="yes" name="s" max="0" min="-10" step="5"></slider>)");
  // Compared with the call above, the added bit 0x02 is what brings in setvalues="yes".
  EXPECT_EQ(Written([](XmlWriter& e) { return Slider(e, "s", 10, 400, 10, 0x03); }),
            R"(<slider tervalion="yes" name="s" max="400" min="10" setvalues="yes" step="10">)"
            "</slider>");
}

// The lists of the type selectors, then the texts of the text fields, for
// defaults of 250 (CPU), 0 (memory), 1 (swap) and -1 (processes).
TEST(WriteLimitValues, ListsThenTexts) {
  UserLimits info;
  info.defaults[0] = 250;
  info.defaults[1] = 0;
  info.defaults[2] = 1;
  info.defaults[3] = -1;
  // WriteLimitValues returns nothing, so the comma expression supplies the true that Written
  // expects. The check inside Written therefore says nothing about these writes; only the text
  // does.
  ExpectGoldenText(
      Written([&](XmlWriter& e) { return WriteLimitValues(e, info, false, Lang::kRu), true; }) +
          "\n",
      "limit_values.golden.xml");
  // The same defaults with srv set, for the lists without "Default".
  ExpectGoldenText(
      Written([&](XmlWriter& e) { return WriteLimitValues(e, info, true, Lang::kRu), true; }) +
          "\n",
      "limit_values_srv.golden.xml");
}

TEST(WriteLimitValues, DefaultTexts) {
  struct Case {
    int64_t d;
    // The column cpu also serves memory and processes, because swap alone reads 1 as a state of
    // its own.
    std::string cpu, swap;
  } cases[] = {
      {0, "не лимитировано", "не лимитировано"},
      {1, "1", "отключено"},
      {10, "10", "10"},
      {-1, "-1", "-1"},
      {INT64_MIN, "-9223372036854775808", "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    UserLimits info;
    info.defaults.fill(c.d);
    const std::string values =
        Written([&](XmlWriter& e) { return WriteLimitValues(e, info, false, Lang::kRu), true; });
    // The "<" that closes each text makes the match exact at its end; without it an expected "1"
    // would also be found in "10".
    const std::string want[] = {
        R"(<qxcpu_default tervalion="yes">Лимит CPU по умолчанию: )" + c.cpu + "<",
        R"(<qxmem_default tervalion="yes">Лимит памяти по умолчанию: )" + c.cpu + "<",
        R"(<qxswap_default tervalion="yes">Лимит SWAP по умолчанию: )" + c.swap + "<",
        R"(<qxproc_default tervalion="yes">Лимит процессов по умолчанию: )" + c.cpu + "<",
    };
    for (const std::string& text : want) EXPECT_NE(values.find(text), std::string::npos) << text;
  }
}

TEST(WriteLimitCaptions, CaptionsInOrder) {
  ExpectGoldenText(
      Written([](XmlWriter& e) { return WriteLimitCaptions(e, false, Lang::kRu), true; }) + "\n",
      "limit_captions.golden.xml");
  // The server defaults form differs from the form above in the caption of the page alone.
  ExpectGoldenText(
      Written([](XmlWriter& e) { return WriteLimitCaptions(e, true, Lang::kRu), true; }) + "\n",
      "limit_captions_srv.golden.xml");
}

TEST(WriteLimitValues, EnglishTextsAndCaptions) {
  UserLimits info;
  // One default for each way of showing it: 0 as unlimited, 1024 with its unit, 1 on swap as off,
  // and 64 as a bare count.
  info.defaults = {0, 1024, 1, 64};
  const std::string values =
      Written([&](XmlWriter& e) { return WriteLimitValues(e, info, false, Lang::kEn), true; });
  for (const std::string_view text : {
           R"(<qxcpu_unlimited tervalion="yes">CPU usage is not limited<)",
           R"(<qxcpu_default tervalion="yes">Default CPU limit: unlimited<)",
           R"(<qxmem_default tervalion="yes">Default memory limit: 1024 MiB<)",
           R"(<qxswap_default tervalion="yes">Default swap limit: off<)",
           R"(<qxswap_off tervalion="yes">Swap is off<)",
           R"(<qxproc_default tervalion="yes">Default process count limit: 64<)",
       }) {
    EXPECT_NE(values.find(text), std::string::npos) << text;
  }
  const std::string captions =
      Written([](XmlWriter& e) { return WriteLimitCaptions(e, true, Lang::kEn), true; });
  EXPECT_NE(captions.find(R"(name="qxlimits">QX limits and isolation (global defaults)<)"),
            std::string::npos);
  // The hint carries the same text as the selector's caption.
  EXPECT_NE(captions.find(R"(name="hint_qxswaptype">Swap<)"), std::string::npos);
  for (const std::string& text : {values, captions}) {
    // Shows that no Russian text got into the English output. The cast is needed because char may
    // be signed: a byte of 0x80 or more would then be negative and pass the comparison.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << text;
  }
}

}  // namespace
}  // namespace qx
