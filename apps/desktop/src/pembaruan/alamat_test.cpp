#include "alamat.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "url.hpp"

namespace pembaruan {
namespace {

namespace fs = std::filesystem;

// Addresses as a shop or an attacker may give them. Node's `URL` (the
// WHATWG URL Standard as browsers implement it) tells what each must give.
const std::vector<std::string> kAlamat = {
    // Special schemes: any number of slashes and backslashes, or none.
    "http:127.0.0.1:8080",
    "http:\\\\127.0.0.1:8080\\situs",
    "http:/toko.example/",
    "http:///toko.example/",
    "https:\\\\toko.example\\a",
    "http:\\/\\toko.example",
    "https://toko.example",
    "https://toko.example/kasir/app/index.html?cabang=2#atas",
    "HTTPS://Toko.Example:443/a",
    "ws://h/",
    "wss://h:443/",
    "ftp://h:21/",
    "ftp://h:2121/",
    "  https://toko.example/a b?c d  ",
    "\thttps://to\nko.ex\rample/",
    "\x01http://h/\x1f",
    "http://h?q",
    "http://h#f",
    "http://h\\x",
    // User information.
    "http://admin:rahasia@10.0.0.5:8080/api/v1/",
    "http://user@h/",
    "http://:pw@h/",
    "http://@h/",
    "http://a:b:c@h/",
    "http://a@b@h/",
    "http://us er:p w@h/",
    "http://a%20b:c%3Ad@h/",
    "http://\xC3\xBC:\xC3\xB1@h/",
    "http://a;b=c[d]|e^`{}\"<>@h/",
    "http://a/b@h/",
    "http://user@/x",
    "http://user:pass@:80/",
    "http://a@h@/",
    // IPv4 in its number forms, and the trailing dot.
    "http://127.0.0.1.:8080/",
    "http://0x7f.1:8080/",
    "http://0177.0.0.1/",
    "http://2130706433/",
    "http://127.1/",
    "http://127.0.1/",
    "http://0x7F000001/",
    "http://0X7f.0.0.1/",
    "http://0x/",
    "http://00/",
    "http://1.2.3.4./",
    "http://1.2.3.4../",
    "http://4294967295/",
    "http://4294967296/",
    "http://99999999999999999999999/",
    "http://1.16777215/",
    "http://1.16777216/",
    "http://1.2.65535/",
    "http://1.2.65536/",
    "http://1.2.3.4.5/",
    "http://256.0.0.1/",
    "http://1.2.3.256/",
    "http://0x100.1/",
    "http://09/",
    "http://foo.09/",
    "http://foo.0x/",
    "http://foo.0x1g/",
    "http://.1/",
    "http://1..2/",
    "http://toko.example./",
    "http://toko.example../",
    // Domains: percent-decoded, lowercased, forbidden characters refused.
    "http://%74oko.EXAMPLE/",
    "http://%31%32%37.0.0.1/",
    "http://to%25ko/",
    "http://a%2Fb/",
    "http://%zz/",
    "http://a<b/",
    "http://a^b/",
    "http://a|b/",
    "http://a%20b/",
    "http://a*b/",
    "http://a_b-c.d/",
    "http://a\x7F"
    "b/",
    "http://ex%00ample/",
    "http://xn--bcher-kva.example/",
    // IPv6.
    "http://[::1]:9000/x",
    "http://[0:0:0:0:0:0:0:1]/",
    "http://[2001:DB8::1]/",
    "http://[2001:db8:0:0:1:0:0:1]/",
    "http://[1:0:0:2:0:0:0:3]/",
    "http://[1:0:0:0:2:0:0:0]/",
    "http://[::ffff:192.168.0.1]/",
    "http://[::127.0.0.1]/",
    "http://[1:2:3:4:5:6:7:8]/",
    "http://[1:2:3:4:5:6:7::]/",
    "http://[0::0]/",
    "http://[1:0::]/",
    "http://[fe80::1]:65535/",
    "http://[1:2:3:4:5:6:7:8:9]/",
    "http://[1:2:3:4:5:6:1.2.3.4]/",
    "http://[1:2:3:4:5:6:7:1.2.3.4]/",
    "http://[::1/",
    "http://[::1]x/",
    "http://[:1]/",
    "http://[1::2::3]/",
    "http://[1:2]/",
    "http://[1:]/",
    "http://[::1.2.3]/",
    "http://[::1.2.3.256]/",
    "http://[::01.2.3.4]/",
    "http://[::1.2.3.4.5]/",
    "http://[::.1.2.3]/",
    "http://[12345::]/",
    "http://[::1%25eth0]/",
    "http://[g::]/",
    // Ports.
    "http://h:0/",
    "http://h:080/",
    "http://h:00000000000000000000000080/",
    "http://h:65535/",
    "http://h:65536/",
    "http://h:99999999999999999999/",
    "http://h:/",
    "http://h:8a/",
    "http://h:-1/",
    "http://h:80:90/",
    "https://h:80/",
    "http://[::1]:/",
    // Other schemes: absolute URLs too.
    "foo://toko/",
    "foo://toko:99/x?y#z",
    "foo://user:pw@TOKO/",
    "foo://Us%20er@h/",
    "foo:/x/y",
    "foo://",
    "foo:///x",
    "foo://\xC3\xBC/",
    "foo://%41/",
    "foo://[::1]/",
    "foo://a b/",
    "foo://h:99999/",
    "foo://h:x/",
    "foo://:80/",
    "foo://@/",
    "foo:",
    "foo:bar",
    "mailto:a@b",
    "toko.example:8080",
    "a+b-c.d://h/",
    // File URLs: a drive letter stays.
    "file:///C:/x",
    "file:///c|/x",
    "file://localhost/C:/x",
    "file://LOCALHOST/x",
    "file://toko/share/x",
    "file://C:/x",
    "file:C:/x",
    "file:/C:/x",
    "file:///x/C:/y",
    "file:///../C:/x",
    "file:///./C:/x",
    "file:///a/../C:/x",
    "file:///C:/../../x",
    "file:\\\\toko\\x",
    "file:///C:",
    "file:",
    "file://1.2.3.256/",
    "file://[::1]/x",
    // Not absolute.
    "toko.example",
    "",
    " ",
    "/unduh",
    "1http://h/",
    "://h",
    "http//h",
    "?x",
    "#x",
    "http://",
    "https://",
    "http:",
    "http:///",
};

/// What Node's `URL` gives for each address: whether it is an absolute URL,
/// and the manifest's address resolved against it (null when that fails).
nlohmann::json menurut_node(const std::vector<std::string>& alamat) {
  char pola[] = "/tmp/lintara-url-XXXXXX";
  if (!mkdtemp(pola)) return nullptr;
  const fs::path dir = pola;
  std::ofstream(dir / "alamat.json") << nlohmann::json(alamat).dump();
  std::ofstream(dir / "acuan.cjs") << R"(
const alamat = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
process.stdout.write(JSON.stringify(alamat.map((s) => {
  let absolut = true;
  let manifest = null;
  try { new URL(s); } catch { absolut = false; }
  try { manifest = new URL(process.argv[3], s).href; } catch {}
  return { absolut, manifest };
})));
)";
  const std::string perintah =
      "node " + (dir / "acuan.cjs").string() + " " + (dir / "alamat.json").string() + " " + kJalurManifest;
  std::string keluaran;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> pipa(popen(perintah.c_str(), "r"), pclose);
    if (pipa) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipa.get())) > 0;) keluaran.append(buf, n);
    }
  }
  fs::remove_all(dir);
  return nlohmann::json::parse(keluaran, nullptr, false);
}

