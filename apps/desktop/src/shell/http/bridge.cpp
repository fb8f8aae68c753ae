#include "bridge.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "base64.hpp"
#include "transfer.hpp"

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

const char kCancelled[] = "request cancelled";

json head_json(const HttpHead& head, std::uint32_t rid) {
  json headers = json::array();
  for (const auto& [name, value] : head.headers) headers.push_back(json::array({name, value}));
  return {{"status", head.status},         {"statusText", head.status_text}, {"url", head.url},
          {"redirected", head.redirected}, {"headers", std::move(headers)},  {"rid", rid}};
}

}  // namespace

/// The unread body bytes of all requests of one bridge together.
struct UnreadBytes {
  std::size_t total = 0;
};

/// One request id: its transfer, the head and body it brought, and the
/// page's calls waiting for them. Lives on the network loop's thread, as
/// does every call on it.
class HttpRequest final : public TransferSink, public std::enable_shared_from_this<HttpRequest> {
 public:
  HttpRequest(std::uint32_t rid, std::uint64_t page, CurlLoop& loop, HttpBodyLimits limits,
              std::shared_ptr<UnreadBytes> all_unread, std::function<void(std::uint32_t)> forget)
      : rid_(rid),
        page_(page),
        loop_(loop),
        limits_(limits),
        all_unread_(std::move(all_unread)),
        forget_(std::move(forget)) {}

  ~HttpRequest() override {
    all_unread_->total -= unread();
    for (auto& w : watchers_) w->reject(kCancelled);
  }

  std::uint32_t rid() const { return rid_; }
  std::uint64_t page() const { return page_; }

  void start(HttpRequestSpec spec, std::shared_ptr<CookieJar> jar, UrlAdmits admits) {
    transfer_ = std::make_unique<Transfer>(loop_, std::move(spec), std::move(jar), std::move(admits), *this);
    transfer_->start();
  }

  // The transfer's side.
  void head(HttpHead head) override {
    last_read_ = Clock::now();
    head_ = std::move(head);
    if (send_waiter_) {
      head_taken_ = true;
      std::exchange(send_waiter_, nullptr)->resolve(head_json(*head_, rid_));
    }
  }

  Take body(std::string_view bytes) override {
    // A read that waits always gets the bytes: the page is reading.
    const bool over_all = read_waiters_.empty() && all_unread_->total >= limits_.max_unread_total;
    if (unread() >= limits_.max_unread || over_all) {
      watch_stall();
      return Take::full;
    }
    buffer_.append(bytes);
    all_unread_->total += bytes.size();
    serve_reads();
    return Take::taken;
  }

  void end(std::optional<std::string> error) override {
    finished_ = true;
    if (error && !error_) error_ = std::move(error);
    if (!head_ && send_waiter_) {
      std::exchange(send_waiter_, nullptr)->reject(error_.value_or("the server sent no response"));
      done_with();
    }
    for (auto& w : std::exchange(watchers_, {})) answer_watch(*w);
    serve_reads();
  }

  // The page's side.
  void send(ResponderPtr r) {
    if (head_ && !head_taken_) {
      head_taken_ = true;
      r->resolve(head_json(*head_, rid_));
    } else if (head_ || send_waiter_) {
      r->reject("request " + std::to_string(rid_) + " was already sent");
    } else if (finished_) {
      r->reject(error_.value_or("the server sent no response"));
      done_with();
    } else {
      send_waiter_ = std::move(r);
    }
  }

  void read(ResponderPtr r) {
    last_read_ = Clock::now();
    read_waiters_.push_back(std::move(r));
    serve_reads();
    if (transfer_->paused() && unread() < limits_.max_unread) transfer_->resume();
  }

  /// Waits for the end of the transfer without taking bytes, so that a
  /// failure reaches the page while it reads nothing. It is no read: it
  /// neither keeps the transfer going past the limits nor keeps a dropped
  /// response alive.
  void watch(ResponderPtr r) {
    if (finished_)
      answer_watch(*r);
    else
      watchers_.push_back(std::move(r));
  }

  /// True when the page has had the head for `stall` or longer and has
  /// neither read nor waited since: it dropped the response.
  bool abandoned(Clock::time_point now) const {
    return !send_waiter_ && read_waiters_.empty() && now - last_read_ >= limits_.stall;
  }

