#include "printer/utf8.hpp"

#include <gtest/gtest.h>

namespace printer {
namespace {

struct LossyCase {
  std::string bytes;
  std::string text;
};

// Each maximal ill-formed subpart becomes one U+FFFD; well-formed text,
// including the edges of each range, passes unchanged.
TEST(Utf8Lossy, RepairsIllFormedSequences) {
  const std::string r = "\uFFFD";
  const LossyCase cases[] = {
      {"", ""},
      {"Kasir Depan", "Kasir Depan"},
      {"\u00E9\u20AC\U0001F9FE", "\u00E9\u20AC\U0001F9FE"},
      {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\x80\xBF", r + r},                  // stray continuation bytes
      {"\xC0\xAF", r + r},                  // overlong, lead byte never valid
      {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // a surrogate (what an unpaired UTF-16 half becomes)
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xE3\x80", r},                      // cut short at the end
      {"\xF0\x9F\x98"
       "x",
       r + "x"},                               // cut short before ASCII
      {"\xE3\x80\xE3\x80\x80", r + "\u3000"},  // cut short before a whole character
      {"\xF5\x80", r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(TrimWhiteSpace, BothEndsOnly) {
  EXPECT_EQ(trim_white_space(" \u3000Kasir Depan\u00A0\n"), "Kasir Depan");
  EXPECT_EQ(trim_white_space("\u200BKasir\u200B"), "\u200BKasir\u200B");
  EXPECT_EQ(trim_white_space("\u2028\u2029"), "");
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
}

}  // namespace
}  // namespace printer