TEST(AlamatManifest, ReadsEachAddressAsNodesUrlDoes) {
  const nlohmann::json acuan = menurut_node(kAlamat);
  ASSERT_TRUE(acuan.is_array() && acuan.size() == kAlamat.size())
      << "node (installed by scripts/install-deps.sh) computes the expected addresses";
  for (std::size_t i = 0; i < kAlamat.size(); ++i) {
    const std::string& server = kAlamat[i];
    SCOPED_TRACE(nlohmann::json(server).dump());
    auto url = urai_url(server);
    EXPECT_EQ(url.ok(), acuan[i]["absolut"].get<bool>()) << (url ? tulis_url(url.value()) : url.error());
    auto manifest = alamat_manifest(server);
    if (acuan[i]["manifest"].is_null()) {
      EXPECT_FALSE(manifest) << manifest.value();
      continue;
    }
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest.value(), acuan[i]["manifest"].get<std::string>());
    // What is handed on reads back as itself.
    EXPECT_EQ(alamat_manifest(manifest.value()).value(), manifest.value());
  }
}

TEST(AlamatManifest, NamesTheFaultOfEachAddressItRefuses) {
  const std::pair<const char*, const char*> kasus[] = {
      {"toko.example", "the address is not absolute (missing-scheme-non-relative-URL)"},
      {"", "the address is not absolute (missing-scheme-non-relative-URL)"},
      // An absolute URL with an opaque path: nothing resolves against it.
      {"toko.example:8080", "the address is not absolute (missing-scheme-non-relative-URL)"},
      {"http://", "the address has no host (host-missing)"},
      {"http://user@/", "the address has no host (host-missing)"},
      {"http://toko.example:99999/", "the port is above 65535 (port-out-of-range)"},
      {"http://toko.example:80a/", "the port is not a number (port-invalid)"},
      {"http://1.2.3.4.5/", "an IPv4 address has more than four parts (IPv4-too-many-parts)"},
      {"http://1.2.3.256/", "an IPv4 address has a part out of range (IPv4-out-of-range-part)"},
      {"http://foo.09/", "an IPv4 address has a part that is not a number (IPv4-non-numeric-part)"},
      {"http://[::1/", "the IPv6 address is not closed (IPv6-unclosed)"},
      {"http://[1::2::3]/", "the IPv6 address is not valid (IPv6-multiple-compression)"},
      {"http://a<b/", "the host name has a character a domain may not hold (domain-invalid-code-point)"},
      {"foo://a b/", "the host has a character a host may not hold (host-invalid-code-point)"},
      // Host names are not mapped from Unicode to their ASCII form.
      {"http://b\xC3\xBC"
       "cher.example/",
       "the host name is not ASCII, and is not mapped to its ASCII form here"},
  };
  for (const auto& [server, galat] : kasus) {
    auto a = alamat_manifest(server);
    ASSERT_FALSE(a) << server << " gave " << a.value();
    EXPECT_EQ(a.error(), galat) << server;
  }
}

}  // namespace
}  // namespace pembaruan
