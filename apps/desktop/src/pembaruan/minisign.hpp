// Verification of minisign signatures (Ed25519) on update packages.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace pembaruan {

inline constexpr const char* kTandaTanganGagal = "The signature verification failed";
inline constexpr const char* kKunciBerbeda =
    "The signature was created with a different key than the one provided";
inline constexpr const char* kSandiTidakValid = "Invalid encoding in minisign data";
inline constexpr const char* kAlgoritmaTakTerduga = "Unexpected signature algorithm";

/// Verifies `data` against a public key and a signature, each the Base64
/// text of a minisign file: the signature over the data (plain "Ed", or
/// "ED" over the data's BLAKE2b-512 hash) and the global signature over
/// that signature and the trusted comment.
shell::Status verifikasi_minisign(std::string_view data, std::string_view kunci_publik_base64,
                                  std::string_view tanda_tangan_base64);

}  // namespace pembaruan
