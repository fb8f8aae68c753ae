#include "url_parts.hpp"

#include <gtest/gtest.h>

#include "testing/wire_http.hpp"

namespace shell {
namespace {

std::string hex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string unhex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

std::size_t ignore_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Where a redirect leads, read from its head, is where libcurl says it
// leads once its answer has ended (CURLINFO_REDIRECT_URL), which is where
// its own following goes.
TEST(RedirectTarget, IsWhereLibcurlSaysTheRedirectLeads) {
  // Each answer redirects to the location named, in hex, at the end of its address.
  testing_http::WireHttp server([](const testing_http::WireRequest& r) {
    return testing_http::at_once(
        "HTTP/1.1 302 Found\r\nLocation: " + unhex(r.target.substr(r.target.rfind('=') + 1)) +
        "\r\nContent-Length: 0\r\n\r\n");
  });
  const std::string froms[] = {
      server.url("/a/b/c?lokasi="),
      "http://kasir:pin@127.0.0.1:" + std::to_string(server.port()) + "/x?q=1&lokasi=",
  };
  const std::string locations[] = {
      "/akhir",
      "akhir",
      "../naik",
      "?q=2",
      "#bagian",
      "/akhir#bagian",
      "/tujuan akhir",
      "//lain.example/x",
      "http://lain.example/a b",
      "ftp://127.0.0.1/berkas",
      "http://[rusak",
      "/harga/\xC3\xBC",
      "http://lain.example/\xC3\xBC",
      "/a/./b/../c",
      "mailto:kasir@toko.example",
      "\\miring",
      "/tab\there",
      "http://u:p@lain.example/",
  };
  curl_init_once();
  for (const auto& from : froms) {
    for (const auto& location : locations) {
      SCOPED_TRACE(from + " to " + location);
      const std::string url = from + hex(location);
      CurlEasy easy(curl_easy_init());
      curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &ignore_body);
      ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
      char* libcurls = nullptr;
      curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &libcurls);
      ASSERT_NE(libcurls, nullptr);
      EXPECT_EQ(redirect_target(url, location), libcurls);
    }
  }
}

}  // namespace
}  // namespace shell
