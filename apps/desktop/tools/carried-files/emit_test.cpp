/*
 * Table test of cpp_literal: each pair holds input bytes and the exact literal text expected,
 * covering plain paths, quotes and backslashes, bytes above ASCII, repeated question marks and an
 * embedded NUL.
 */
#include "emit.hpp"

#include <gtest/gtest.h>

namespace carried_gen {
namespace {

TEST(CppLiteral, EscapesEverythingButPlainPrintableAscii) {
  const std::pair<std::string, std::string> cases[] = {
      {"/assets/kasir-BAnzhOg5.js", "\"/assets/kasir-BAnzhOg5.js\""},
      {"'sha256-a+/='", "\"'sha256-a+/='\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\xc3\xa9"
       "1",
       "\"\\303\\2511\""},  // octal escapes never swallow a following digit
      {"?\?=", "\"\\077\\077=\""},
      {std::string("\0\n", 2), "\"\\000\\012\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(cpp_literal(in), want);
}

}  // namespace
}  // namespace carried_gen
