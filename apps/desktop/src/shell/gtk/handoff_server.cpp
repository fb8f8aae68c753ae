/*
 * Serves the hand-off socket on the thread-default GLib main context. Accepted peers of the same
 * user wait in a first-in, first-out queue, and only the front one, `current_`, is read.
 * `on_incoming` drains pending accepts and calls `take_next`. `on_readable` fills `buffer_`
 * through `read_current` until the header and the announced body are in, then passes the decoded
 * message to `receive_`, sends the acknowledgement and moves on to the next peer. `buffer_`,
 * `expected_` and `read_source_` belong to `current_` and are reset with it, so no two connections
 * are ever read at once.
 */
#include "handoff_server.hpp"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

/// How long a connection may stay silent before it is dropped.
constexpr guint kReadTimeoutSeconds = 5;
// Caps each body read at 64 KiB so the buffer grows in steps; a 200 KiB body takes at least four
// receives.
constexpr std::size_t kChunk = 64 * 1024;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Asks the kernel for the peer's credentials. A failure of either call counts as a different user,
// so the connection is refused rather than served.
bool same_user(GSocket* socket) {
  GError* raw = nullptr;
  GObjectPtr<GCredentials> creds(g_socket_get_credentials(socket, &raw));
  GErrorPtr error(raw);
  if (!creds) return false;
  raw = nullptr;
  const uid_t uid = g_credentials_get_unix_user(creds.get(), &raw);
  error.reset(raw);
  return !error && uid == ::getuid();
}

// The source fires when the socket is readable and is dispatched on the context that is
// thread-default at this moment. `data` is a raw pointer with no destroy notify, so its owner must
// remove the source before it goes away. The caller keeps the returned reference until `unwatch`.
GSource* watch(GSocket* socket, GSourceFunc callback, gpointer data) {
  GSource* source = g_socket_create_source(socket, G_IO_IN, nullptr);
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, g_main_context_get_thread_default());
  return source;
}

// Destroying first detaches the source so its callback cannot run again; clearing the pointer
// makes a second call a no-op.
void unwatch(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

}  // namespace

// Steps run in this order: create, bind, restrict the file mode, listen, then make non-blocking.
// Binding with reuse off fails when `path` already exists, which keeps a second server off a live
// socket.
Result<std::unique_ptr<HandoffServer>> HandoffServer::listen(const std::string& path, Receive receive) {
  GError* raw = nullptr;
  GObjectPtr<GSocket> socket(
      g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, &raw));
  GErrorPtr error(raw);
  if (!socket) return fail("cannot create the hand-off socket: " + std::string(error->message));
  GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
  raw = nullptr;
  // A failed bind leaves no file of ours behind, so there is nothing to unlink here, unlike after
  // a failed listen.
  if (!g_socket_bind(socket.get(), address.get(), FALSE, &raw)) {
    error.reset(raw);
    return fail("cannot bind " + path + ": " + error->message);
  }
  ::chmod(path.c_str(), 0600);
  raw = nullptr;
  if (!g_socket_listen(socket.get(), &raw)) {
    error.reset(raw);
    ::unlink(path.c_str());
    return fail("cannot listen on " + path + ": " + error->message);
  }
  // Non-blocking, so the accept loop in `on_incoming` ends with an error once the backlog is empty
  // instead of stalling the main loop.
  g_socket_set_blocking(socket.get(), FALSE);
  return std::unique_ptr<HandoffServer>(new HandoffServer(path, std::move(receive), std::move(socket)));
}

HandoffServer::HandoffServer(std::string path, Receive receive, GObjectPtr<GSocket> listener)
    : path_(std::move(path)), receive_(std::move(receive)), listener_(std::move(listener)) {
  // `this` is the callback data; the destructor removes this source first so the callback never
  // sees a destroyed server.
  accept_source_ = watch(listener_.get(), G_SOURCE_FUNC(&HandoffServer::on_incoming), this);
}

// The sources are removed before any socket is closed, so no callback can fire on a half-torn-down
// server.
HandoffServer::~HandoffServer() {
  unwatch(accept_source_);
  unwatch(read_source_);
  // The socket file goes first: whoever takes over after us binds anew.
  ::unlink(path_.c_str());
  g_socket_close(listener_.get(), nullptr);
  if (current_) g_socket_close(current_.get(), nullptr);
  for (auto& waiting : waiting_) g_socket_close(waiting.get(), nullptr);
}

