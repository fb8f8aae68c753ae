/*
 * Tells an update package's installer kind from its leading bytes and, for a ZIP archive, takes
 * the installer out of it. kenali_paket first checks the whole package for an executable or
 * Windows Installer prefix. Only when neither matches does a ZIP signature send it to dari_zip.
 * dari_zip opens the bytes in memory through libzip, walks the entries in index order and returns
 * the first one whose own bytes carry either prefix. The libzip handles are held by unique_ptrs
 * with the deleters below, so every early return releases them.
 */
#include "paket.hpp"

#include <zip.h>

#include <memory>
#include <optional>
#include <string_view>

namespace pembaruan {

namespace {

constexpr std::string_view kMz = "MZ";
constexpr std::string_view kMsi = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kZip[] = {"PK\x03\x04", "PK\x05\x06", "PK\x07\x08"};
// The marker of a spanned archive that came in one piece, before its first entry.
constexpr std::string_view kZipSpanned = "PK00PK\x03\x04";

// This is a prefix test, so input shorter than the marker, such as the single byte "M", matches
// nothing.
std::optional<JenisPemasang> jenis_langsung(std::string_view b) {
  if (b.starts_with(kMz)) return JenisPemasang::Exe;
  if (b.starts_with(kMsi)) return JenisPemasang::Msi;
  return std::nullopt;
}

bool zip(std::string_view b) {
  for (auto m : kZip)
    if (b.starts_with(m)) return true;
  return b.starts_with(kZipSpanned);
}

struct ZipFree {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileFree {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct ZipSourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Used for errors owned by an archive or file, which libzip releases itself; local error structs
// go through galat_zip_lokal instead.
std::string galat_zip(zip_error_t* e) {
  return "the update archive cannot be read: " + std::string(zip_error_strerror(e));
}

/// The description of a local error, which is then released.
std::string galat_zip_lokal(zip_error_t* e) {
  std::string teks = galat_zip(e);
  zip_error_fini(e);
  return teks;
}

shell::Result<std::unique_ptr<zip_t, ZipFree>> buka(std::string_view b) {
  zip_error_t e;
  zip_error_init(&e);
  // The last argument 0 leaves the bytes owned by the caller, so b must outlive the archive. Here
  // the view points into kenali_paket's string, which lives past dari_zip's return.
  std::unique_ptr<zip_source_t, ZipSourceFree> sumber(zip_source_buffer_create(b.data(), b.size(), 0, &e));
  if (!sumber) return shell::fail(galat_zip_lokal(&e));
  std::unique_ptr<zip_t, ZipFree> arsip(zip_open_from_source(sumber.get(), ZIP_RDONLY, &e));
  if (!arsip) return shell::fail(galat_zip_lokal(&e));
  // The source is released only after a successful open. On failure it is still the caller's to
  // free, which the unique_ptr does.
  sumber.release();  // the archive owns its source now
  zip_error_fini(&e);
  return arsip;
}

shell::Result<std::string> baca_entri(zip_t* arsip, zip_uint64_t i) {
  std::unique_ptr<zip_file_t, ZipFileFree> f(zip_fopen_index(arsip, i, 0));
  if (!f) return shell::fail(galat_zip(zip_get_error(arsip)));
  std::string isi;
  char buf[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
    if (n < 0)
      return shell::fail("the update archive cannot be read: " + std::string(zip_file_strerror(f.get())));
    // A read of zero bytes marks the end of the entry.
    if (n == 0) return isi;
    isi.append(buf, static_cast<std::size_t>(n));
  }
}

shell::Result<Pemasang> dari_zip(std::string_view b) {
  auto arsip = buka(b);
  // A spanned archive's offsets count from behind its marker.
  if (!arsip && b.starts_with(kZipSpanned)) arsip = buka(b.substr(4));
  if (!arsip) return shell::fail(arsip.error());
  zip_t* z = arsip.value().get();
  const zip_int64_t jumlah = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < jumlah; ++i) {
    const char* nama = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    // Directory entries and unnamed entries are skipped. Every other entry is read in full, so a
    // failed read of a non-installer entry still fails the whole package.
    if (!nama || std::string_view(nama).ends_with('/')) continue;
    auto isi = baca_entri(z, static_cast<zip_uint64_t>(i));
    if (!isi) return shell::fail(isi.error());
    // The first match wins: an archive holding a.msi and then b.exe yields the Windows Installer
    // package.
    if (auto jenis = jenis_langsung(isi.value())) return Pemasang{*jenis, std::move(isi).value()};
  }
  return shell::fail(kFormatTidakDikenal);
}

}  // namespace

shell::Result<Pemasang> kenali_paket(std::string paket) {
  // The direct check comes first, so a package starting with "MZ" is taken as it is.
  if (auto jenis = jenis_langsung(paket)) return Pemasang{*jenis, std::move(paket)};
  if (zip(paket)) return dari_zip(paket);
  return shell::fail(kFormatTidakDikenal);
}

// Any kind other than Exe maps to ".msi".
const char* ekstensi(JenisPemasang jenis) { return jenis == JenisPemasang::Exe ? ".exe" : ".msi"; }

}  // namespace pembaruan
