#include "transfer.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "ascii.hpp"
#include "curl_handles.hpp"
#include "proxy_env.hpp"
#include "url_parts.hpp"

namespace shell {
namespace {

constexpr int kMaxRedirects = 20;

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (std::isalnum(c)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

/// Header bytes as a browser reads them: every byte one character (Latin-1),
/// which also keeps the JSON text valid UTF-8.
std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

/// Percent-encodes bytes that never stand raw in an address.
std::string clean_url(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

/// Whether a method-override header's value, read as a comma-separated list
/// (a quoted string kept whole), names CONNECT, TRACE or TRACK.
bool overrides_to_forbidden_method(std::string_view value) {
  const auto forbidden = [](std::string_view method) {
    method = trim_http_whitespace(method);
    return ascii_iequals(method, "CONNECT") || ascii_iequals(method, "TRACE") ||
           ascii_iequals(method, "TRACK");
  };
  std::string item;
  std::size_t i = 0;
  for (;;) {
    while (i < value.size() && value[i] != '"' && value[i] != ',') item += value[i++];
    if (i < value.size() && value[i] == '"') {
      item += value[i++];
      while (i < value.size()) {
        const char c = value[i++];
        item += c;
        if (c == '\\' && i < value.size())
          item += value[i++];
        else if (c == '"')
          break;
      }
      if (i < value.size()) continue;
    }
    if (forbidden(item)) return true;
    item.clear();
    if (i >= value.size()) return false;
    ++i;  // the comma
  }
}

/// Headers a page may not set, as fetch's forbidden request headers: those
/// the transfer sets itself (framing, Host, cookies, Accept-Encoding), the
/// ones a browser keeps for itself (Origin, Referer, Via, "Proxy-" and
/// "Sec-" names...), and a method override to a forbidden method.
bool forbidden_header(std::string_view name, std::string_view value) {
  static const char* const kNames[] = {"accept-charset",
                                       "accept-encoding",
                                       "access-control-request-headers",
                                       "access-control-request-method",
                                       "connection",
                                       "content-length",
                                       "cookie",
                                       "cookie2",
                                       "date",
                                       "dnt",
                                       "expect",
                                       "host",
                                       "keep-alive",
                                       "origin",
                                       "referer",
                                       "set-cookie",
                                       "te",
                                       "trailer",
                                       "transfer-encoding",
                                       "upgrade",
                                       "via"};
  const std::string n = ascii_lower(name);
  if (n.starts_with("proxy-") || n.starts_with("sec-")) return true;
  if (std::any_of(std::begin(kNames), std::end(kNames), [&](const char* k) { return n == k; })) return true;
  return (n == "x-http-method" || n == "x-http-method-override" || n == "x-method-override") &&
         overrides_to_forbidden_method(value);
}

/// Headers that describe a request body; dropped with the body when a
/// redirect turns the request into a GET.
bool body_header(std::string_view name) {
  const std::string n = ascii_lower(name);
  return n == "content-encoding" || n == "content-language" || n == "content-location" || n == "content-type";
}

bool hidden_response_header(std::string_view name) {
  const std::string n = ascii_lower(name);
  return n == "set-cookie" || n == "set-cookie2";
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// The address without its fragment, which no response address keeps.
std::string without_fragment(std::string url) {
  if (auto hash = url.find('#'); hash != std::string::npos) url.erase(hash);
  return url;
}

/// Whether the address holds a user name or a password.
bool includes_credentials(const std::string& url) {
  const CurlUrl u = parse_url(url);
  if (!u) return false;
  return url_part(u, CURLUPART_USER).value_or("") != "" || url_part(u, CURLUPART_PASSWORD).value_or("") != "";
}

std::string describe(CURLcode code, const char* errors) {
  std::string text = errors && *errors ? errors : curl_easy_strerror(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

const char kCredentialsRefusal[] = "the address includes credentials";
const char kProxyRefusal[] = "the proxy refused the request (407 Proxy Authentication Required)";

}  // namespace

/// What the callbacks of one response (one hop of the redirect chain) see.
struct Transfer::Hop {
  HeadReader reader;
  bool redirect = false;   // its head is a redirect to act on: its body is never read
  bool delivered = false;  // its head was handed to the sink
  /// Why the hop fails, found in its head; its transfer is then ended at
  /// once, the connection closed and nothing of the body read.
  std::optional<std::string> refusal;
};

void Transfer::end_of_head() {
  Hop& hop = *hop_;
  const ResponseHead& got = hop.reader.head();
  // A length that disagrees with itself splits the answer where the
  // server did not: no body of it is given, and its connection goes.
  if (Status length = check_content_length(got.headers); !length) {
    hop.refusal = length.error();
    return;
  }
  // There is no one to ask for the proxy's credentials.
  if (got.status == 407) {
    hop.refusal = kProxyRefusal;
    return;
  }
  // Following needs a location; refusing any redirect does not.
  if (is_redirect(got.status) && spec_.redirect != RedirectMode::manual &&
      (spec_.redirect == RedirectMode::error || has_header(got.headers, "location"))) {
    hop.redirect = true;
    // The request goes on, or fails, with this head alone.
    loop_.end_after_head(easy_.get());
    return;
  }
  HttpHead head;
  head.status = got.status;
  head.status_text = latin1_to_utf8(got.reason);
  if (head.status_text.empty() && !got.version.starts_with("HTTP/1"))
    head.status_text = standard_reason(got.status);
  char* url = nullptr;
  curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url);
  head.url = without_fragment(clean_url(url ? url : ""));
  head.redirected = redirects_ > 0;
  for (auto& [name, value] : got.headers)
    if (!hidden_response_header(name)) head.headers.emplace_back(latin1_to_utf8(name), latin1_to_utf8(value));
  hop.delivered = true;
  sink_.head(std::move(head));
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  Hop& hop = *t.hop_;
  const std::size_t n = size * count;
  if (hop.reader.line(std::string_view(data, n))) t.end_of_head();
  // Anything else than `n` makes libcurl end the transfer.
  return hop.refusal ? 0 : n;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  if (!t.hop_->delivered) return n;  // a redirect's body
  if (t.sink_.body(std::string_view(data, n)) == TransferSink::Take::taken) return n;
  t.paused_ = true;
  // It waits for its reader, not for its server.
  t.loop_.hold(t.easy_.get(), true);
  return CURL_WRITEFUNC_PAUSE;
}

Transfer::Transfer(CurlLoop& loop, HttpRequestSpec spec, std::shared_ptr<CookieJar> jar, UrlAdmits admits,
                   TransferSink& sink)
    : loop_(loop),
      spec_(std::move(spec)),
      jar_(spec_.cookies ? std::move(jar) : nullptr),
      admits_(std::move(admits)),
      sink_(sink),
      easy_(curl_easy_init()),
      errors_(new char[CURL_ERROR_SIZE]) {}

Transfer::~Transfer() {
  if (running_) loop_.remove(easy_.get());
}

void Transfer::start() {
  if (!easy_) return finish("cannot create a transfer handle");
  CURL* const h = easy_.get();
  if (jar_) {
    curl_easy_setopt(h, CURLOPT_SHARE, jar_->share());
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the cookie engine on, over the shared store
  }
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl sends it only when the request carries no User-Agent of its own.
  if (!spec_.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, spec_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors_.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  send_hop();
}

void Transfer::send_hop() {
  CURL* const h = easy_.get();
  hop_ = std::make_unique<Hop>();
  errors_[0] = '\0';
  curl_easy_setopt(h, CURLOPT_URL, spec_.url.c_str());
  if (set_proxy(h, spec_.url) != CURLE_OK) return finish("out of memory");

  headers_.clear();
  bool has_content_type = false;
  for (const auto& [name, value] : spec_.headers) {
    has_content_type = has_content_type || ascii_iequals(name, "content-type");
    // "Name;" is libcurl's way of sending a header with an empty value.
    if (!headers_.append(value.empty() ? name + ";" : name + ": " + value)) return finish("out of memory");
  }
  // No "Expect: 100-continue" round trip, and no content type that the
  // request does not carry (libcurl gives a POST a form's).
  if (!headers_.append("Expect:")) return finish("out of memory");
  if (!has_content_type && !headers_.append("Content-Type:")) return finish("out of memory");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get());
  // Every coding libcurl decodes, except for a range: a slice of a
  // compressed form would not decode to the slice asked for.
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, has_header(spec_.headers, "range") ? "identity" : "");

  // From whatever the previous hop left: a GET without a custom method.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  const bool sends_body = spec_.body.has_value() || spec_.method == "POST" || spec_.method == "PUT";
  if (spec_.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (spec_.method != "GET") {
    if (sends_body) {
      static const char kEmpty[] = "";
      const curl_off_t size = spec_.body ? static_cast<curl_off_t>(spec_.body->size()) : 0;
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, size);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, spec_.body ? spec_.body->data() : kEmpty);
    }
    if (spec_.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, spec_.method.c_str());
  }
  running_ = true;
  loop_.add(h, spec_.url, [this](CURLcode code) { hop_done(code); });
}

void Transfer::resume() {
  if (!running_ || !paused_) return;
  paused_ = false;
  loop_.hold(easy_.get(), false);
  // May hand the sink the bytes it left at once, and pause again.
  curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
}

void Transfer::abort(std::string why) {
  if (ended_) return;
  if (running_) {
    running_ = false;
    loop_.remove(easy_.get());
    keep_cookies();
  }
  finish(std::move(why));
}

void Transfer::keep_cookies() {
  if (!jar_ || hop_->reader.head().status == 0) return;
  if (auto saved = jar_->save(); !saved) std::fprintf(stderr, "http bridge: %s\n", saved.error().c_str());
}

void Transfer::finish(std::optional<std::string> error) {
  if (ended_) return;
  ended_ = true;
  sink_.end(std::move(error));
}

void Transfer::hop_done(CURLcode code) {
  running_ = false;
  keep_cookies();
  const Hop& hop = *hop_;
  if (hop.refusal) return finish(*hop.refusal);
  if (code != CURLE_OK) {
    long tunnel = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_HTTP_CONNECTCODE, &tunnel);
    return finish(tunnel == 407 ? kProxyRefusal : describe(code, errors_.get()));
  }
  if (!hop.redirect) {
    if (!hop.delivered) return finish("the server sent no response");
    return finish(std::nullopt);
  }
  if (spec_.redirect == RedirectMode::error)
    return finish("redirect refused: the request's redirect mode is \"error\"");

  // Read from the head: libcurl gives no CURLINFO_REDIRECT_URL for a
  // transfer that ended before its body did.
  const auto location = hop.reader.head().location();
  if (!location) return finish("invalid redirect location");
  if (redirects_ == kMaxRedirects) return finish("too many redirects");
  const std::string next = clean_url(redirect_target(spec_.url, *location));
  if (!admits_(next)) return finish(scope_refusal(next));
  if (includes_credentials(next)) return finish(kCredentialsRefusal);

  const long s = hop.reader.head().status;
  if (((s == 301 || s == 302) && spec_.method == "POST") ||
      (s == 303 && spec_.method != "GET" && spec_.method != "HEAD")) {
    spec_.method = "GET";
    spec_.body.reset();
    std::erase_if(spec_.headers, [](auto& h) { return body_header(h.first); });
  }
  if (origin_of(spec_.url) != origin_of(next))
    std::erase_if(spec_.headers, [](auto& h) { return ascii_iequals(h.first, "authorization"); });
  spec_.url = next;
  ++redirects_;
  send_hop();
}

std::string scope_refusal(const std::string& url) {
  return "url not allowed on the configured scope: " + url;
}

Result<HttpRequestSpec> normalise_request(HttpRequestSpec spec) {
  if (includes_credentials(spec.url)) return fail(kCredentialsRefusal);
  if (!is_token(spec.method)) return fail("invalid method " + spec.method);
  static const char* const kStandard[] = {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
  for (const char* m : kStandard)
    if (ascii_iequals(spec.method, m)) spec.method = m;
  for (const char* m : {"CONNECT", "TRACE", "TRACK"})
    if (ascii_iequals(spec.method, m)) return fail("method " + spec.method + " is not allowed");
  if (spec.body && (spec.method == "GET" || spec.method == "HEAD"))
    return fail("a " + spec.method + " request cannot have a body");
  HeaderList kept;
  for (auto& [name, value] : spec.headers) {
    if (!is_token(name)) return fail("invalid header name " + name);
    if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
      return fail("invalid header value for " + name);
    if (forbidden_header(name, value)) continue;
    kept.emplace_back(std::move(name), std::string(trim_http_whitespace(value)));
  }
  spec.headers = std::move(kept);
  return spec;
}

std::string_view standard_reason(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Content";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

}  // namespace shell
