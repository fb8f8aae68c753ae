// The front-end files carried inside the program, stored Brotli-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct CarriedEntry {
  std::string_view key;  // "/index.html"
  const std::uint8_t* data;
  std::size_t size;
};

struct PageHashes {
  std::string_view key;
  std::vector<std::string_view> hashes;
};

/// A read-only table generated at build time.
struct CarriedFiles {
  std::vector<CarriedEntry> entries;            // sorted by key
  std::vector<std::string_view> script_hashes;  // "'sha256-...'"
  std::vector<PageHashes> page_hashes;

  const CarriedEntry* find(std::string_view key) const;
  /// The file decompressed whole, or nothing when the key is absent or its
  /// data is not one complete Brotli stream.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  /// Script hashes plus the page's own list.
  std::vector<std::string_view> csp_hashes(std::string_view key) const;
};

/// What the scheme handler sends for one request.
struct ServedFile {
  std::string key;  // the matched key
  std::string content_type;
  std::vector<std::uint8_t> body;
  std::optional<std::string> csp;  // Content-Security-Policy, pages only
};

/// Looks the request path up (path, path + ".html", path + "/index.html",
/// then "/index.html"; the query plays no part) and completes the policy.
/// The path is percent-decoded first. Nothing when the matched file does not
/// decompress (or the table lacks "/index.html"): the request then fails
/// instead of being answered with a wrong body.
std::optional<ServedFile> serve(const CarriedFiles& files, std::string_view path_and_query,
                                std::string_view csp);

/// The table compiled into the program.
const CarriedFiles& carried_files();

}  // namespace shell
