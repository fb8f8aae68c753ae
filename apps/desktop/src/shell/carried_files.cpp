/*
 * Serves files that the program carries as Brotli-compressed entries. A request's path and query
 * is cut to a percent-decoded path and tried against a fixed list of candidate keys. The first
 * entry found is decompressed and given a content type from its ending. HTML pages also get the
 * given policy, with the shared hashes and that page's own hashes appended to its script-src
 * directive. find binary-searches entries, so entries must be sorted by key under
 * std::string_view's ordering.
 */
#include "carried_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "ascii.hpp"

namespace shell {

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// The buffer starts at four times the input, or 4096 if larger, and doubles whenever the decoder
// needs more room. written is taken from next_out each round, so the bytes already decoded stay in
// place across each resize.
std::optional<std::vector<std::uint8_t>> decompress(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out(std::max<std::size_t>(4096, size * 4));
  std::size_t avail_in = size;
  const std::uint8_t* next_in = data;
  std::size_t written = 0;
  for (;;) {
    std::size_t avail_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    written = static_cast<std::size_t>(next_out - out.data());
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    // Anything but one complete stream that uses all the data is refused:
    // an error, a truncated stream, or bytes after its end.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    out.resize(written);
    return out;
  }
}

// Decoding comes after the cut, so "%3F" becomes a '?' inside the path. The result always starts
// with '/': "index.html?x=1" gives "/index.html", and "" gives "/".
std::string request_path(std::string_view path_and_query) {
  const std::size_t end = path_and_query.find_first_of("?#");
  std::string path = percent_decode(path_and_query.substr(0, end));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

// The first ending that matches in table order wins, compared with case; anything else is
// application/octet-stream.
std::string content_type(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  };
  for (const auto& [ext, type] : kTypes) {
    if (ends_with(key, ext)) return std::string(type);
  }
  return "application/octet-stream";
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// The policy with the hash sources appended to its first script-src
/// directive, after the sources it already has. A policy without script-src
/// stays as it is: adding the directive would only narrow what default-src
/// admits.
std::string complete_policy(std::string_view csp, const std::vector<std::string_view>& hashes) {
  std::string policy(csp);
  if (hashes.empty()) return policy;
  // Walks the ';'-separated directives. start <= size also visits an empty last directive, and
  // start passing the end stops the loop.
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string::npos) end = policy.size();
    std::size_t name = start;
    while (name < end && is_space(policy[name])) ++name;
    std::size_t name_end = name;
    while (name_end < end && !is_space(policy[name_end])) ++name_end;
    // The directive name compares without case, so "Script-Src" matches too.
    if (ascii_iequals(std::string_view(policy).substr(name, name_end - name), "script-src")) {
      // Inserting before the directive's trailing white space keeps the hashes in its source list:
      // with the hash 'h1', "script-src 'self' ;img-src *" becomes "script-src 'self' 'h1'
      // ;img-src *".
      std::size_t last = end;
      while (last > name_end && is_space(policy[last - 1])) --last;
      std::string added;
      for (const std::string_view h : hashes) {
        added += ' ';
        added += h;
      }
      policy.insert(last, added);
      return policy;
    }
    start = end + 1;
  }
  return policy;
}

}  // namespace

// lower_bound gives the first key not below key, so an equal check is needed; nullptr when absent.
const CarriedEntry* CarriedFiles::find(std::string_view key) const {
  const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const CarriedEntry& e, std::string_view k) { return e.key < k; });
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

// Nothing both for a missing key and for data that does not decompress to exactly one complete
// stream.
std::optional<std::vector<std::uint8_t>> CarriedFiles::get(std::string_view key) const {
  const CarriedEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return decompress(entry->data, entry->size);
}

// The shared hashes come first, then those of every page record whose key matches, duplicates
// included.
std::vector<std::string_view> CarriedFiles::csp_hashes(std::string_view key) const {
  std::vector<std::string_view> hashes = script_hashes;
  for (const PageHashes& page : page_hashes) {
    if (page.key == key) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

std::optional<ServedFile> serve(const CarriedFiles& files, std::string_view path_and_query,
                                std::string_view csp) {
  const std::string path = request_path(path_and_query);
  // "/about" tries "/about", "/about.html", "/about/index.html" and then "/index.html", so any
  // unknown path falls back to the index page. path.back() is safe because request_path never
  // returns empty.
  const std::string candidates[] = {
      path,
      path + ".html",
      path + (path.back() == '/' ? "index.html" : "/index.html"),
      "/index.html",
  };
  const CarriedEntry* entry = nullptr;
  for (const std::string& key : candidates) {
    if ((entry = files.find(key))) break;
  }
  if (!entry) return std::nullopt;
  auto body = decompress(entry->data, entry->size);
  if (!body) return std::nullopt;
  // The key and type are those of the matched entry, not of the requested path.
  ServedFile served{std::string(entry->key), content_type(entry->key), std::move(*body), std::nullopt};
  // Only HTML entries get a policy; every other entry keeps csp empty.
  if (ends_with(entry->key, ".html")) served.csp = complete_policy(csp, files.csp_hashes(entry->key));
  return served;
}

}  // namespace shell
