/*
 * Connection wraps a libcups HTTP connection whose time-out callback is polled every wait step and
 * gives up once the deadline has passed. This bounds connecting, sending and reading. ask sends
 * one IPP request on it. When no IPP answer comes, it turns the connection's HTTP status into an
 * IPP status.
 */
#include "printer/cups/connection.hpp"

#include <algorithm>

namespace printer::cups_io {
namespace {

// How often a wait checks the deadline, and the least time a connection
// attempt gets.
constexpr double kWaitStepSeconds = 0.25;
constexpr auto kShortestConnect = std::chrono::milliseconds(250);

}  // namespace

// This relies on every successful IPP status being numbered at or below the last success code, and
// every error above it.
bool is_success(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

ipp_status_t status_without_answer(http_status_t status) {
  switch (status) {
    case HTTP_STATUS_BAD_REQUEST:
      return IPP_STATUS_ERROR_BAD_REQUEST;
    case HTTP_STATUS_UNAUTHORIZED:
      return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
    case HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED:
      return IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
    case HTTP_STATUS_FORBIDDEN:
      return IPP_STATUS_ERROR_FORBIDDEN;
    case HTTP_STATUS_NOT_FOUND:
      return IPP_STATUS_ERROR_NOT_FOUND;
    case HTTP_STATUS_REQUEST_TOO_LARGE:
      return IPP_STATUS_ERROR_REQUEST_VALUE;
    case HTTP_STATUS_NOT_IMPLEMENTED:
      return IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
    case HTTP_STATUS_NOT_SUPPORTED:
      return IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED;
    case HTTP_STATUS_UPGRADE_REQUIRED:
      return IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED;
    case HTTP_STATUS_CUPS_PKI_ERROR:
      return IPP_STATUS_ERROR_CUPS_PKI;
    default:
      // HTTP_STATUS_ERROR (no answer: refused, lost or timed out) and any unmapped status land
      // here.
      return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  }
}

Connection::Connection(Clock::time_point deadline) : deadline_(deadline) {
  // Created unconnected, so that the time-out is in place for the first
  // connection as for every later one.
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
  // With no http_t, connected_ stays false and reconnect() also fails.
  if (!http_) return;
  // The callback keeps `this`. Connection can be neither copied nor moved, so the pointer stays
  // valid while http_ lives.
  httpSetTimeout(http_, kWaitStepSeconds, &Connection::keep_waiting, this);
  connected_ = httpReconnect2(http_, connect_ms(), nullptr) == 0;
}

Connection::~Connection() {
  if (http_) httpClose(http_);
}

bool Connection::reconnect() { return http_ && httpReconnect2(http_, connect_ms(), nullptr) == 0; }

// libcups keeps waiting while this returns nonzero and abandons the wait when it returns 0.
int Connection::keep_waiting(http_t*, void* self) { return !static_cast<Connection*>(self)->expired(); }

int Connection::connect_ms() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  // With 40 ms left, or with the deadline already past (a negative value), the attempt still gets
  // 250 ms. With 3 s left, it gets 3000.
  return static_cast<int>(std::max(left, std::chrono::milliseconds(kShortestConnect)).count());
}

Answer ask(Connection& connection, Ipp request, const char* resource) {
  // cupsDoRequest takes the request and frees it.
  Ipp response(cupsDoRequest(connection.http(), request.release(), resource));
  // For example, a 404 from the server becomes IPP "not found", and a dropped connection becomes
  // "service unavailable".
  if (!response) return {nullptr, status_without_answer(httpGetStatus(connection.http()))};
  const ipp_status_t status = ippGetStatusCode(response.get());
  return {std::move(response), status};
}

}  // namespace printer::cups_io
