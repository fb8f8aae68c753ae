// carried_files_gen DIST OUTPUT: packs the front end's build output DIST into
// the C++ source OUTPUT that defines shell::carried_files().
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "emit.hpp"
#include "pack.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIST OUTPUT\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dist = argv[1];
  const std::filesystem::path output = argv[2];
  auto table = carried_gen::pack(dist);
  if (!table) {
    std::fprintf(stderr, "carried_files_gen: %s\n", table.error().c_str());
    return 1;
  }
  const std::string source = carried_gen::emit_source(table.value());

  // Written beside the target and renamed, so a failed run leaves no half file.
  std::filesystem::path partial = output;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "carried_files_gen: cannot write %s\n", partial.string().c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, output, ec);
  if (ec) {
    std::fprintf(stderr, "carried_files_gen: cannot write %s: %s\n", output.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  return 0;
}
