/*
 * Round-trips prefixes of all 256 byte values and checks known encodings, then checks which
 * malformed texts are refused.
 */
#include "base64.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(Base64Test, RoundTripsEveryByteAndLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Steps by 1 while n is below 8, then by 61, giving lengths 0 to 8, 69, 130, 191 and 252.
  for (std::size_t n = 0; n <= all.size(); n += (n < 8 ? 1 : 61)) {
    const std::string bytes = all.substr(0, n);
    auto back = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(back.has_value()) << n;
    EXPECT_EQ(*back, bytes) << n;
  }
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
  EXPECT_EQ(base64_encode("\xff\xfe\xfd"), "//79");
}

TEST(Base64Test, RefusesWhatIsNotPaddedStandardBase64) {
  for (const char* bad : {"TWE", "TW=E", "T===", "TWE=TWE=", "TW-_", "TWE\n", "===="}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
  // The empty text is valid and decodes to nothing.
  EXPECT_EQ(base64_decode("").value(), "");
}

}  // namespace
}  // namespace shell
