// Reads the front end's build output into the carried-file table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "result.hpp"

namespace carried_gen {

struct PackedFile {
  std::string key;                 // "/" + path relative to the build output
  std::size_t original_size = 0;   // bytes before compression
  std::vector<std::uint8_t> data;  // one Brotli stream
};

struct PackedPage {
  std::string key;
  std::vector<std::string> hashes;
};

struct PackedTable {
  std::vector<PackedFile> files;           // sorted by key
  std::vector<std::string> script_hashes;  // one per ".js" file, in path byte order
  std::vector<PackedPage> pages;           // one per ".html" file, sorted by key
};

/// One complete Brotli stream of the bytes: quality 11, 22-bit window (also
/// for an empty input, and where compression gains nothing).
shell::Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes);

/// Walks the directory: every regular file becomes one entry. Fails when the
/// directory cannot be read or holds no index.html.
shell::Result<PackedTable> pack(const std::filesystem::path& dist);

}  // namespace carried_gen
