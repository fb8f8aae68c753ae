/*
 * Turns a build-output directory into a PackedTable. Each regular file under it, in byte order of
 * its relative path, is read and Brotli-compressed at fixed settings. It is stored under a key of
 * '/' plus that path, with its original size. Scripts also add a hash source of their text, and
 * HTML pages a list of their inline hash sources. Any read, compression or directory error aborts
 * the whole pack with a message.
 */
#include "pack.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "hash_sources.hpp"

namespace carried_gen {

namespace {

constexpr int kQuality = 11;
// LGWIN is the base-2 log of the window size, so 22 lets back-references reach across 4 MiB.
constexpr int kWindowBits = 22;

// Lets unique_ptr destroy the encoder on every return path, including the failures below.
struct EncoderDeleter {
  void operator()(BrotliEncoderState* s) const { BrotliEncoderDestroyInstance(s); }
};

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

shell::Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return shell::fail("cannot open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return shell::fail("cannot read " + path.string());
  return bytes;
}

}  // namespace

shell::Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes) {
  // The stream encoder rather than BrotliEncoderCompress(): for an empty
  // input the one-shot call writes a fixed byte that declares a 16-bit window.
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder || !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, kQuality) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kWindowBits) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC)) {
    return shell::fail("Brotli encoder could not be set up");
  }
  // The size hint takes a 32-bit value, so it is set only up to 1 GiB and otherwise left at the
  // encoder's default.
  if (bytes.size() <= (1u << 30)) {
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                              static_cast<std::uint32_t>(bytes.size()));
  }
  std::vector<std::uint8_t> out;
  std::size_t avail_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  // With FINISH and all input offered, each call consumes input and fills at most one 64 KiB
  // chunk. The loop keeps draining chunks until the stream is finished, and it does so for empty
  // input as well.
  while (!BrotliEncoderIsFinished(encoder.get())) {
    std::uint8_t chunk[1 << 16];
    std::size_t avail_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out,
                                     &next_out, nullptr)) {
      return shell::fail("Brotli compression failed");
    }
    out.insert(out.end(), chunk, next_out);
  }
  return out;
}

shell::Result<PackedTable> pack(const std::filesystem::path& dist) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> relative;
  for (fs::recursive_directory_iterator it(dist, ec), end; !ec && it != end; it.increment(ec)) {
    // The loop checks the same error code, so a failed file-type check also ends the iteration and
    // is reported below.
    if (it->is_regular_file(ec)) relative.push_back(it->path().lexically_relative(dist).generic_string());
  }
  if (ec) return shell::fail("cannot read " + dist.string() + ": " + ec.message());
  // Byte order of the relative paths (char_traits<char> compares as unsigned).
  std::sort(relative.begin(), relative.end());
  // binary_search depends on the sort above; only an index.html at the top level counts.
  if (!std::binary_search(relative.begin(), relative.end(), "index.html")) {
    return shell::fail(dist.string() + " holds no index.html");
  }

  PackedTable table;
  for (const std::string& rel : relative) {
    auto bytes = read_file(dist / rel);
    if (!bytes) return shell::fail(bytes.error());
    const std::string& text = bytes.value();
    auto data = compress({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!data) return shell::fail(rel + ": " + data.error());
    const std::string key = "/" + rel;
    // Scripts are hashed from their uncompressed bytes; the suffix test keeps names such as x.json
    // out.
    if (ends_with(rel, ".js")) table.script_hashes.push_back(hash_source(text));
    if (ends_with(rel, ".html")) table.pages.push_back({key, inline_hash_sources(text)});
    table.files.push_back({key, text.size(), std::move(data).value()});
  }
  return table;
}

}  // namespace carried_gen
