// Serves the carried files under the program's own scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "carried_files.hpp"

namespace shell {

void answer_scheme_request(WebKitURISchemeRequest* request, const CarriedFiles& files, std::string_view csp);

}  // namespace shell
