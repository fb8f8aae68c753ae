// A spooler for tests that acts on the print server at chosen points of a
// print job: just before one of the job's calls, while the job's thread is
// inside it, or just after it returned.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "printer/spooler.hpp"

namespace printer::test_support {

enum class JobCall { kOpen, kStartDoc, kStartPage, kWrite, kEndDoc };

enum class Moment {
  kBefore,   // on the job's thread, before the call starts
  kDuring,   // on a thread of its own as the call starts
  kWaiting,  // on a thread of its own once the job's thread, inside the call, sleeps
             // waiting for the connection (for an answer, or for room to send)
  kAfter,    // on the job's thread, once the call has returned
};

struct Point {
  JobCall call;
  Moment moment;
  std::function<std::string()> action;  // an empty answer, or what went wrong
};

/// Passes every call to `inner` and runs the points' actions around them.
class SteppedSpooler final : public Spooler {
 public:
  SteppedSpooler(std::shared_ptr<Spooler> inner, std::vector<Point> points);

  /// What went wrong: an action's own failure, or a point whose moment never
  /// came (a call that did not wait, or was never made).
  std::vector<std::string> problems() const;

  bool enum_printers(std::span<std::byte> buffer, std::size_t& needed, std::size_t& count) override;
  bool default_printer(std::span<char> buffer, std::size_t& size) override;
  bool open_printer(const char* name, std::chrono::steady_clock::time_point asked,
                    PrinterHandle& handle) override;
  bool start_doc(PrinterHandle handle, const DocInfo& doc) override;
  bool start_page(PrinterHandle handle) override;
  bool write(PrinterHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
  bool end_page(PrinterHandle handle) override;
  bool end_doc(PrinterHandle handle) override;
  bool close_printer(PrinterHandle handle) override;
  std::uint32_t last_error() override;

 private:
  bool around(JobCall call, const std::function<bool()>& inner_call);
  void act(const Point& point);

  std::shared_ptr<Spooler> inner_;
  std::vector<Point> points_;
  mutable std::mutex mutex_;
  std::vector<bool> done_;
  std::vector<std::string> failures_;
};

}  // namespace printer::test_support