  /// Aborts the transfer and rejects every waiting call.
  void cancel() {
    if (send_waiter_) std::exchange(send_waiter_, nullptr)->reject(kCancelled);
    for (auto& r : std::exchange(read_waiters_, {})) r->reject(kCancelled);
    for (auto& w : std::exchange(watchers_, {})) w->reject(kCancelled);
    if (transfer_) transfer_->abort(kCancelled);
  }

 private:
  std::size_t unread() const { return buffer_.size() - offset_; }

  /// Tells a watch how the transfer ended.
  void answer_watch(Responder& w) const {
    if (error_)
      w.reject(*error_);
    else
      w.resolve(nullptr);
  }

  /// Gives waiting reads what there is.
  void serve_reads() {
    while (!read_waiters_.empty()) {
      if (unread() == 0 && !finished_) break;
      ResponderPtr r = std::move(read_waiters_.front());
      read_waiters_.pop_front();
      if (unread() == 0 && error_) {
        r->reject(*error_);
        done_with();
        continue;
      }
      const std::size_t n = std::min(limits_.piece, unread());
      std::string_view piece(buffer_.data() + offset_, n);
      offset_ += n;
      all_unread_->total -= n;
      const bool done = finished_ && !error_ && unread() == 0;
      // Base64 needs no escaping: the answer is written as text at once.
      r->resolve_json("{\"data\":\"" + base64_encode(piece) + "\",\"done\":" + (done ? "true" : "false") +
                      "}");
      if (done) done_with();
    }
    if (offset_ >= limits_.piece && offset_ * 2 >= buffer_.size()) {
      buffer_.erase(0, offset_);
      offset_ = 0;
    }
  }

  /// While the transfer waits for the page, checks when the page has left
  /// the body unread for the stall time, and then ends it.
  void watch_stall() {
    if (watching_) return;
    watching_ = true;
    loop_.at(last_read_ + limits_.stall, [weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self) return;
      self->watching_ = false;
      if (!self->transfer_->paused() || self->finished_) return;
      if (Clock::now() >= self->last_read_ + self->limits_.stall) {
        self->transfer_->abort("the response body was not read");
      } else {
        self->watch_stall();
      }
    });
  }

  /// The request id is done with; it is let go once the current call is over.
  void done_with() {
    if (forgotten_) return;
    forgotten_ = true;
    loop_.post([forget = forget_, rid = rid_] { forget(rid); });
  }

  const std::uint32_t rid_;
  const std::uint64_t page_;
  CurlLoop& loop_;
  const HttpBodyLimits limits_;
  const std::shared_ptr<UnreadBytes> all_unread_;
  const std::function<void(std::uint32_t)> forget_;
  std::unique_ptr<Transfer> transfer_;

  std::optional<HttpHead> head_;
  bool head_taken_ = false;
  ResponderPtr send_waiter_;
  std::string buffer_;
  std::size_t offset_ = 0;
  bool finished_ = false;
  bool watching_ = false;
  bool forgotten_ = false;
  std::optional<std::string> error_;
  std::deque<ResponderPtr> read_waiters_;
  std::vector<ResponderPtr> watchers_;
  Clock::time_point last_read_ = Clock::now();
};

