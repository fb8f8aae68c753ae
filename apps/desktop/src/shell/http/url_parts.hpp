// Reading an address the way libcurl reads it: the parsed address, one of
// its parts, its origin (scheme, host and port), and where a redirect from
// it leads.
#pragma once

#include <optional>
#include <string>

#include "curl_handles.hpp"

namespace shell {

/// The address as libcurl reads it with `flags` (CURLU_*), or null.
CurlUrl parse_url(const std::string& url, unsigned flags = 0);

/// One part of a parsed address, or nothing when it has none.
std::optional<std::string> url_part(const CurlUrl& u, CURLUPart part, unsigned flags = 0);

/// The scheme, host and port (the scheme's default when none is written),
/// in lower case: what tells one server from another. Nothing when a part
/// cannot be read.
std::optional<std::string> origin_of(const CurlUrl& u);
std::optional<std::string> origin_of(const std::string& url);

/// The address that a redirect answer to a request for `from` leads to,
/// its `location` (the Location header's value) resolved as libcurl
/// resolves it for CURLINFO_REDIRECT_URL; a location that libcurl cannot
/// read so stands as it is written.
std::string redirect_target(const std::string& from, const std::string& location);

}  // namespace shell
