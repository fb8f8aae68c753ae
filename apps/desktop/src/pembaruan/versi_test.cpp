/*
 * These are table-driven tests of the version reader and ordering. Each row of the reading table
 * either parses and writes back to the expected text, or must be refused. The ordering test
 * compares every pair in strictly ascending lists against the pair's own index order, so one list
 * covers less, greater and equal.
 */
#include "versi.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pembaruan {
namespace {

struct Baca {
  const char* teks;
  // A refused row lists no written form; any value here is the exact text tulis_versi must give
  // back.
  const char* ditulis;  // null: refused
};

class BacaVersi : public ::testing::TestWithParam<Baca> {};

TEST_P(BacaVersi, ReadsOrRefuses) {
  auto v = urai_versi(GetParam().teks);
  if (!GetParam().ditulis) {
    // gtest builds the streamed message only when the check fails, so value() is read only when a
    // refused text was wrongly accepted.
    EXPECT_FALSE(v) << tulis_versi(v.value());
  } else {
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(tulis_versi(v.value()), GetParam().ditulis);
  }
}

// The two long rows mark the limit: the largest 64-bit unsigned major is read, and one more
// overflows and is refused. A leading zero is refused in a number or numeric pre-release
// ("01.2.3", "-01") but kept in build metadata ("+001"). Any run of lowercase "v" is dropped; "V"
// is not.
INSTANTIATE_TEST_SUITE_P(
    Table, BacaVersi,
    ::testing::Values(Baca{"0.7.7", "0.7.7"}, Baca{"v0.8.0", "0.8.0"}, Baca{"vv1.2.3", "1.2.3"},
                      Baca{"1.0.0-rc.1", "1.0.0-rc.1"}, Baca{"1.0.0+20240101", "1.0.0+20240101"},
                      Baca{"v1.0.0-beta.2+exp.sha.5114f85", "1.0.0-beta.2+exp.sha.5114f85"},
                      Baca{"1.0.0+001", "1.0.0+001"}, Baca{"1.0.0-x-y-z.--", "1.0.0-x-y-z.--"},
                      Baca{"18446744073709551615.0.0", "18446744073709551615.0.0"}, Baca{"", nullptr},
                      Baca{"v", nullptr}, Baca{"1.2", nullptr}, Baca{"1.2.3.4", nullptr},
                      Baca{"01.2.3", nullptr}, Baca{"1.2.3-", nullptr}, Baca{"1.2.3+", nullptr},
                      Baca{"1.2.3-01", nullptr}, Baca{"1.2.3-a..b", nullptr}, Baca{"1.2.3-a_b", nullptr},
                      Baca{" 1.2.3", nullptr}, Baca{"V1.2.3", nullptr}, Baca{"1.2.x", nullptr},
                      Baca{"18446744073709551616.0.0", nullptr}));

/// Each list is in strictly ascending order; every pair is checked both ways.
TEST(UrutanVersi, FollowsNumbersThenPreReleaseThenBuildMetadata) {
  const std::vector<std::vector<const char*>> urutan = {
      {"0.7.6", "0.7.7", "0.7.8", "0.8.0", "0.10.0", "1.0.0", "2.0.0", "10.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
       "1.0.0-rc.1", "1.0.0"},
      {"1.0.0-1", "1.0.0-2", "1.0.0-10", "1.0.0-a"},
      // No build metadata before any; then as identifiers, numbers by value.
      {"0.7.7", "0.7.7+1", "0.7.7+1.0", "0.7.7+01", "0.7.7+2", "0.7.7+10", "0.7.7+a", "0.7.7+b"},
      {"1.0.0-rc.1", "1.0.0-rc.1+build", "1.0.0", "1.0.0+build"},
  };
  for (const auto& daftar : urutan) {
    for (std::size_t i = 0; i < daftar.size(); ++i) {
      for (std::size_t j = 0; j < daftar.size(); ++j) {
        auto a = urai_versi(daftar[i]), b = urai_versi(daftar[j]);
        ASSERT_TRUE(a && b) << daftar[i] << " " << daftar[j];
        // i <=> j is a std::strong_ordering, so i < j expects less, i == j expects equal, and i >
        // j expects greater.
        EXPECT_EQ(banding_versi(a.value(), b.value()), i <=> j) << daftar[i] << " vs " << daftar[j];
      }
    }
  }
}

TEST(UrutanVersi, LeadingVIsTheSameVersion) {
  EXPECT_EQ(banding_versi(urai_versi("v0.8.0").value(), urai_versi("0.8.0").value()),
            std::strong_ordering::equal);
}

}  // namespace
}  // namespace pembaruan
