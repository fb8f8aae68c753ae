// The updater's HTTP client: one GET on the runtime's network loop, the
// body read whole into memory.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace pembaruan {

struct PermintaanHttp {
  std::string url;
  std::string accept;
  std::string user_agent;
  /// Covers the whole request, waiting for a connection included; zero
  /// means none.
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

using SelesaiAmbil = std::function<void(shell::Result<JawabanHttp>)>;

/// Redirects are followed (at most ten) as soon as their head is in, their
/// bodies never read, each hop through the proxy that the proxy
/// environment variables give its own address (none for a loopback host;
/// see shell/http/proxy_env.hpp); server certificates and
/// host names are checked against the system's store. Any status is a
/// response; only a transport failure fails. Returns at once; `selesai` is
/// called once, from a task on a worker of `runtime`.
void ambil(shell::Runtime& runtime, PermintaanHttp permintaan, SelesaiAmbil selesai);

/// A status number followed by its standard reason phrase, when it has one.
std::string teks_status(long status);

/// The updater's User-Agent: its name and version.
std::string user_agent_pembaru();

}  // namespace pembaruan
