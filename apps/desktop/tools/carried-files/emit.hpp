// Writes the carried-file table as C++ source defining shell::carried_files().
#pragma once

#include <string>
#include <string_view>

#include "pack.hpp"

namespace carried_gen {

/// A C++ narrow string literal of the bytes: printable ASCII as is, quote
/// and backslash escaped, every other byte as a three-digit octal escape.
std::string cpp_literal(std::string_view bytes);

/// The whole source file; its entries stay in the table's order.
std::string emit_source(const PackedTable& table);

}  // namespace carried_gen
