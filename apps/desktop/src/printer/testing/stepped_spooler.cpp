/*
 * Wraps another Spooler and runs test actions at chosen moments of its job calls: before the call,
 * on a helper thread during it, once the calling thread blocks on a connection, or after it
 * returns. Each Point fires at most once. done_ marks the points that fired and failures_ collects
 * the action messages, both under mutex_. problems() reports the failures plus every point that
 * never fired. The enumeration calls, end_page, close_printer and last_error go straight to the
 * inner spooler.
 */
#include "printer/testing/stepped_spooler.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace printer::test_support {
namespace {

using namespace std::chrono_literals;

// Gives call names for the messages; "?" covers a value the switch does not list.
const char* name_of(JobCall call) {
  switch (call) {
    case JobCall::kOpen:
      return "open_printer";
    case JobCall::kStartDoc:
      return "start_doc";
    case JobCall::kStartPage:
      return "start_page";
    case JobCall::kWrite:
      return "write";
    case JobCall::kEndDoc:
      return "end_doc";
  }
  return "?";
}

/// Whether thread `tid` of this process sleeps in a call that waits for a
/// connection: for the server to answer or to take more bytes.
bool waits_for_connection(pid_t tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  std::ifstream stat(task + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows ") " after the command name; rfind is used because the name itself
  // may contain ')'. For "12 (a) b) S 1", the last ')' is followed by " S". 'S' is an
  // interruptible sleep.
  const auto paren = text.rfind(')');
  if (paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'S') return false;
  // The first field of the syscall file is the number of the call the thread is blocked in; if it
  // cannot be read, -1 stays and matches nothing.
  long number = -1;
  std::ifstream(task + "/syscall") >> number;
  for (long waiting : {
#ifdef SYS_poll
           static_cast<long>(SYS_poll),
#endif
#ifdef SYS_select
           static_cast<long>(SYS_select),
#endif
           static_cast<long>(SYS_ppoll), static_cast<long>(SYS_pselect6), static_cast<long>(SYS_read),
           static_cast<long>(SYS_recvfrom), static_cast<long>(SYS_recvmsg), static_cast<long>(SYS_write),
           static_cast<long>(SYS_sendto), static_cast<long>(SYS_sendmsg)})
    if (number == waiting) return true;
  return false;
}

}  // namespace

// done_ holds one flag per point, at the same index.
SteppedSpooler::SteppedSpooler(std::shared_ptr<Spooler> inner, std::vector<Point> points)
    : inner_(std::move(inner)), points_(std::move(points)), done_(points_.size(), false) {}

std::vector<std::string> SteppedSpooler::problems() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out = failures_;
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (!done_[i]) out.push_back(std::string("no moment for the action at ") + name_of(points_[i].call));
  return out;
}

void SteppedSpooler::act(const Point& point) {
  // The action runs outside the lock, so a slow action does not block the bookkeeping of other
  // points; the index comes from the pointer difference, so point must be an element of points_.
  const std::string failure = point.action();
  std::lock_guard lock(mutex_);
  done_[&point - points_.data()] = true;
  if (!failure.empty()) failures_.push_back(std::string(name_of(point.call)) + ": " + failure);
}

bool SteppedSpooler::around(JobCall call, const std::function<bool()>& inner_call) {
  // Picks the unfired points for this call and moment under the lock, but they are acted on after
  // the lock is released.
  auto at = [&](Moment moment) {
    std::vector<const Point*> due;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < points_.size(); ++i)
      if (!done_[i] && points_[i].call == call && points_[i].moment == moment) due.push_back(&points_[i]);
    return due;
  };
  for (const Point* p : at(Moment::kBefore)) act(*p);

  // The caller's thread id is taken before the helpers start, because the kWaiting helpers watch
  // this thread.
  const pid_t job_thread = static_cast<pid_t>(syscall(SYS_gettid));
  std::atomic<bool> returned{false};
  std::vector<std::thread> helpers;
  // kDuring actions start before the inner call and run with no ordering against it.
  for (const Point* p : at(Moment::kDuring)) helpers.emplace_back([this, p] { act(*p); });
  for (const Point* p : at(Moment::kWaiting)) {
    helpers.emplace_back([this, p, job_thread, &returned] {
      // Polls every 1 ms for up to 10 s and fires unless the call has already returned, so a
      // timeout still fires the point. A call that returns first leaves the point unfired, and
      // problems() then reports it.
      const auto until = std::chrono::steady_clock::now() + 10s;
      while (!returned && !waits_for_connection(job_thread) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
      if (!returned) act(*p);
    });
  }
  const bool result = inner_call();
  // Set before the joins so waiting helpers stop polling; the joins finish every action before the
  // kAfter points run, and they keep the helpers from outliving returned.
  returned = true;
  for (auto& helper : helpers) helper.join();

  // kAfter points run whether or not the inner call succeeded.
  for (const Point* p : at(Moment::kAfter)) act(*p);
  return result;
}

bool SteppedSpooler::enum_printers(std::span<std::byte> buffer, std::size_t& needed, std::size_t& count) {
  return inner_->enum_printers(buffer, needed, count);
}
bool SteppedSpooler::default_printer(std::span<char> buffer, std::size_t& size) {
  return inner_->default_printer(buffer, size);
}
bool SteppedSpooler::open_printer(const char* name, std::chrono::steady_clock::time_point asked,
                                  PrinterHandle& handle) {
  return around(JobCall::kOpen, [&] { return inner_->open_printer(name, asked, handle); });
}
bool SteppedSpooler::start_doc(PrinterHandle handle, const DocInfo& doc) {
  return around(JobCall::kStartDoc, [&] { return inner_->start_doc(handle, doc); });
}
bool SteppedSpooler::start_page(PrinterHandle handle) {
  return around(JobCall::kStartPage, [&] { return inner_->start_page(handle); });
}
bool SteppedSpooler::write(PrinterHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) {
  return around(JobCall::kWrite, [&] { return inner_->write(handle, bytes, written); });
}
bool SteppedSpooler::end_page(PrinterHandle handle) { return inner_->end_page(handle); }
bool SteppedSpooler::end_doc(PrinterHandle handle) {
  return around(JobCall::kEndDoc, [&] { return inner_->end_doc(handle); });
}
bool SteppedSpooler::close_printer(PrinterHandle handle) { return inner_->close_printer(handle); }
std::uint32_t SteppedSpooler::last_error() { return inner_->last_error(); }

}  // namespace printer::test_support
