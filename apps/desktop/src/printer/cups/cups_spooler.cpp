#include "printer/cups/cups_spooler.hpp"

#include <cups/cups.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "printer/cups/connection.hpp"

namespace printer {
namespace {

using cups_io::Answer;
using cups_io::ask;
using cups_io::Clock;
using cups_io::Connection;
using cups_io::Ipp;
using cups_io::is_success;
using cups_io::status_without_answer;

/// Between two attempts to cancel a job on a server that does not answer.
constexpr auto kCancelRetry = std::chrono::milliseconds(100);

/// What last_error() reports: the IPP status of the thread's last failure.
thread_local std::uint32_t last_status = IPP_STATUS_OK;

bool failed(ipp_status_t status) {
  last_status = status;
  return false;
}
bool succeeded() {
  last_status = IPP_STATUS_OK;
  return true;
}

std::string dest_name(const cups_dest_t& dest) {
  std::string name = dest.name ? dest.name : "";
  if (dest.instance) name.append("/").append(dest.instance);
  return name;
}

struct Dests {
  int count = 0;
  cups_dest_t* dests = nullptr;
  ~Dests() { cupsFreeDests(count, dests); }
};

/// CUPS's destinations as cupsGetDests2 reads them on `connection`: the
/// server's queues and the instances of them that lpoptions (the server's,
/// then the user's) defines. A success status, or why there is no list.
ipp_status_t read_dests(const Connection& connection, Dests& list) {
  list.count = cupsGetDests2(connection.http(), &list.dests);
  if (list.count > 0) return IPP_STATUS_OK;
  // cupsGetDests2 sets no status of its own for an empty list: whether
  // the server answered at all shows on the connection.
  if (httpGetStatus(connection.http()) == HTTP_STATUS_ERROR) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  return cupsLastError();
}

/// Whether `instance` of `queue` is one of CUPS's destinations, matched as
/// CUPS matches them (without regard to case): a success status, "not
/// found", or why the destinations could not be read.
ipp_status_t find_instance(const Connection& connection, const std::string& queue,
                           const std::string& instance) {
  Dests list;
  const ipp_status_t status = read_dests(connection, list);
  if (!is_success(status)) return status;
  if (!cupsGetDest(queue.c_str(), instance.c_str(), list.count, list.dests))
    return IPP_STATUS_ERROR_NOT_FOUND;
  return IPP_STATUS_OK;
}

/// A request about queue `queue`, made by this user.
Ipp queue_request(ipp_op_t operation, const std::string& queue) {
  Ipp request(ippNewRequest(operation));
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

/// One open printer: its own connection to the server and, once the
/// document has started, the job that carries it.
struct OpenedPrinter {
  explicit OpenedPrinter(Clock::time_point deadline) : connection(deadline) {}

  Connection connection;
  std::string queue;
  std::string resource;  // "/printers/QUEUE"
  int job_id = 0;
  std::string title;
  bool request_open = false;  // the Send-Document request is under way
  bool broken = false;        // a request broke off; connect again before the next
  bool accepted = false;      // the server answered the whole document with success
};

OpenedPrinter* opened(PrinterHandle handle) { return reinterpret_cast<OpenedPrinter*>(handle); }

/// Withdraws a job whose document was not written, so that the server
/// neither prints a part of it, nor keeps it held, nor prints it once it is
/// running again. A server that does not answer is asked again until it
/// does or the job's time is up. The server's answer, or 1282.
ipp_status_t cancel_job(OpenedPrinter& p) {
  for (;;) {
    if (p.request_open || p.broken) {
      // Dropping the connection abandons an unfinished document.
      p.request_open = false;
      p.broken = !p.connection.reconnect();
    }
    if (!p.broken) {
      Ipp request = queue_request(IPP_OP_CANCEL_JOB, p.queue);
      ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", p.job_id);
      const Answer answer = ask(p.connection, std::move(request), "/jobs/");
      // Any other answer is final: cancelled, or nothing left to cancel.
      if (answer.status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return answer.status;
      p.broken = true;
    }
    if (p.connection.expired()) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    std::this_thread::sleep_for(kCancelRetry);
  }
}

class CupsSpooler final : public Spooler {
 public:
  explicit CupsSpooler(CupsWaits waits) : waits_(waits) {}

  bool enum_printers(std::span<std::byte> buffer, std::size_t& needed, std::size_t& count) override {
    needed = 0;
    count = 0;
    Connection connection(Clock::now() + waits_.list);
    if (!connection.ok()) return failed(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    Dests list;
    const ipp_status_t status = read_dests(connection, list);
    if (!is_success(status)) return failed(status);

    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(dest_name(list.dests[i]));
    needed = names.size() * sizeof(PrinterInfo);
    for (const auto& n : names) needed += n.size() + 1;
    count = names.size();
    // The list outgrew the buffer, perhaps since the size query: CUPS has no
    // status of its own for that, so it is the client's internal error.
    if (buffer.size() < needed) return failed(IPP_STATUS_ERROR_INTERNAL);

    std::byte* text = buffer.data() + names.size() * sizeof(PrinterInfo);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const PrinterInfo info{reinterpret_cast<const char*>(text)};
      std::memcpy(buffer.data() + i * sizeof(PrinterInfo), &info, sizeof info);
      std::memcpy(text, names[i].c_str(), names[i].size() + 1);
      text += names[i].size() + 1;
    }
    return succeeded();
  }

  bool default_printer(std::span<char> buffer, std::size_t& size) override {
    size = 0;
    Connection connection(Clock::now() + waits_.list);
    if (!connection.ok()) return failed(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    cups_dest_t* dest = cupsGetNamedDest(connection.http(), nullptr, nullptr);
    if (!dest) {
      return failed(httpGetStatus(connection.http()) == HTTP_STATUS_ERROR
                        ? IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                        : cupsLastError());
    }
    const std::string name = dest_name(*dest);
    cupsFreeDests(1, dest);
    size = name.size() + 1;
    if (buffer.size() < size) return failed(IPP_STATUS_ERROR_INTERNAL);
    std::memcpy(buffer.data(), name.c_str(), size);
    return succeeded();
  }

  bool open_printer(const char* name, Clock::time_point asked, PrinterHandle& handle) override {
    // The job's time runs from the print's request. One that waited for a
    // thread until it was up gets the answer of a server that did not
    // answer in time, without asking the server.
    const Clock::time_point deadline = asked + waits_.job;
    if (Clock::now() >= deadline) return failed(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    auto p = std::make_unique<OpenedPrinter>(deadline);
    if (!p->connection.ok()) return failed(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);

    // "queue/instance" names an instance of the queue: its options are the
    // client's (lpoptions), the queue is the server's. It opens only as a
    // destination that the printer list shows; else whatever follows the
    // slash would print on the queue unnoticed.
    const std::string full = name;
    const auto slash = full.find('/');
    p->queue = full.substr(0, slash);
    if (slash != std::string::npos) {
      const ipp_status_t status = find_instance(p->connection, p->queue, full.substr(slash + 1));
      if (!is_success(status)) return failed(status);
    }
    p->resource = "/printers/" + p->queue;
    Ipp request = queue_request(IPP_OP_GET_PRINTER_ATTRIBUTES, p->queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    const Answer answer = ask(p->connection, std::move(request), "/");
    if (!is_success(answer.status)) return failed(answer.status);

    handle = static_cast<PrinterHandle>(reinterpret_cast<std::uintptr_t>(p.release()));
    return succeeded();
  }

  bool start_doc(PrinterHandle handle, const DocInfo& doc) override {
    OpenedPrinter& p = *opened(handle);
    if (p.job_id != 0) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    if (doc.output != nullptr || doc.datatype == nullptr || std::strcmp(doc.datatype, "RAW") != 0)
      return failed(IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
    p.title = doc.name ? doc.name : "";
    Ipp request = queue_request(IPP_OP_CREATE_JOB, p.queue);
    if (!p.title.empty())
      ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, p.title.c_str());
    const Answer answer = ask(p.connection, std::move(request), p.resource.c_str());
    if (!is_success(answer.status)) {
      // Whether a job was made is unknown; one that was has no document and
      // cannot print.
      if (!answer.response) p.broken = true;
      return failed(answer.status);
    }
    ipp_attribute_t* id = ippFindAttribute(answer.response.get(), "job-id", IPP_TAG_INTEGER);
    if (!id || ippGetInteger(id, 0) <= 0) return failed(IPP_STATUS_ERROR_INTERNAL);
    p.job_id = ippGetInteger(id, 0);
    p.accepted = false;
    return succeeded();
  }

  // The page is the job's one document: it opens the Send-Document request
  // that the write then completes.
  bool start_page(PrinterHandle handle) override {
    OpenedPrinter& p = *opened(handle);
    if (p.job_id == 0 || p.request_open || p.accepted) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    const http_status_t sent = cupsStartDocument(p.connection.http(), p.queue.c_str(), p.job_id,
                                                 p.title.c_str(), CUPS_FORMAT_RAW, 1);
    if (sent != HTTP_STATUS_CONTINUE) {
      p.broken = true;
      return failed(status_without_answer(sent));
    }
    p.request_open = true;
    return succeeded();
  }

  // The bytes count as written only once the server's answer to the
  // document they make up has been read and is a success: a document it
  // refuses (an empty one, for instance) or never answers was not written.
  bool write(PrinterHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override {
    written = 0;
    OpenedPrinter& p = *opened(handle);
    if (!p.request_open) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    http_t* http = p.connection.http();
    p.request_open = false;
    if (!bytes.empty()) {
      const http_status_t sent =
          cupsWriteRequestData(http, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (sent != HTTP_STATUS_CONTINUE) {
        p.broken = true;
        return failed(status_without_answer(sent));
      }
    }
    const Ipp response(cupsGetResponse(http, p.resource.c_str()));
    if (!response) {
      p.broken = true;
      return failed(status_without_answer(httpGetStatus(http)));
    }
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (!is_success(status)) return failed(status);
    p.accepted = true;
    written = bytes.size();
    return succeeded();
  }

  bool end_page(PrinterHandle) override { return succeeded(); }

  bool end_doc(PrinterHandle handle) override {
    OpenedPrinter& p = *opened(handle);
    if (p.job_id == 0) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    ipp_status_t status = IPP_STATUS_OK;
    if (!p.accepted) status = cancel_job(p);
    p.job_id = 0;
    p.accepted = false;
    return is_success(status) ? succeeded() : failed(status);
  }

  bool close_printer(PrinterHandle handle) override {
    std::unique_ptr<OpenedPrinter> p(opened(handle));
    if (p->job_id != 0 && !p->accepted) cancel_job(*p);
    return succeeded();
  }

  std::uint32_t last_error() override { return last_status; }

 private:
  CupsWaits waits_;
};

}  // namespace

std::shared_ptr<Spooler> buat_spooler_cups(CupsWaits waits) { return std::make_shared<CupsSpooler>(waits); }

}  // namespace printer
