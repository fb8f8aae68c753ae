#include "printer/printer.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <utility>

#include "printer/utf8.hpp"

namespace printer {
namespace {

constexpr const char* kDocumentName = "Struk kasir";
constexpr const char* kDataType = "RAW";

std::string kode(std::uint32_t error) { return " (kode " + std::to_string(error) + ")"; }

/// Text of a name the spooler handed out: up to the first NUL, repaired.
std::string spooler_text(const char* name) { return name ? utf8_lossy(name) : std::string(); }

/// The spooler objects of one job, opened and ended in strict nesting. The
/// job makes every call itself, in the order the spooler expects; should it
/// leave early (an exception), whatever is still open is ended here,
/// innermost first.
class Job {
 public:
  Job(Spooler& spooler, PrinterHandle opened) : spooler_(spooler), handle_(opened) {}
  ~Job() {
    try {
      if (page_) spooler_.end_page(handle_);
      if (document_) spooler_.end_doc(handle_);
      if (open_) spooler_.close_printer(handle_);
    } catch (...) {
      // Nothing more can be ended; the job's own failure is what gets answered.
    }
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  bool start_doc(const DocInfo& doc) { return document_ = spooler_.start_doc(handle_, doc); }
  bool start_page() { return page_ = spooler_.start_page(handle_); }
  bool write(std::span<const std::uint8_t> bytes, std::size_t& written) {
    return spooler_.write(handle_, bytes, written);
  }
  void end_page() {
    page_ = false;
    spooler_.end_page(handle_);
  }
  void end_doc() {
    document_ = false;
    spooler_.end_doc(handle_);
  }
  void close() {
    open_ = false;
    spooler_.close_printer(handle_);
  }

 private:
  Spooler& spooler_;
  PrinterHandle handle_;
  bool open_ = true;
  bool document_ = false;
  bool page_ = false;
};

std::vector<std::string> read_names(std::span<const std::byte> buffer, std::size_t count) {
  count = std::min(count, buffer.size() / sizeof(PrinterInfo));
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    PrinterInfo info;
    std::memcpy(&info, buffer.data() + i * sizeof(PrinterInfo), sizeof info);
    names.push_back(spooler_text(info.name));
  }
  return names;
}

std::optional<std::string> read_default(Spooler& spooler) {
  std::size_t size = 0;
  spooler.default_printer({}, size);
  if (size == 0) return std::nullopt;
  std::vector<char> name(size, '\0');
  if (!spooler.default_printer(name, size)) return std::nullopt;
  return utf8_lossy(std::string_view(name.data(), strnlen(name.data(), name.size())));
}

}  // namespace

nlohmann::ordered_json ke_json(const PrinterList& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["printers"] = list.printers;
  out["bawaan"] = list.bawaan ? nlohmann::ordered_json(*list.bawaan) : nlohmann::ordered_json(nullptr);
  return out;
}

shell::Result<PrinterList> daftar_printer(Spooler& spooler) {
  PrinterList list;
  std::size_t needed = 0, count = 0;
  spooler.enum_printers({}, needed, count);  // size query; its result tells nothing more
  if (needed > 0) {
    std::vector<std::byte> buffer(needed);  // zero-filled, exactly the size asked for
    if (!spooler.enum_printers(buffer, needed, count))
      return shell::fail("Daftar printer tidak bisa dibaca" + kode(spooler.last_error()));
    list.printers = read_names(buffer, count);
  }
  list.bawaan = read_default(spooler);
  return list;
}

shell::Status kirim_ke_printer(Spooler& spooler, const std::string& name, std::span<const std::uint8_t> bytes,
                               std::chrono::steady_clock::time_point asked) {
  PrinterHandle handle{};
  if (!spooler.open_printer(name.c_str(), asked, handle))
    return shell::fail("Printer \"" + name + "\" tidak bisa dibuka" + kode(spooler.last_error()));
  Job job(spooler, handle);

  shell::Status result = shell::ok();
  if (!job.start_doc(DocInfo{kDocumentName, nullptr, kDataType})) {
    result = shell::fail("Dokumen cetak tidak bisa dimulai" + kode(spooler.last_error()));
  } else {
    // One page, one write of the whole stream; the page and the document
    // are ended whether or not it went through.
    std::size_t written = 0;
    const bool sent = job.start_page() && job.write(bytes, written);
    const std::uint32_t error = spooler.last_error();
    job.end_page();
    job.end_doc();
    if (!sent || written != bytes.size())
      result = shell::fail("Struk tidak terkirim ke printer" + kode(error));
  }
  job.close();
  return result;
}

void cetak_raw(shell::Runtime& runtime, std::shared_ptr<Spooler> spooler, std::string printer,
               std::vector<std::uint8_t> data, std::function<void(shell::Status)> done) {
  const auto asked = std::chrono::steady_clock::now();
  if (trim_white_space(printer).empty()) {
    done(shell::fail("Printer struk belum dipilih"));
    return;
  }
  // One answer, whatever happens to the job or to the runtime's threads.
  struct Answer {
    std::function<void(shell::Status)> done;
    std::atomic_flag given;
    void operator()(shell::Status status) {
      if (!given.test_and_set()) done(std::move(status));
    }
  };
  auto answer = std::make_shared<Answer>(std::move(done));
  auto job = [&runtime, answer, asked, spooler = std::move(spooler), printer = std::move(printer),
              data = std::move(data)]() mutable {
    shell::Status status = shell::ok();
    try {
      status = kirim_ke_printer(*spooler, printer, data, asked);
    } catch (const std::exception& e) {
      status = shell::fail(std::string("Pencetakan terhenti: ") + e.what());
    } catch (...) {
      status = shell::fail("Pencetakan terhenti: print job ended by an unknown exception");
    }
    try {
      runtime.spawn([answer, status]() mutable { (*answer)(std::move(status)); });
    } catch (const std::exception&) {
      (*answer)(std::move(status));  // no worker to be had: answer from here
    }
  };
  try {
    runtime.spawn_blocking(std::move(job));
  } catch (const std::exception& e) {
    (*answer)(shell::fail(std::string("Pencetakan terhenti: ") + e.what()));
  }
}

}  // namespace printer
