#include "handoff.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

std::string u32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

Result<Handoff> decode(const std::string& message) {
  auto size = handoff_body_size(message.substr(0, kHandoffHeaderSize));
  if (!size) return fail(size.error());
  if (message.size() - kHandoffHeaderSize != size.value()) return fail("length differs");
  return decode_handoff_body(std::string_view(message).substr(kHandoffHeaderSize));
}

TEST(HandoffTest, RoundTripsArgumentsAndDirectoryByteForByte) {
  const Handoff cases[] = {
      {{}, ""},
      {{"/usr/bin/lintara-windows"}, "/home/kasir"},
      {{"prog", "", "--x=1", "dua kata"}, "/"},
      {{"prog", std::string("a\0b", 3), "\xff\xfe not utf-8", "\xc3\xa9"}, std::string("/tmp/\0x", 7)},
  };
  for (const Handoff& handoff : cases) {
    auto message = encode_handoff(handoff);
    ASSERT_TRUE(message.ok());
    auto back = decode(message.value());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), handoff);
  }
}

TEST(HandoffTest, LaysOutLengthsBigEndian) {
  auto message = encode_handoff({{"ab"}, "/c"});
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(message.value(), u32(16) + u32(1) + u32(2) + "ab" + u32(2) + "/c");
}

TEST(HandoffTest, RefusesBodiesThatDoNotAddUp) {
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"count only", u32(0)},
      {"argument longer than the rest", u32(1) + u32(50) + "ab" + u32(0)},
      {"directory cut short", u32(0) + u32(5) + "/tm"},
      {"bytes after the directory", u32(0) + u32(1) + "/" + "x"},
      {"count larger than the arguments given", u32(0xffffffff) + u32(0) + u32(0)},
      {"one argument missing", u32(2) + u32(1) + "a" + u32(1) + "/"},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_handoff_body(c.body).ok()) << c.what;
}

TEST(HandoffTest, HeaderAnnouncesAtMostTheLargestBody) {
  EXPECT_EQ(handoff_body_size(u32(kHandoffMaxBody)).value(), kHandoffMaxBody);
  EXPECT_FALSE(handoff_body_size(u32(kHandoffMaxBody + 1)).ok());
  EXPECT_FALSE(handoff_body_size(u32(0).substr(0, 3)).ok());
  EXPECT_FALSE(encode_handoff({{std::string(kHandoffMaxBody, 'x')}, "/"}).ok());
}

}  // namespace
}  // namespace shell
