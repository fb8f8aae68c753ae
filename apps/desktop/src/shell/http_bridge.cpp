#include "http_bridge.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "base64.hpp"
#include "http_transfer.hpp"

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

const char kCancelled[] = "request cancelled";

/// Answers collected under a request's lock and given after it is released.
struct Answers {
  std::vector<std::pair<ResponderPtr, json>> resolved;
  std::vector<std::pair<ResponderPtr, std::string>> resolved_text;  // JSON text
  std::vector<std::pair<ResponderPtr, std::string>> rejected;
  bool finished = false;  // the request id is done with

  void give() {
    for (auto& [r, v] : resolved) r->resolve(std::move(v));
    for (auto& [r, t] : resolved_text) r->resolve_json(std::move(t));
    for (auto& [r, m] : rejected) r->reject(std::move(m));
  }
};

json head_json(const HttpHead& head, std::uint32_t rid) {
  json headers = json::array();
  for (const auto& [name, value] : head.headers) headers.push_back(json::array({name, value}));
  return {{"status", head.status},
          {"statusText", head.status_text},
          {"url", head.url},
          {"headers", std::move(headers)},
          {"rid", rid}};
}

}  // namespace

/// One request id: its transfer's head and body, and the page's calls
/// waiting for them.
class HttpRequest final : public TransferSink {
 public:
  HttpRequest(std::uint32_t rid, HttpBodyLimits limits, std::function<void(std::uint32_t)> forget)
      : rid_(rid), limits_(limits), forget_(std::move(forget)) {}

  std::uint32_t rid() const { return rid_; }

  // The transfer's side (its own thread).
  bool cancelled() const override { return cancelled_; }

  void head(HttpHead head) override {
    Answers a;
    {
      std::lock_guard lock(m_);
      last_read_ = Clock::now();
      head_ = std::move(head);
      if (send_waiter_) {
        head_taken_ = true;
        a.resolved.emplace_back(std::move(send_waiter_), head_json(*head_, rid_));
      }
    }
    a.give();
  }

  bool body(std::string_view bytes) override {
    Answers a;
    {
      std::unique_lock lock(m_);
      while (unread() >= limits_.max_unread && !cancelled_) {
        if (space_.wait_until(lock, last_read_ + limits_.stall) == std::cv_status::timeout &&
            Clock::now() >= last_read_ + limits_.stall) {
          error_ = "the response body was not read";
          return false;
        }
      }
      if (cancelled_) return false;
      buffer_.append(bytes);
      serve_reads(a);
    }
    finish(a);
    return true;
  }

  void end(std::optional<std::string> error) override {
    Answers a;
    {
      std::lock_guard lock(m_);
      finished_ = true;
      if (error && !error_) error_ = std::move(error);
      if (!head_ && send_waiter_) {
        a.rejected.emplace_back(std::move(send_waiter_), error_.value_or("the server sent no response"));
        a.finished = true;
      }
      serve_reads(a);
    }
    finish(a);
  }

  // The page's side.
  void send(ResponderPtr r) {
    Answers a;
    {
      std::lock_guard lock(m_);
      if (head_ && !head_taken_) {
        head_taken_ = true;
        a.resolved.emplace_back(std::move(r), head_json(*head_, rid_));
      } else if (head_ || send_waiter_) {
        a.rejected.emplace_back(std::move(r), "request " + std::to_string(rid_) + " was already sent");
      } else if (finished_) {
        a.rejected.emplace_back(std::move(r), error_.value_or("the server sent no response"));
        a.finished = true;
      } else {
        send_waiter_ = std::move(r);
      }
    }
    finish(a);
  }

  void read(ResponderPtr r) {
    Answers a;
    {
      std::lock_guard lock(m_);
      last_read_ = Clock::now();
      read_waiters_.push_back(std::move(r));
      serve_reads(a);
    }
    space_.notify_all();
    finish(a);
  }

  /// True when the page has had the head for `stall` or longer and has
  /// neither read nor waited since: it dropped the response.
  bool abandoned(Clock::time_point now) {
    std::lock_guard lock(m_);
    return !send_waiter_ && read_waiters_.empty() && now - last_read_ >= limits_.stall;
  }

  /// Aborts the transfer and rejects every waiting call.
  void cancel() {
    Answers a;
    {
      std::lock_guard lock(m_);
      cancelled_ = true;
      if (send_waiter_) a.rejected.emplace_back(std::move(send_waiter_), kCancelled);
      for (auto& r : read_waiters_) a.rejected.emplace_back(std::move(r), kCancelled);
      read_waiters_.clear();
    }
    space_.notify_all();
    a.give();
  }

 private:
  std::size_t unread() const { return buffer_.size() - offset_; }

