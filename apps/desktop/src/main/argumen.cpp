#include "argumen.hpp"

namespace kasir {

namespace {

std::string refusal(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string missing(std::string_view key, std::string_view command) {
  return refusal(key, command,
                 "command " + std::string(command) + " missing required key " + std::string(key));
}

}  // namespace

shell::Result<std::string> baca_teks(const nlohmann::json& args, std::string_view key,
                                     std::string_view command) {
  auto it = args.find(key);
  if (it == args.end()) return shell::fail(missing(key, command));
  try {
    return it->get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    return shell::fail(refusal(key, command, e.what()));
  }
}

shell::Result<std::vector<std::uint8_t>> baca_bytes(const nlohmann::json& args, std::string_view key,
                                                    std::string_view command) {
  auto it = args.find(key);
  if (it == args.end()) return shell::fail(missing(key, command));
  if (!it->is_array()) {
    return shell::fail(
        refusal(key, command, std::string("type must be array of bytes, but is ") + it->type_name()));
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(it->size());
  for (std::size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& v = (*it)[i];
    const std::string where = " at index " + std::to_string(i);
    if (v.is_number_unsigned() || v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      if (v.is_number_unsigned() ? v.get<std::uint64_t>() > 255 : (n < 0 || n > 255)) {
        return shell::fail(
            refusal(key, command, "invalid value: integer `" + v.dump() + "`" + where + ", expected u8"));
      }
      bytes.push_back(static_cast<std::uint8_t>(n));
    } else if (v.is_number_float()) {
      return shell::fail(
          refusal(key, command, "invalid type: floating point `" + v.dump() + "`" + where + ", expected u8"));
    } else {
      return shell::fail(
          refusal(key, command, std::string("invalid type: ") + v.type_name() + where + ", expected u8"));
    }
  }
  return bytes;
}

}  // namespace kasir
