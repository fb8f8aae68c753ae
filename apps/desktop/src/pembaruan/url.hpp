// Absolute URLs read by the rules of the WHATWG URL Standard (what a
// browser's `new URL(text)` does), as far as the updater needs them: the
// scheme, user information, host and port, and the path where later
// resolution depends on it. Query and fragment are not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace pembaruan {

struct Url {
  std::string skema;                  // lowercase, without ":"
  std::string pengguna, sandi;        // percent-encoded
  std::optional<std::string> host;    // serialized; "" is an empty host
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  /// A path that is one opaque text ("mailto:x", "toko.example:8080"),
  /// percent-encoded: nothing resolves against such a URL.
  std::optional<std::string> jalur_buram;
  std::vector<std::string> jalur;  // the segments, percent-encoded, when not opaque
};

/// `teks` read as an absolute URL. The failure names the fault, with the
/// standard's name for it in parentheses.
shell::Result<Url> urai_url(std::string_view teks);

/// The URL of `jalur`, a path starting with a single "/" and holding no
/// query or fragment, resolved against `dasar`, as `new URL(jalur, dasar)`.
shell::Result<Url> selesaikan_jalur(const Url& dasar, std::string_view jalur);

/// The URL as text (without query or fragment, which it does not keep).
std::string tulis_url(const Url& url);

}  // namespace pembaruan
