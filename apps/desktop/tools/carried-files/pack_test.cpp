/*
 * Tests the packer and its Brotli compressor against the decoder from the Brotli library. Each
 * packed entry must decode back to its source bytes, declare a 22-bit window in its first byte and
 * carry the source's original size. A scratch directory per test holds the front-end build output
 * that pack reads. Script hashes must follow path byte order, and page hashes must cover only
 * inline scripts with CRLF turned into LF.
 */
#include "pack.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "hash_sources.hpp"

namespace carried_gen {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string decompressed(const std::vector<std::uint8_t>& data, std::size_t size) {
  // Passing the buffer size as capacity makes the decoder fail on any output longer than size,
  // instead of truncating it.
  std::string out(size + 1, '\0');  // one spare byte: a longer result fails
  std::size_t out_size = out.size();
  if (BrotliDecoderDecompress(data.size(), data.data(), &out_size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS) {
    // A marker that no expected input equals, so the following EXPECT_EQ fails and prints it.
    return "<corrupt>";
  }
  // The decoder has overwritten out_size with the number of bytes it actually wrote, so a shorter
  // result is caught too.
  out.resize(out_size);
  return out;
}

/// RFC 7932 9.1: the first four bits 1, 101 declare WBITS = 17 + 5 = 22.
bool declares_22_bit_window(const std::vector<std::uint8_t>& data) {
  return !data.empty() && (data[0] & 0x0f) == 0x0b;
}

TEST(Compress, OneStreamWithA22BitWindowForEveryInput) {
  // A fixed seed keeps the incompressible 64-byte noise the same on every run.
  std::mt19937 random(7);
  std::string noise(64, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Covers the empty input, one byte, data that compression cannot shrink and a long repetitive
  // run followed by noise.
  const std::string inputs[] = {"", "x", noise, std::string(200000, 'a') + noise};
  for (const std::string& in : inputs) {
    auto data = compress(bytes_of(in));
    ASSERT_TRUE(data) << data.error();
    EXPECT_TRUE(declares_22_bit_window(data.value())) << in.size();
    EXPECT_EQ(decompressed(data.value(), in.size()), in) << in.size();
  }
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("pack-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& rel, std::string_view text) {
    fs::create_directories((dir_ / rel).parent_path());
    // Binary mode writes "\r\n" unchanged, which the CRLF hash expectations depend on.
    std::ofstream(dir_ / rel, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  fs::path dir_;
};

TEST_F(PackTest, MakesOneEntryPerFileWithHashListsInPathByteOrder) {
  const std::pair<std::string, std::string> files[] = {
      {"index.html", "<script src=\"/js/theme.js\"></script><script>\r\nboot()\r\n</script>"},
      {"admin.html", "<link rel=stylesheet href=/assets/a.css>"},
      {"assets/a.js", "export const a = 1;\n"},
      {"assets/B.js", "export const b = 2;\n"},
      {"assets-x/c.js", "c"},
      {"assets/a.css", "p{}"},
      {"js/theme.js", "(function () {\r\n})();\r\n"},
      {"empty.bin", ""},
  };
  for (const auto& [rel, text] : files) write(rel, text);

  auto table = pack(dir_);
  ASSERT_TRUE(table) << table.error();

  std::vector<std::string> keys;
  for (const PackedFile& f : table->files) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/admin.html", "/assets-x/c.js", "/assets/B.js", "/assets/a.css",
                                            "/assets/a.js", "/empty.bin", "/index.html", "/js/theme.js"}));
  for (const PackedFile& f : table->files) {
    const std::string rel = f.key.substr(1);
    const auto it =
        std::find_if(std::begin(files), std::end(files), [&](const auto& p) { return p.first == rel; });
    ASSERT_NE(it, std::end(files));
    EXPECT_EQ(f.original_size, it->second.size());
    EXPECT_TRUE(declares_22_bit_window(f.data)) << f.key;
    EXPECT_EQ(decompressed(f.data, f.original_size), it->second) << f.key;
  }

  // '-' (0x2d) sorts before '/' (0x2f) and 'B' before 'a', so c.js comes first and B.js precedes
  // a.js. theme.js is hashed with its CRLF turned into LF.
  EXPECT_EQ(table->script_hashes,
            (std::vector<std::string>{hash_source("c"), hash_source("export const b = 2;\n"),
                                      hash_source("export const a = 1;\n"),
                                      hash_source("(function () {\n})();\n")}));
  ASSERT_EQ(table->pages.size(), 2u);
  EXPECT_EQ(table->pages[0].key, "/admin.html");
  EXPECT_TRUE(table->pages[0].hashes.empty());
  EXPECT_EQ(table->pages[1].key, "/index.html");
  // Only the inline script is hashed, with "\r\n" turned into "\n". The src script adds nothing to
  // the page's hashes.
  EXPECT_EQ(table->pages[1].hashes, std::vector<std::string>{hash_source("\nboot()\n")});
}

TEST_F(PackTest, RefusesADirectoryWithoutIndexOrThatCannotBeRead) {
  write("admin.html", "<p>");
  EXPECT_FALSE(pack(dir_));
  // A path that does not exist stands for a directory that cannot be read.
  EXPECT_FALSE(pack(dir_ / "missing"));
}

}  // namespace
}  // namespace carried_gen
