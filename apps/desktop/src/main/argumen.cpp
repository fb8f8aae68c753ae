/*
 * Reads typed arguments out of a command's JSON object by key. Each failure becomes a Result error
 * of the form "invalid args `key` for command `cmd`: reason", built by refusal, or by missing when
 * the key is absent. baca_teks relies on nlohmann's own conversion, while baca_bytes checks every
 * element itself.
 */
#include "argumen.hpp"

namespace kasir {

namespace {

std::string refusal(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// For key data and command cetak_raw, the reason reads "command cetak_raw missing required key
// data".
std::string missing(std::string_view key, std::string_view command) {
  return refusal(key, command,
                 "command " + std::string(command) + " missing required key " + std::string(key));
}

}  // namespace

shell::Result<std::string> baca_teks(const nlohmann::json& args, std::string_view key,
                                     std::string_view command) {
  auto it = args.find(key);
  if (it == args.end()) return shell::fail(missing(key, command));
  // get<std::string> throws for any non-string value, null included, and nlohmann's message
  // becomes the reason.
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
  // A null or object value is refused here by its type name. An empty array passes and yields an
  // empty vector.
  if (!it->is_array()) {
    return shell::fail(
        refusal(key, command, std::string("type must be array of bytes, but is ") + it->type_name()));
  }
  // The error texts are made only on the failing element: a print of 1 MiB
  // reads a million elements.
  const auto& values = it->get_ref<const nlohmann::json::array_t&>();
  std::vector<std::uint8_t> bytes(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const nlohmann::json& v = values[i];
    const auto where = [i] { return " at index " + std::to_string(i); };
    const auto out_of_range = [&] {
      return shell::fail(
          refusal(key, command, "invalid value: integer `" + v.dump() + "`" + where() + ", expected u8"));
    };
    switch (v.type()) {
      // nlohmann parses non-negative integers as number_unsigned and negative ones as
      // number_integer, so both cases need a range check. For example, [10, 256] fails at index 1,
      // and -1 fails as integer `-1`.
      case nlohmann::json::value_t::number_unsigned: {
        const auto n = v.get_ref<const nlohmann::json::number_unsigned_t&>();
        if (n > 255) return out_of_range();
        bytes[i] = static_cast<std::uint8_t>(n);
        break;
      }
      case nlohmann::json::value_t::number_integer: {
        const auto n = v.get_ref<const nlohmann::json::number_integer_t&>();
        if (n < 0 || n > 255) return out_of_range();
        bytes[i] = static_cast<std::uint8_t>(n);
        break;
      }
      // A float is refused even when it is whole, so 2.0 fails although 2 passes.
      case nlohmann::json::value_t::number_float:
        return shell::fail(refusal(
            key, command, "invalid type: floating point `" + v.dump() + "`" + where() + ", expected u8"));
      default:
        return shell::fail(
            refusal(key, command, std::string("invalid type: ") + v.type_name() + where() + ", expected u8"));
    }
  }
  return bytes;
}

}  // namespace kasir
