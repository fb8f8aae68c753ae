// One connection to the CUPS server whose every wait ends at a deadline, and
// the one request-and-answer exchange the spooler makes on it.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <memory>

namespace printer::cups_io {

using Clock = std::chrono::steady_clock;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

bool is_success(ipp_status_t status);

/// The IPP status of a request that got no IPP answer, from the connection's
/// HTTP status: an HTTP refusal that the server did send gets the IPP status
/// CUPS gives it; no answer at all (the connection refused, lost or timed
/// out) is "service unavailable", as for a server that is not running.
ipp_status_t status_without_answer(http_status_t status);

/// A connection of its own to the server that CUPS_SERVER or client.conf
/// names. Connecting, sending and waiting for an answer all end at the
/// deadline; a connection attempt made after it still gets a short moment.
class Connection {
 public:
  explicit Connection(Clock::time_point deadline);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// Whether the first connection attempt reached the server.
  bool ok() const { return connected_; }
  http_t* http() const { return http_; }
  bool expired() const { return Clock::now() >= deadline_; }

  /// Drops the connection, abandoning any unfinished request on it, and
  /// connects again; false when the server cannot be reached.
  bool reconnect();

 private:
  static int keep_waiting(http_t* http, void* self);
  int connect_ms() const;

  Clock::time_point deadline_;
  http_t* http_ = nullptr;
  bool connected_ = false;
};

/// The server's answer to one request.
struct Answer {
  Ipp response;         // null when no IPP answer came
  ipp_status_t status;  // the answer's status, or status_without_answer()
};

/// Sends `request` to `resource` on `connection` and reads the answer.
/// libcups sends it again only to authenticate; a request whose answer is
/// lost is not repeated.
Answer ask(Connection& connection, Ipp request, const char* resource);

}  // namespace printer::cups_io
