#include "http.hpp"

#include <memory>
#include <string_view>

#include "shell/ascii.hpp"
#include "shell/http/curl_handles.hpp"
#include "shell/http/curl_loop.hpp"
#include "shell/http/proxy_env.hpp"
#include "shell/http/response_head.hpp"
#include "shell/http/transfer.hpp"
#include "shell/http/url_parts.hpp"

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

constexpr int kPengalihanMaks = 10;

/// One part of an address read by libcurl, or "" when it has none.
std::string bagian(const shell::CurlUrl& u, CURLUPart part, unsigned flags = 0) {
  return shell::url_part(u, part, flags).value_or("");
}

/// The address of a redirect hop to `tujuan` (the location resolved as
/// libcurl resolves it), made as libcurl's own following made it: unsafe
/// bytes encoded, and the user and password of the request's first
/// address `awal` only on the first address's scheme, host and port. Empty
/// when it cannot be read.
std::string alamat_hop(const std::string& awal, const std::string& tujuan) {
  const shell::CurlUrl u =
      shell::parse_url(tujuan, CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME);
  const shell::CurlUrl pertama = shell::parse_url(awal, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
  if (!u || !pertama) return "";
  bool sama = true;
  for (auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT})
    sama = sama && shell::ascii_iequals(bagian(u, part, CURLU_DEFAULT_PORT),
                                        bagian(pertama, part, CURLU_DEFAULT_PORT));
  const bool punya_sendiri = !bagian(u, CURLUPART_USER).empty() || !bagian(u, CURLUPART_PASSWORD).empty();
  if (!sama) {
    curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
  } else if (!punya_sendiri) {
    for (auto part : {CURLUPART_USER, CURLUPART_PASSWORD})
      if (auto teks = bagian(pertama, part); !teks.empty()) curl_url_set(u.get(), part, teks.c_str(), 0);
  }
  return bagian(u, CURLUPART_URL);
}

/// One request on the loop, from its start until it has answered. It
/// follows redirects itself, so that each hop goes through the proxy of
/// its own address.
class Ambilan : public std::enable_shared_from_this<Ambilan> {
 public:
  Ambilan(shell::Runtime& runtime, PermintaanHttp p, SelesaiAmbil selesai)
      : runtime_(runtime),
        loop_(runtime.network()),
        p_(std::move(p)),
        selesai_(std::move(selesai)),
        url_(p_.url) {}

  /// On the loop's thread.
  void mulai() {
    shell::curl_init_once();
    easy_.reset(curl_easy_init());
    if (!easy_) return akhiri(shell::fail("the HTTP client cannot be set up"));
    if (!headers_.append("Accept: " + p_.accept)) return akhiri(shell::fail("out of memory"));
    CURL* h = easy_.get();
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, p_.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, p_.izinkan_http ? "http,https" : "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Ambilan::tulis);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Ambilan::kepala);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    // A proxy's answer to a tunnel is no head of the request's.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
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
    kirim();
  }

 private:
  /// Sends the hop to `url_`.
  void kirim() {
    CURL* h = easy_.get();
    galat_[0] = '\0';
    kepala_ = shell::HeadReader();
    tolakan_.clear();
    jawaban_.body.clear();
    curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
    if (shell::set_proxy(h, url_) != CURLE_OK) return akhiri(shell::fail("out of memory"));
    berjalan_ = true;
    loop_.add(h, url_, [self = shared_from_this()](CURLcode rc) { self->hop_selesai(rc); });
  }

  void hop_selesai(CURLcode rc) {
    berjalan_ = false;
    if (!tolakan_.empty()) return akhiri(shell::fail(tolakan_));
    if (rc != CURLE_OK) return akhiri(shell::fail(galat_[0] ? galat_ : curl_easy_strerror(rc)));
    if (mengalihkan()) {
      if (pengalihan_ == kPengalihanMaks)
        return akhiri(shell::fail("Maximum (" + std::to_string(kPengalihanMaks) + ") redirects followed"));
      // Read from the head: libcurl gives no CURLINFO_REDIRECT_URL for a
      // hop that ended before its body did.
      const std::string tujuan = shell::redirect_target(url_, *kepala_.head().location());
      url_ = alamat_hop(p_.url, tujuan);
      if (url_.empty()) return akhiri(shell::fail("invalid redirect location: " + tujuan));
      ++pengalihan_;
      return kirim();
    }
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &jawaban_.status);
    akhiri(std::move(jawaban_));
  }

  /// Whether the hop's answer redirects: any 3xx whose head gives a
  /// location, which libcurl's own following went to.
  bool mengalihkan() const {
    const shell::ResponseHead& k = kepala_.head();
    return kepala_.complete() && k.status >= 300 && k.status < 400 && k.location();
  }

  static std::size_t tulis(char* data, std::size_t size, std::size_t count, void* user) {
    auto& a = *static_cast<Ambilan*>(user);
    a.terakhir_ = Clock::now();
    if (!a.mengalihkan()) a.jawaban_.body.append(data, size * count);  // a redirect's body is dropped
    return size * count;
  }

  static std::size_t kepala(char* data, std::size_t size, std::size_t count, void* user) {
    auto& a = *static_cast<Ambilan*>(user);
    a.terakhir_ = Clock::now();
    const std::size_t n = size * count;
    if (!a.kepala_.line(std::string_view(data, n))) return n;
    // The hop's head is in; what follows it (a trailer too) tells nothing.
    if (shell::Status panjang = shell::check_content_length(a.kepala_.head().headers); !panjang) {
      a.tolakan_ = panjang.error();
      return 0;  // libcurl ends the hop, and closes its connection
    }
    // A redirect: the next hop needs nothing of the body, which is never read.
    if (a.mengalihkan()) a.loop_.end_after_head(a.easy_.get());
    return n;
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
  std::string url_;  // of the hop under way
  int pengalihan_ = 0;
  shell::HeadReader kepala_;  // of the hop under way
  std::string tolakan_;       // why the hop's head fails it, or empty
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
