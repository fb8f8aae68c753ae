// The updater's HTTP client: one GET, the body read whole into memory.
#pragma once

#include <chrono>
#include <string>

#include "shell/result.hpp"

namespace pembaruan {

struct PermintaanHttp {
  std::string url;
  std::string accept;
  std::string user_agent;
  /// Covers the whole request; zero means none.
  std::chrono::milliseconds batas_waktu{0};
  /// The request fails once this long passes without a byte received
  /// (head or body), however long it has run; zero means no such limit.
  std::chrono::milliseconds batas_diam{0};
  /// Plain http allowed besides https (also for redirects).
  bool izinkan_http = false;
};

struct JawabanHttp {
  long status = 0;
  std::string body;
};

/// Redirects are followed; server certificates and host names are checked
/// against the system's store; the proxy environment variables apply. Any
/// status is a response; only a transport failure fails.
shell::Result<JawabanHttp> ambil(const PermintaanHttp& permintaan);

/// A status number followed by its standard reason phrase, when it has one.
std::string teks_status(long status);

/// The updater's User-Agent: its name and version.
std::string user_agent_pembaru();

}  // namespace pembaruan