/// The requests of one bridge by id; on the network loop's thread only.
class HttpRequests : public std::enable_shared_from_this<HttpRequests> {
 public:
  /// A new request id. Requests that their page dropped are let go here,
  /// so the table holds no more than the page still uses.
  std::shared_ptr<HttpRequest> create(CurlLoop& loop, HttpBodyLimits limits, std::uint64_t page) {
    const auto now = Clock::now();
    std::vector<std::shared_ptr<HttpRequest>> dropped;
    for (auto it = by_id_.begin(); it != by_id_.end();) {
      if (it->second->abandoned(now)) {
        dropped.push_back(std::move(it->second));
        it = by_id_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& d : dropped) d->cancel();
    do ++next_;
    while (next_ == 0 || by_id_.count(next_));
    auto r = std::make_shared<HttpRequest>(next_, page, loop, limits, unread_,
                                           [weak = weak_from_this()](std::uint32_t rid) {
                                             if (auto table = weak.lock()) table->take(rid);
                                           });
    by_id_.emplace(next_, r);
    return r;
  }
  std::shared_ptr<HttpRequest> find(std::uint32_t rid) {
    auto it = by_id_.find(rid);
    return it == by_id_.end() ? nullptr : it->second;
  }
  std::shared_ptr<HttpRequest> take(std::uint32_t rid) {
    auto it = by_id_.find(rid);
    if (it == by_id_.end()) return nullptr;
    auto r = std::move(it->second);
    by_id_.erase(it);
    return r;
  }
  std::map<std::uint32_t, std::shared_ptr<HttpRequest>> take_all() { return std::exchange(by_id_, {}); }
  /// Takes out the requests that `page` made.
  std::vector<std::shared_ptr<HttpRequest>> take_page(std::uint64_t page) {
    std::vector<std::shared_ptr<HttpRequest>> taken;
    for (auto it = by_id_.begin(); it != by_id_.end();) {
      if (it->second->page() == page) {
        taken.push_back(std::move(it->second));
        it = by_id_.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }

 private:
  std::shared_ptr<UnreadBytes> unread_ = std::make_shared<UnreadBytes>();
  std::uint32_t next_ = 0;
  std::map<std::uint32_t, std::shared_ptr<HttpRequest>> by_id_;
};

namespace {

std::string arg_refusal(const std::string& key, const std::string& command, const std::string& why) {
  return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

std::string missing(const std::string& key, const std::string& command) {
  return arg_refusal(key, command, "command " + command + " missing required key " + key);
}

Result<std::uint32_t> read_rid(const json& args, const std::string& command) {
  auto it = args.find("rid");
  if (it == args.end() || it->is_null()) return fail(missing("rid", command));
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > UINT32_MAX)
    return fail(arg_refusal("rid", command, "expected a request id"));
  return it->get<std::uint32_t>();
}

/// Whether a `fetch_read_body` only watches for the end of the transfer.
Result<bool> read_watch(const json& args, const std::string& command) {
  auto it = args.find("watch");
  if (command != "fetch_read_body" || it == args.end() || it->is_null()) return false;
  if (!it->is_boolean()) return fail(arg_refusal("watch", command, "expected a boolean"));
  return it->get<bool>();
}

Result<HttpRequestSpec> read_client_config(const json& args) {
  const std::string command = "fetch";
  auto it = args.find("clientConfig");
  if (it == args.end() || it->is_null()) return fail(missing("clientConfig", command));
  const json& c = *it;
  auto bad = [&](const std::string& why) { return fail(arg_refusal("clientConfig", command, why)); };
  if (!c.is_object()) return bad("expected an object");

  HttpRequestSpec spec;
  spec.method = "GET";
  if (auto m = c.find("method"); m != c.end() && !m->is_null()) {
    if (!m->is_string()) return bad("method must be a text");
    spec.method = m->get<std::string>();
  }
  auto u = c.find("url");
  if (u == c.end() || !u->is_string()) return bad("url must be a text");
  spec.url = u->get<std::string>();
  if (auto h = c.find("headers"); h != c.end() && !h->is_null()) {
    if (!h->is_array()) return bad("headers must be a list of [name, value] pairs");
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return bad("headers must be a list of [name, value] pairs");
      spec.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (auto d = c.find("data"); d != c.end() && !d->is_null()) {
    if (!d->is_string()) return bad("data must be a Base64 text or null");
    auto bytes = base64_decode(d->get_ref<const std::string&>());
    if (!bytes) return bad("data must be a Base64 text or null");
    spec.body = std::move(*bytes);
  }
  if (auto r = c.find("redirect"); r != c.end() && !r->is_null()) {
    static const std::pair<const char*, RedirectMode> kModes[] = {
        {"follow", RedirectMode::follow}, {"error", RedirectMode::error}, {"manual", RedirectMode::manual}};
    auto mode = std::find_if(std::begin(kModes), std::end(kModes), [&](auto& m) { return *r == m.first; });
    if (mode == std::end(kModes)) return bad("redirect must be follow, error or manual");
    spec.redirect = mode->second;
  }
  if (auto cr = c.find("credentials"); cr != c.end() && !cr->is_null()) {
    if (*cr != "omit" && *cr != "same-origin" && *cr != "include")
      return bad("credentials must be omit, same-origin or include");
    spec.cookies = *cr != "omit";
  }
  return spec;
}

/// The scopes that hold for a call: those of its kept grants and the
/// plug-in's own.
std::vector<PermissionScope> scopes_for(const PermissionTable& table,
                                        const std::vector<const CommandGrant*>& grants) {
  std::vector<PermissionScope> scopes;
  for (const CommandGrant* g : grants) {
    if (!g->scope_number) continue;
    if (auto it = table.command_scopes.find(*g->scope_number); it != table.command_scopes.end())
      scopes.push_back(it->second);
  }
  if (auto it = table.plugin_scopes.find("http"); it != table.plugin_scopes.end())
    scopes.push_back(it->second);
  return scopes;
}

bool admitted(const std::vector<PermissionScope>& scopes, const std::string& url) {
  bool allowed = false;
  for (const auto& scope : scopes) {
    for (const auto& entry : scope.deny)
      if (entry.url && entry.url->matches(url)) return false;
    for (const auto& entry : scope.allow) allowed = allowed || (entry.url && entry.url->matches(url));
  }
  return allowed;
}

}  // namespace

HttpBridge::HttpBridge(Runtime& runtime, const PermissionTable& table, std::string data_dir,
                       std::string user_agent, HttpBodyLimits limits)
    : loop_(runtime.network()),
      table_(table),
      data_dir_(std::move(data_dir)),
      user_agent_(std::move(user_agent)),
      limits_(limits),
      requests_(std::make_shared<HttpRequests>()) {}

HttpBridge::~HttpBridge() { cancel_all(); }

void HttpBridge::cancel_all() {
  loop_.post([requests = requests_] {
    for (auto& [rid, r] : requests->take_all()) r->cancel();
  });
}

void HttpBridge::shutdown() { cancel_all(); }

void HttpBridge::page_ended(std::uint64_t page) {
  loop_.post([requests = requests_, page] {
    for (auto& r : requests->take_page(page)) r->cancel();
  });
}

bool HttpBridge::setup(App&, std::string& error) {
  auto started = start();
  if (!started) error = started.error();
  return started.ok();
}

Status HttpBridge::start() {
  auto jar = CookieJar::open(data_dir_);
  if (!jar) return fail("http bridge: " + jar.error());
  jar_ = std::move(jar.value());
  return ok();
}

std::string HttpBridge::cookie_jar_path() const { return jar_ ? jar_->path() : std::string(); }

bool HttpBridge::handle(const std::string& command, Invoke& call,
                        const std::vector<const CommandGrant*>& grants) {
  if (command == "fetch") {
    fetch(call, grants);
    return true;
  }
  const bool cancel = command == "fetch_cancel" || command == "fetch_cancel_body";
  if (!cancel && command != "fetch_send" && command != "fetch_read_body") return false;

  auto rid = read_rid(call.args, command);
  if (!rid) {
    call.responder->reject(rid.error());
    return true;
  }
  // The request is looked up on the loop, after every call sent before.
  auto watch = read_watch(call.args, command);
  if (!watch) {
    call.responder->reject(watch.error());
    return true;
  }
  loop_.post(
      [requests = requests_, rid = rid.value(), command, watch = watch.value(), responder = call.responder] {
        if (command == "fetch_cancel" || command == "fetch_cancel_body") {
          if (auto r = requests->take(rid)) r->cancel();
          return responder->resolve(nullptr);
        }
        auto r = requests->find(rid);
        if (!r) return responder->reject("unknown request id " + std::to_string(rid));
        if (command == "fetch_send") return r->send(responder);
        if (watch) return r->watch(responder);
        r->read(responder);
      });
  return true;
}

void HttpBridge::fetch(Invoke& call, const std::vector<const CommandGrant*>& grants) {
  auto spec = read_client_config(call.args);
  if (!spec) return call.responder->reject(spec.error());
  auto scopes = std::make_shared<const std::vector<PermissionScope>>(scopes_for(table_, grants));
  if (!admitted(*scopes, spec->url)) return call.responder->reject(scope_refusal(spec->url));
  auto checked = normalise_request(std::move(spec.value()));
  if (!checked) return call.responder->reject(checked.error());
  if (!jar_) return call.responder->reject("the http bridge is not set up");
  checked->user_agent = user_agent_;

  loop_.post([&loop = loop_, requests = requests_, limits = limits_, jar = jar_, scopes, page = call.page,
              spec = std::move(checked.value()), responder = call.responder]() mutable {
    auto request = requests->create(loop, limits, page);
    responder->resolve(request->rid());
    request->start(std::move(spec), std::move(jar),
                   [scopes](const std::string& url) { return admitted(*scopes, url); });
  });
}

}  // namespace shell
