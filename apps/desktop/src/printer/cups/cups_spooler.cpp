#include "printer/cups/cups_spooler.hpp"

#include <cups/cups.h>

#include <cstring>
#include <string>
#include <vector>

namespace printer {
namespace {

constexpr int kConnectTimeoutMs = 30000;

/// What last_error() reports: the IPP status of the thread's last failure.
thread_local std::uint32_t last_status = IPP_STATUS_OK;

bool failed(ipp_status_t status) {
  last_status = status;
  return false;
}
bool failed_with_cups_error() { return failed(cupsLastError()); }

bool is_success(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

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

/// One open printer: its own connection to the server and, once the
/// document has started, the job that carries it.
struct OpenedPrinter {
  http_t* http = nullptr;
  std::string queue;
  int job_id = 0;
  std::string title;
  bool request_open = false;       // a Send-Document request is under way
  bool connection_broken = false;  // a request broke off; reconnect before the next
  bool accepted = false;           // the server took the whole document

  ~OpenedPrinter() {
    if (http) httpClose(http);
  }
};

OpenedPrinter* opened(PrinterHandle handle) { return reinterpret_cast<OpenedPrinter*>(handle); }

/// Withdraws a job whose document did not arrive whole, so that the server
/// neither prints a part of it nor keeps it held.
ipp_status_t cancel_job(OpenedPrinter& p) {
  if (p.request_open || p.connection_broken) {
    // Dropping the connection aborts an unfinished document on the server.
    p.request_open = false;
    p.connection_broken = false;
    if (httpReconnect2(p.http, kConnectTimeoutMs, nullptr) != 0) return cupsLastError();
  }
  return cupsCancelJob2(p.http, p.queue.c_str(), p.job_id, 0);
}

class CupsSpooler final : public Spooler {
 public:
  bool enum_printers(std::span<std::byte> buffer, std::size_t& needed, std::size_t& count) override {
    needed = 0;
    count = 0;
    Dests list;
    list.count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list.dests);
    if (list.count == 0 && !is_success(cupsLastError())) return failed_with_cups_error();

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
    last_status = IPP_STATUS_OK;
    return true;
  }

  bool default_printer(std::span<char> buffer, std::size_t& size) override {
    size = 0;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return failed_with_cups_error();
    const std::string name = dest_name(*dest);
    cupsFreeDests(1, dest);
    size = name.size() + 1;
    if (buffer.size() < size) return failed(IPP_STATUS_ERROR_INTERNAL);
    std::memcpy(buffer.data(), name.c_str(), size);
    last_status = IPP_STATUS_OK;
    return true;
  }

  bool open_printer(const char* name, PrinterHandle& handle) override {
    auto p = std::make_unique<OpenedPrinter>();
    p->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           kConnectTimeoutMs, nullptr);
    if (!p->http) return failed_with_cups_error();

    // "queue/instance" names an instance of the queue.
    const std::string full = name;
    const auto slash = full.find('/');
    p->queue = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    cups_dest_t* dest =
        cupsGetNamedDest(p->http, p->queue.c_str(), slash == std::string::npos ? nullptr : instance.c_str());
    if (!dest) return failed_with_cups_error();
    cupsFreeDests(1, dest);

    handle = static_cast<PrinterHandle>(reinterpret_cast<std::uintptr_t>(p.release()));
    last_status = IPP_STATUS_OK;
    return true;
  }

  bool start_doc(PrinterHandle handle, const DocInfo& doc) override {
    OpenedPrinter& p = *opened(handle);
    if (p.job_id != 0) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    if (doc.output != nullptr || doc.datatype == nullptr || std::strcmp(doc.datatype, "RAW") != 0)
      return failed(IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
    p.title = doc.name ? doc.name : "";
    p.job_id = cupsCreateJob(p.http, p.queue.c_str(), p.title.c_str(), 0, nullptr);
    if (p.job_id == 0) return failed_with_cups_error();
    p.accepted = false;
    last_status = IPP_STATUS_OK;
    return true;
  }

  // The page is the job's one document: it opens the Send-Document request
  // that the write then completes.
  bool start_page(PrinterHandle handle) override {
    OpenedPrinter& p = *opened(handle);
    if (p.job_id == 0 || p.request_open || p.accepted) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    if (cupsStartDocument(p.http, p.queue.c_str(), p.job_id, p.title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      p.connection_broken = true;
      return failed_with_cups_error();
    }
    p.request_open = true;
    last_status = IPP_STATUS_OK;
    return true;
  }

  // The bytes count as written once the server has accepted the document
  // they make up; a document it refuses (an empty one, for instance) was
  // not written at all.
  bool write(PrinterHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override {
    written = 0;
    OpenedPrinter& p = *opened(handle);
    if (!p.request_open) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    if (!bytes.empty() && cupsWriteRequestData(p.http, reinterpret_cast<const char*>(bytes.data()),
                                               bytes.size()) != HTTP_STATUS_CONTINUE) {
      const ipp_status_t status = cupsLastError();
      return failed(is_success(status) ? IPP_STATUS_ERROR_SERVICE_UNAVAILABLE : status);
    }
    const ipp_status_t status = cupsFinishDocument(p.http, p.queue.c_str());
    p.request_open = false;
    if (!is_success(status)) return failed(status);
    p.accepted = true;
    written = bytes.size();
    last_status = IPP_STATUS_OK;
    return true;
  }

  bool end_page(PrinterHandle) override {
    last_status = IPP_STATUS_OK;
    return true;
  }

  bool end_doc(PrinterHandle handle) override {
    OpenedPrinter& p = *opened(handle);
    if (p.job_id == 0) return failed(IPP_STATUS_ERROR_NOT_POSSIBLE);
    ipp_status_t status = IPP_STATUS_OK;
    if (!p.accepted) status = cancel_job(p);
    p.job_id = 0;
    p.accepted = false;
    if (!is_success(status)) return failed(status);
    last_status = IPP_STATUS_OK;
    return true;
  }

  bool close_printer(PrinterHandle handle) override {
    std::unique_ptr<OpenedPrinter> p(opened(handle));
    if (p->job_id != 0 && !p->accepted) cancel_job(*p);
    last_status = IPP_STATUS_OK;
    return true;
  }

  std::uint32_t last_error() override { return last_status; }
};

}  // namespace

std::shared_ptr<Spooler> buat_spooler_cups() { return std::make_shared<CupsSpooler>(); }

}  // namespace printer
