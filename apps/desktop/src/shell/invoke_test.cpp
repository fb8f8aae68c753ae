/*
 * Tests that `TextResponder` answers are valid JSON with ill-formed bytes replaced by U+FFFD, in
 * values, list items, keys and failure messages. It also checks that pre-written JSON text goes
 * out unchanged and that only the first answer is delivered.
 */
#include "invoke.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace shell {
namespace {

using nlohmann::ordered_json;

/// Keeps what would have gone to the page.
class Recorder final : public TextResponder {
 public:
  int deliveries = 0;
  std::optional<std::pair<bool, std::string>> last;

 protected:
  void deliver(bool ok, std::string text) override {
    ++deliveries;
    last.emplace(ok, std::move(text));
  }
};

// The literal is split because a hex escape swallows every following hex digit: written as one
// piece, the "b" would join the escape before it.
const std::string kBad =
    "a\xff"
    "b\xc3(\xed\xa0\x80z";  // stray byte, cut sequence, surrogate
// The cut sequence gives one replacement and keeps the following "(", while each byte of the
// encoded surrogate gives its own.
const std::string kRepaired = "a\uFFFDb\uFFFD(\uFFFD\uFFFD\uFFFDz";

struct Case {
  const char* name;
  ordered_json value;
  std::string text;
};

class AnswerText : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerText, SettlesWithRepairedText) {
  Recorder r;
  ASSERT_NO_THROW(r.resolve(GetParam().value));
  ASSERT_TRUE(r.last);
  EXPECT_TRUE(r.last->first);
  EXPECT_EQ(r.last->second, GetParam().text);
  EXPECT_NO_THROW((void)ordered_json::parse(r.last->second));
}

INSTANTIATE_TEST_SUITE_P(
    Values, AnswerText,
    ::testing::Values(Case{"null", nullptr, "null"},
                      Case{"good_text", ordered_json{{"printers", {"Kasir \u00e9"}}, {"bawaan", nullptr}},
                           "{\"printers\":[\"Kasir \u00e9\"],\"bawaan\":null}"},
                      Case{"bad_text", kBad, "\"" + kRepaired + "\""},
                      Case{"bad_in_list", ordered_json{{"printers", {kBad}}},
                           "{\"printers\":[\"" + kRepaired + "\"]}"},
                      Case{"bad_key", ordered_json{{kBad, 1}}, "{\"" + kRepaired + "\":1}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerText, AFailureMessageIsRepairedToo) {
  Recorder r;
  r.reject("Printer \"" + kBad + "\" tidak bisa dibuka (kode 1030)");
  ASSERT_TRUE(r.last);
  EXPECT_FALSE(r.last->first);
  EXPECT_EQ(r.last->second, "Printer \"" + kRepaired + "\" tidak bisa dibuka (kode 1030)");
}

TEST(AnswerText, TextWrittenAheadGoesOutAsItIs) {
  Recorder r;
  r.resolve_json(R"({"data":"QUJD","done":true})");
  r.resolve(nullptr);
  EXPECT_EQ(r.deliveries, 1);
  // The text is passed on exactly as written, without being parsed or rewritten, and the later
  // `resolve` is dropped.
  EXPECT_EQ(r.last, std::make_pair(true, std::string(R"({"data":"QUJD","done":true})")));

  // Responders that take values get the value the text stands for.
  ordered_json got;
  // `FunctionResponder` keeps the default `resolve_json`, which parses the text and hands the
  // resulting value to `resolve`.
  FunctionResponder f([&](bool, ordered_json v) { got = std::move(v); });
  f.resolve_json(R"({"data":"QUJD","done":true})");
  EXPECT_EQ(got, (ordered_json{{"data", "QUJD"}, {"done", true}}));
}

TEST(AnswerText, OnlyTheFirstAnswerIsDelivered) {
  Recorder r;
  r.reject("pertama");
  r.resolve(nullptr);
  r.reject("kedua");
  EXPECT_EQ(r.deliveries, 1);
  EXPECT_EQ(r.last->second, "pertama");
}

}  // namespace
}  // namespace shell