  /// Gives waiting reads what there is; under the lock.
  void serve_reads(Answers& a) {
    while (!read_waiters_.empty()) {
      if (unread() == 0 && !finished_) break;
      ResponderPtr r = std::move(read_waiters_.front());
      read_waiters_.pop_front();
      if (unread() == 0 && error_) {
        a.rejected.emplace_back(std::move(r), *error_);
        a.finished = true;
        continue;
      }
      const std::size_t n = std::min(limits_.piece, unread());
      std::string_view piece(buffer_.data() + offset_, n);
      offset_ += n;
      const bool done = finished_ && !error_ && unread() == 0;
      // Base64 needs no escaping: the answer is written as text at once.
      a.resolved_text.emplace_back(std::move(r), "{\"data\":\"" + base64_encode(piece) +
                                                     "\",\"done\":" + (done ? "true" : "false") + "}");
      a.finished = a.finished || done;
    }
    if (offset_ >= limits_.piece && offset_ * 2 >= buffer_.size()) {
      buffer_.erase(0, offset_);
      offset_ = 0;
    }
  }

  void finish(Answers& a) {
    if (a.finished) forget_(rid_);
    a.give();
  }

  const std::uint32_t rid_;
  const HttpBodyLimits limits_;
  const std::function<void(std::uint32_t)> forget_;
  std::atomic<bool> cancelled_{false};

  std::mutex m_;
  std::condition_variable space_;
  std::optional<HttpHead> head_;
  bool head_taken_ = false;
  ResponderPtr send_waiter_;
  std::string buffer_;
  std::size_t offset_ = 0;
  bool finished_ = false;
  std::optional<std::string> error_;
  std::deque<ResponderPtr> read_waiters_;
  Clock::time_point last_read_ = Clock::now();
};

/// The requests of one bridge by id.
class HttpRequests : public std::enable_shared_from_this<HttpRequests> {
 public:
  /// A new request id. Requests that their page dropped are let go here,
  /// so the table holds no more than the page still uses.
  std::shared_ptr<HttpRequest> create(HttpBodyLimits limits) {
    std::weak_ptr<HttpRequests> self = weak_from_this();
    std::vector<std::shared_ptr<HttpRequest>> dropped;
    std::shared_ptr<HttpRequest> r;
    {
      std::lock_guard lock(m_);
      const auto now = Clock::now();
      for (auto it = by_id_.begin(); it != by_id_.end();) {
        if (it->second->abandoned(now)) {
          dropped.push_back(std::move(it->second));
          it = by_id_.erase(it);
        } else {
          ++it;
        }
      }
      do ++next_;
      while (next_ == 0 || by_id_.count(next_));
      r = std::make_shared<HttpRequest>(next_, limits, [self](std::uint32_t rid) {
        if (auto table = self.lock()) table->take(rid);
      });
      by_id_.emplace(next_, r);
    }
    for (auto& d : dropped) d->cancel();
    return r;
  }
  std::shared_ptr<HttpRequest> find(std::uint32_t rid) {
    std::lock_guard lock(m_);
    auto it = by_id_.find(rid);
    return it == by_id_.end() ? nullptr : it->second;
  }
  std::shared_ptr<HttpRequest> take(std::uint32_t rid) {
    std::lock_guard lock(m_);
    auto it = by_id_.find(rid);
    if (it == by_id_.end()) return nullptr;
    auto r = std::move(it->second);
    by_id_.erase(it);
    return r;
  }
  std::map<std::uint32_t, std::shared_ptr<HttpRequest>> take_all() {
    std::lock_guard lock(m_);
    return std::exchange(by_id_, {});
  }
  std::size_t size() {
    std::lock_guard lock(m_);
    return by_id_.size();
  }

 private:
  std::mutex m_;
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
                       HttpBodyLimits limits)
    : runtime_(runtime),
      table_(table),
      data_dir_(std::move(data_dir)),
      limits_(limits),
      requests_(std::make_shared<HttpRequests>()) {}

HttpBridge::~HttpBridge() {
  for (auto& [rid, r] : requests_->take_all()) r->cancel();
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
  if (cancel) {
    if (auto r = requests_->take(rid.value())) r->cancel();
    call.responder->resolve(nullptr);
    return true;
  }
  auto r = requests_->find(rid.value());
  if (!r) {
    call.responder->reject("unknown request id " + std::to_string(rid.value()));
  } else if (command == "fetch_send") {
    r->send(call.responder);
  } else {
    r->read(call.responder);
  }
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

  auto request = requests_->create(limits_);
  auto jar = jar_;
  const json rid = request->rid();
  runtime_.spawn_blocking([request, jar, scopes, spec = std::move(checked.value())]() mutable {
    run_transfer(
        std::move(spec), *jar, [scopes](const std::string& url) { return admitted(*scopes, url); }, *request);
  });
  call.responder->resolve(rid);
}

}  // namespace shell
