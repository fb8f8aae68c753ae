// Test key pairs and minisign signatures made with libsodium; no private
// key is stored anywhere.
#pragma once

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/base64.hpp"

namespace pembaruan_uji {

/// An Ed25519 key pair with a minisign key id.
class Penanda {
 public:
  Penanda() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(pk_.data(), sk_.data());
    randombytes_buf(id_.data(), id_.size());
  }

  /// The same key pair under another key id.
  Penanda dengan_id(std::string_view id) const {
    Penanda p = *this;
    for (std::size_t i = 0; i < p.id_.size(); ++i) p.id_[i] = static_cast<unsigned char>(id.at(i));
    return p;
  }

  std::string id() const { return teks(id_.data(), id_.size()); }

  /// The Base64 text of the minisign public-key file.
  std::string kunci_publik() const {
    const std::string isi = "Ed" + id() + teks(pk_.data(), pk_.size());
    return shell::base64_encode("untrusted comment: minisign public key " + id_hex() + "\n" +
                                shell::base64_encode(isi) + "\n");
  }

  /// The Base64 text of a minisign signature file over `data`, prehashed
  /// ("ED") or legacy ("Ed").
  std::string tanda_tangani(std::string_view data, bool prahash = true,
                            std::string komentar = "timestamp:1700000000\tfile:paket") const {
    std::string pesan(data);
    if (prahash) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> h{};
      crypto_generichash(h.data(), h.size(), u8(data), data.size(), nullptr, 0);
      pesan = teks(h.data(), h.size());
    }
    const std::string tanda = tanda_atas(pesan);
    const std::string isi = std::string(prahash ? "ED" : "Ed") + id() + tanda;
    const std::string global = tanda_atas(tanda + komentar);
    return shell::base64_encode("untrusted comment: signature from minisign secret key\n" +
                                shell::base64_encode(isi) + "\ntrusted comment: " + komentar + "\n" +
                                shell::base64_encode(global) + "\n");
  }

 private:
  static const unsigned char* u8(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  }
  static std::string teks(const unsigned char* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
  }

  std::string tanda_atas(std::string_view pesan) const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, u8(pesan), pesan.size(), sk_.data());
    return teks(sig.data(), sig.size());
  }

  std::string id_hex() const {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (auto it = id_.rbegin(); it != id_.rend(); ++it) {
      out += kHex[*it >> 4];
      out += kHex[*it & 15];
    }
    return out;
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk_{};
  std::array<unsigned char, 8> id_{};
};

}  // namespace pembaruan_uji
