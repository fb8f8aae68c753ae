// The print spooler as the printing code sees it: nine calls and the last
// error number, in the shape of a raw-document spooler. Implementations:
// cups/ (this machine's CUPS), and the tests' fakes.
//
// Every call reports success as true. After a failed call, last_error() on
// the same thread gives the spooler's number for the failure.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace printer {

/// An open printer. Only the spooler that handed it out looks inside.
enum class PrinterHandle : std::uintptr_t {};

/// One printer of the enumeration, as laid out in the caller's buffer.
struct PrinterInfo {
  /// NUL-terminated name, stored further on in the same buffer; null when
  /// the entry has no name.
  const char* name;
};

/// The document a job consists of, given when it starts.
struct DocInfo {
  const char* name;      // the document's (and job's) title
  const char* output;    // output file; null sends the document to the printer
  const char* datatype;  // "RAW": the bytes go to the device as they are
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  /// Lists the installed printers. `needed` is set to the bytes the whole
  /// list takes and `count` to its number of entries; when `buffer` holds at
  /// least `needed` bytes, it receives `count` PrinterInfo records (copied
  /// in byte by byte, so the buffer needs no alignment) followed by the
  /// names they point to; otherwise the call fails. An empty buffer makes it
  /// the size query.
  virtual bool enum_printers(std::span<std::byte> buffer, std::size_t& needed, std::size_t& count) = 0;

  /// The default printer's name with a terminating NUL into `buffer`. `size`
  /// is set to the characters needed, NUL included; 0 when there is no
  /// default printer. Fails when there is none or it does not fit, as with
  /// an empty buffer, the size query.
  virtual bool default_printer(std::span<char> buffer, std::size_t& size) = 0;

  /// Opens the printer of the NUL-terminated UTF-8 `name` for a print that
  /// was asked for at `asked`. A spooler that bounds how long a print waits
  /// for it counts from then, so that a print that waited for a thread has
  /// used up that much of its time.
  virtual bool open_printer(const char* name, std::chrono::steady_clock::time_point asked,
                            PrinterHandle& handle) = 0;
  /// Starts the printer's one document; from here on the spooler holds a job.
  virtual bool start_doc(PrinterHandle handle, const DocInfo& doc) = 0;
  virtual bool start_page(PrinterHandle handle) = 0;
  /// Hands `bytes` to the spooler; `written` is set to the bytes it took.
  virtual bool write(PrinterHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
  virtual bool end_page(PrinterHandle handle) = 0;
  /// Ends the document: a document that was not handed over completely is
  /// withdrawn, so that no unfinished job stays behind.
  virtual bool end_doc(PrinterHandle handle) = 0;
  /// Releases the handle; it is invalid afterwards.
  virtual bool close_printer(PrinterHandle handle) = 0;

  /// The number the calling thread's last failed call of this spooler left.
  virtual std::uint32_t last_error() = 0;
};

}  // namespace printer