// Accepts until `g_socket_accept` fails, which on the non-blocking listener means the backlog is
// empty. It queues every same-user peer and closes the others. Returning CONTINUE keeps the
// listener watched.
gboolean HandoffServer::on_incoming(GSocket* socket, GIOCondition, gpointer data) {
  auto* self = static_cast<HandoffServer*>(data);
  for (;;) {
    GError* raw = nullptr;
    GObjectPtr<GSocket> peer(g_socket_accept(socket, nullptr, &raw));
    GErrorPtr error(raw);
    if (!peer) break;  // nothing more to take now (or a failed accept)
    if (!same_user(peer.get())) {
      g_socket_close(peer.get(), nullptr);
      continue;
    }
    g_socket_set_blocking(peer.get(), FALSE);
    // With a timeout set, a source on this non-blocking socket fires after five silent seconds,
    // and the receive then fails with a timed-out error; `read_current` treats that as a broken
    // connection.
    g_socket_set_timeout(peer.get(), kReadTimeoutSeconds);
    self->waiting_.push_back(std::move(peer));
  }
  self->take_next();
  return G_SOURCE_CONTINUE;
}

// Does nothing while a connection is being read or none is waiting. Setting `expected_` to 0 marks
// the header as not yet complete.
void HandoffServer::take_next() {
  if (current_ || waiting_.empty()) return;
  current_ = std::move(waiting_.front());
  waiting_.pop_front();
  buffer_.clear();
  expected_ = 0;
  read_source_ = watch(current_.get(), G_SOURCE_FUNC(&HandoffServer::on_readable), this);
}

// The read source is removed before the socket is closed. `expected_` is left as it is, because
// `take_next` resets it.
void HandoffServer::finish_current() {
  unwatch(read_source_);
  g_socket_close(current_.get(), nullptr);
  current_.reset();
  buffer_.clear();
}

// Reads until the socket would block or the message is complete. While the header is incomplete,
// `want` is what the header still lacks: with 1 byte in, 3 more. After that it is the rest of the
// message, at most `kChunk`: for a 100-byte body (`expected_` 104, 4 bytes in), 100. The buffer is
// grown by `want` and then cut back to what actually arrived. A would-block leaves `broken` false
// so the caller waits for more; end of stream, timeout, failure or a bad header set it.
bool HandoffServer::read_current(bool& broken) {
  for (;;) {
    const std::size_t want =
        expected_ == 0 ? kHandoffHeaderSize - buffer_.size() : std::min(kChunk, expected_ - buffer_.size());
    const std::size_t had = buffer_.size();
    buffer_.resize(had + want);
    GError* raw = nullptr;
    const gssize n = g_socket_receive(current_.get(), buffer_.data() + had, want, nullptr, &raw);
    GErrorPtr error(raw);
    buffer_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return false;
    if (n <= 0) {
      broken = true;  // closed early, timed out or failed
      return false;
    }
    if (expected_ == 0 && buffer_.size() == kHandoffHeaderSize) {
      auto size = handoff_body_size(buffer_);
      if (!size) {
        broken = true;
        return false;
      }
      // A body size of 0 makes `expected_` 4, equal to the buffer, so the next check returns at
      // once and decoding then fails on the empty body.
      expected_ = kHandoffHeaderSize + size.value();
    }
    if (expected_ != 0 && buffer_.size() == expected_) return true;
  }
}

// On success or a broken connection, `finish_current` has already destroyed this source, so REMOVE
// only matches that. A body that fails to decode gets no acknowledgement and is closed, which the
// client reports as dropped.
gboolean HandoffServer::on_readable(GSocket*, GIOCondition, gpointer data) {
  auto* self = static_cast<HandoffServer*>(data);
  bool broken = false;
  if (!self->read_current(broken)) {
    if (!broken) return G_SOURCE_CONTINUE;
    self->finish_current();
    self->take_next();
    return G_SOURCE_REMOVE;
  }
  auto handoff = decode_handoff_body(std::string_view(self->buffer_).substr(kHandoffHeaderSize));
  if (handoff) {
    self->receive_(std::move(handoff.value()));
    const char ack = kHandoffAck;
    // The result of sending the acknowledgement is not checked; the message has already been
    // delivered to `receive_`.
    g_socket_send(self->current_.get(), &ack, 1, nullptr, nullptr);
  }
  self->finish_current();
  self->take_next();
  return G_SOURCE_REMOVE;
}

}  // namespace shell
