// Semantic versions as the update check reads, orders and writes them.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace pembaruan {

/// Reads major.minor.patch with an optional pre-release after "-" and
/// optional build metadata after "+"; leading "v" characters are ignored.
shell::Result<shell::SemVer> urai_versi(std::string_view teks);

/// Orders major, minor and patch numerically, then the pre-release part (a
/// version with one orders before the same version without), then build
/// metadata as the last tie-break (none orders before any).
std::strong_ordering banding_versi(const shell::SemVer& a, const shell::SemVer& b);

/// The version as text, without a leading "v".
std::string tulis_versi(const shell::SemVer& v);

}  // namespace pembaruan
