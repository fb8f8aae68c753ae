// The host of a URL read by the rules of the WHATWG URL Standard: a domain,
// an IPv4 address in any of its number forms, an IPv6 address in brackets,
// or the opaque host of a scheme that is not special.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace pembaruan {

/// The host's serialization: a lowercase domain, an IPv4 address in dotted
/// decimal, "[" an IPv6 address in its shortest form "]", or an opaque host
/// percent-encoded. `spesial` is whether the URL's scheme is a special one.
/// A domain that is not ASCII after percent-decoding is refused: names are
/// not mapped to their ASCII form here.
shell::Result<std::string> urai_host(std::string_view masukan, bool spesial);

}  // namespace pembaruan
