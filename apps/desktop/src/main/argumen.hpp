// Reading a shell command's arguments by key with their declared types.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace kasir {

/// A text argument.
shell::Result<std::string> baca_teks(const nlohmann::json& args, std::string_view key,
                                     std::string_view command);

/// An array of whole numbers from 0 to 255.
shell::Result<std::vector<std::uint8_t>> baca_bytes(const nlohmann::json& args, std::string_view key,
                                                    std::string_view command);

}  // namespace kasir
