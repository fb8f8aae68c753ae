// The running instance's side of the hand-off: a unix-domain socket served
// on the GLib main loop. Connections are taken one after the other in the
// order they arrive; each message is handed to `receive` on the thread that
// runs the main loop, then acknowledged.
#pragma once

#include <gio/gio.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "gobject_ptr.hpp"
#include "handoff.hpp"
#include "result.hpp"

namespace shell {

class HandoffServer {
 public:
  using Receive = std::function<void(Handoff)>;

  /// Listens at `path`, which must not exist; only the user running this
  /// process may connect, and peers of any other user are turned away.
  static Result<std::unique_ptr<HandoffServer>> listen(const std::string& path, Receive receive);

  /// Stops listening, drops connections not yet taken and removes the socket.
  ~HandoffServer();
  HandoffServer(const HandoffServer&) = delete;
  HandoffServer& operator=(const HandoffServer&) = delete;

 private:
  HandoffServer(std::string path, Receive receive, GObjectPtr<GSocket> listener);
  static gboolean on_incoming(GSocket* socket, GIOCondition condition, gpointer data);
  static gboolean on_readable(GSocket* socket, GIOCondition condition, gpointer data);
  void take_next();
  void finish_current();
  /// Reads what has arrived; true once the whole message is in.
  bool read_current(bool& broken);

  std::string path_;
  Receive receive_;
  GObjectPtr<GSocket> listener_;
  GSource* accept_source_ = nullptr;
  std::deque<GObjectPtr<GSocket>> waiting_;
  GObjectPtr<GSocket> current_;
  GSource* read_source_ = nullptr;
  std::string buffer_;
  std::size_t expected_ = 0;  // header plus body, once the header is in
};

}  // namespace shell
