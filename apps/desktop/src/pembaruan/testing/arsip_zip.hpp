// ZIP archives for tests, made with libzip through a temporary file.
#pragma once

#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pembaruan_uji {

/// An archive of (name, bytes) entries, a name ending in "/" a directory;
/// `simpan` stores the entries instead of deflating them.
inline std::string buat_zip(const std::vector<std::pair<std::string, std::string>>& entri,
                            bool simpan = false) {
  char jalur[] = "/tmp/pembaruan-uji-XXXXXX.zip";
  const int fd = mkstemps(jalur, 4);
  if (fd < 0) throw std::runtime_error("mkstemps");
  ::close(fd);
  int galat = 0;
  zip_t* z = zip_open(jalur, ZIP_TRUNCATE, &galat);
  if (!z) throw std::runtime_error("zip_open");
  for (const auto& [nama, isi] : entri) {
    if (nama.ends_with('/')) {
      zip_dir_add(z, nama.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    zip_source_t* s = zip_source_buffer(z, isi.data(), isi.size(), 0);
    const zip_int64_t i = zip_file_add(z, nama.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), simpan ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
  std::ifstream in(jalur, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(jalur);
  return out;
}

}  // namespace pembaruan_uji
