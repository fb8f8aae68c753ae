#include "http.hpp"

#include <memory>

#include "shell/http/curl_handles.hpp"
#include "shell/http/curl_loop.hpp"
#include "shell/http/transfer.hpp"

#ifndef PEMBARUAN_VERSI
#error "PEMBARUAN_VERSI must name the updater's version"
#endif

namespace pembaruan {

namespace {

using Clock = shell::CurlLoop::Clock;

std::string teks_durasi(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

/// One request on the loop, from its start until it has answered.
class Ambilan : public std::enable_shared_from_this<Ambilan> {
 public:
  Ambilan(shell::Runtime& runtime, PermintaanHttp p, SelesaiAmbil selesai)
      : runtime_(runtime), loop_(runtime.network()), p_(std::move(p)), selesai_(std::move(selesai)) {}

  /// On the loop's thread.
  void mulai() {
    shell::curl_init_once();
    easy_.reset(curl_easy_init());
    if (!easy_) return akhiri(shell::fail("the HTTP client cannot be set up"));
    if (!headers_.append("Accept: " + p_.accept)) return akhiri(shell::fail("out of memory"));
    CURL* h = easy_.get();
    const char* protokol = p_.izinkan_http ? "http,https" : "https";
    curl_easy_setopt(h, CURLOPT_URL, p_.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, p_.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protokol);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protokol);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Ambilan::tulis);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Ambilan::kepala);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, galat_);
    // Both limits are the loop's timers: libcurl's own time-out does not
    // count the wait for a free connection.
    const auto awal = Clock::now();
    if (p_.batas_waktu.count() > 0) {
      loop_.at(awal + p_.batas_waktu, [w = weak_from_this()] {
        if (auto self = w.lock())
          self->akhiri(shell::fail("no complete answer within " + teks_durasi(self->p_.batas_waktu)));
      });
    }
    terakhir_ = awal;
    if (p_.batas_diam.count() > 0) awasi_diam();
    berjalan_ = true;
    loop_.add(h, p_.url, [self = shared_from_this()](CURLcode rc) {
      self->berjalan_ = false;
      if (rc != CURLE_OK)
        return self->akhiri(shell::fail(self->galat_[0] ? self->galat_ : curl_easy_strerror(rc)));
      curl_easy_getinfo(self->easy_.get(), CURLINFO_RESPONSE_CODE, &self->jawaban_.status);
      self->akhiri(std::move(self->jawaban_));
    });
  }

 private:
  static std::size_t tulis(char* data, std::size_t size, std::size_t count, void* user) {
    auto& a = *static_cast<Ambilan*>(user);
    a.terakhir_ = Clock::now();
    a.jawaban_.body.append(data, size * count);
    return size * count;
  }

  static std::size_t kepala(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Ambilan*>(user)->terakhir_ = Clock::now();
    return size * count;
  }

  /// Ends the request once nothing has arrived for `batas_diam`.
  void awasi_diam() {
    loop_.at(terakhir_ + p_.batas_diam, [w = weak_from_this()] {
      auto self = w.lock();
      if (!self || self->berakhir_) return;
      if (Clock::now() - self->terakhir_ >= self->p_.batas_diam) {
        self->akhiri(shell::fail("no data received for " + teks_durasi(self->p_.batas_diam)));
      } else {
        self->awasi_diam();
      }
    });
  }

  /// Answers once; the answer is given from a worker, off the loop.
  void akhiri(shell::Result<JawabanHttp> hasil) {
    if (berakhir_) return;
    berakhir_ = true;
    if (berjalan_) {
      berjalan_ = false;
      loop_.remove(easy_.get());
    }
    runtime_.spawn(
        [selesai = std::move(selesai_), hasil = std::move(hasil)]() mutable { selesai(std::move(hasil)); });
  }

  shell::Runtime& runtime_;
  shell::CurlLoop& loop_;
  const PermintaanHttp p_;
  SelesaiAmbil selesai_;
  shell::CurlEasy easy_;
  shell::CurlSlist headers_;
  JawabanHttp jawaban_;
  char galat_[CURL_ERROR_SIZE] = {};
  Clock::time_point terakhir_;
  bool berjalan_ = false;
  bool berakhir_ = false;
};

}  // namespace

std::string teks_status(long status) {
  std::string teks = std::to_string(status);
  if (auto alasan = shell::standard_reason(status); !alasan.empty()) teks += " " + std::string(alasan);
  return teks;
}

std::string user_agent_pembaru() { return std::string("lintara-pembaruan/") + PEMBARUAN_VERSI; }

void ambil(shell::Runtime& runtime, PermintaanHttp permintaan, SelesaiAmbil selesai) {
  auto ambilan = std::make_shared<Ambilan>(runtime, std::move(permintaan), std::move(selesai));
  runtime.network().post([ambilan] { ambilan->mulai(); });
}

}  // namespace pembaruan
