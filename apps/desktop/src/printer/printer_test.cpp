#include "printer/printer.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace printer {
namespace {

using namespace std::chrono_literals;

// Linux caps thread names at 16 bytes including the NUL, so this buffer always holds the whole
// name; tests use it to tell which thread made a spooler call and which one answered.
std::string thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

/// A spooler that records every call and fails the calls it is told to.
/// Its printers and default printer are laid out the way a real spooler
/// lays them out, so the buffers the code hands it are checked for real.
class FakeSpooler final : public Spooler {
 public:
  // Keys both the per-kind call counter and the table of arranged failures.
  enum Call { kEnum, kDefault, kOpen, kStartDoc, kStartPage, kWrite, kEndPage, kEndDoc, kClose };

  // One spooler call as it arrived; `detail` is the text that tests compare against lists such as
  // kWholeJob.
  struct Record {
    Call call;
    std::uintptr_t handle;  // 0 for the calls that take none
    std::string detail;
    std::string thread;
  };

  // What the spooler holds; set before use.
  std::vector<const char*> printers;  // null: an entry without a name
  // Null means there is no default printer: default_printer then reports kFileNotFound with a size
  // of 0.
  const char* default_name = nullptr;
  // Added to `printers` on the second enum_printers call, so that call needs more bytes than the
  // size query reported.
  const char* added_after_size_query = nullptr;  // a printer that appears between the two list calls

  /// Makes the `nth` call of `call` (1 = first, 0 = every one) fail with `error`.
  void fail(Call call, std::uint32_t error, int nth = 0) { failures_[call] = {nth, error}; }
  /// The write succeeds but takes only `bytes`, leaving `error` as the last error.
  void write_short(std::size_t bytes, std::uint32_t error) { short_write_ = {bytes, error}; }
  /// The write throws.
  void write_throws(std::string what) { write_throws_ = std::move(what); }
  /// Runs inside every write, before it answers.
  std::function<void()> in_write;

  // Returns a copy taken under the lock, so callers can loop over it while other jobs keep
  // recording.
  std::vector<Record> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  /// The calls of one job, "open_printer ..." to "close_printer", as text.
  std::vector<std::string> job(std::uintptr_t handle) const {
    std::vector<std::string> out;
    for (const auto& r : records())
      if (r.handle == handle) out.push_back(r.detail);
    return out;
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& r : records()) out.push_back(r.detail);
    return out;
  }

  bool enum_printers(std::span<std::byte> buffer, std::size_t& needed, std::size_t& count) override {
    const int n = record(kEnum, 0, "enum_printers " + std::to_string(buffer.size()));
    // `n` is the 1-based count of enum calls, so 2 means the call that comes after the size query.
    if (n == 2 && added_after_size_query) printers.push_back(added_after_size_query);
    needed = printers.size() * sizeof(PrinterInfo);
    for (const char* p : printers) needed += p ? std::strlen(p) + 1 : 0;
    count = printers.size();
    // The needed size and count are set before the failure check, so a failed call with a buffer
    // still reports them.
    if (auto e = failure(kEnum, n)) {
      // With an empty buffer a failing call reports 0 needed, which makes daftar_printer skip the
      // second call and return an empty list.
      if (buffer.empty()) needed = 0;  // a spooler that cannot be asked knows no size
      return error(*e);
    }
    // Example: printers {"A"} with "B" added on the second call need sizeof(PrinterInfo)*2 + 4
    // bytes, but the buffer holds sizeof(PrinterInfo)+2, so the call fails with 122.
    if (buffer.size() < needed) return error(kInsufficientBuffer);
    // Name strings are packed right after the PrinterInfo array, and each entry points into the
    // caller's own buffer, so read_names must copy the names before that buffer goes away.
    std::byte* text = buffer.data() + printers.size() * sizeof(PrinterInfo);
    for (std::size_t i = 0; i < printers.size(); ++i) {
      PrinterInfo info{nullptr};
      if (printers[i]) {
        info.name = reinterpret_cast<const char*>(text);
        std::memcpy(text, printers[i], std::strlen(printers[i]) + 1);
        text += std::strlen(printers[i]) + 1;
      }
      // Copied bytewise, the same way read_names reads entries back, so no PrinterInfo object is
      // assumed to live in the byte buffer.
      std::memcpy(buffer.data() + i * sizeof info, &info, sizeof info);
    }
    return true;
  }

  bool default_printer(std::span<char> buffer, std::size_t& size) override {
    const int n = record(kDefault, 0, "default_printer " + std::to_string(buffer.size()));
    if (!default_name) {
      size = 0;
      return error(kFileNotFound);
    }
    // Set before the failure check, so even a failing call tells the caller how many bytes the
    // name and its NUL need, for example 2 for "A".
    size = std::strlen(default_name) + 1;
    if (auto e = failure(kDefault, n)) return error(*e);
    if (buffer.size() < size) return error(kInsufficientBuffer);
    std::memcpy(buffer.data(), default_name, size);
    return true;
  }

  bool open_printer(const char* name, std::chrono::steady_clock::time_point, PrinterHandle& handle) override {
    // The number is taken before the failure check, so a failed open still uses one up; on a fresh
    // spooler the first open gets 1.
    const std::uintptr_t h = next_handle_++;
    const int n = record(kOpen, h, "open_printer \"" + std::string(name) + "\"");
    if (auto e = failure(kOpen, n)) return error(*e);
    handle = static_cast<PrinterHandle>(h);
    return true;
  }
  bool start_doc(PrinterHandle handle, const DocInfo& doc) override {
    // A null pointer prints as null, which is why the expected start_doc line shows null for the
    // output field.
    const auto text = [](const char* s) { return s ? "\"" + std::string(s) + "\"" : std::string("null"); };
    return simple(kStartDoc, handle,
                  "start_doc " + text(doc.name) + " " + text(doc.output) + " " + text(doc.datatype));
  }
  bool start_page(PrinterHandle handle) override { return simple(kStartPage, handle, "start_page"); }
  bool write(PrinterHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override {
    const auto h = static_cast<std::uintptr_t>(handle);
    const int n = record(kWrite, h, "write " + std::to_string(bytes.size()));
    {
      // The bytes are stored before in_write, the throw or any arranged failure, so bytes_of shows
      // what was handed over even when the write then fails; a later write on the same handle
      // replaces them.
      std::lock_guard lock(mutex_);
      written_[h].assign(bytes.begin(), bytes.end());
    }
    // Runs outside mutex_, so two jobs can both sit in it at once, as the side-by-side test needs.
    if (in_write) in_write();
    if (write_throws_) throw std::runtime_error(*write_throws_);
    if (auto e = failure(kWrite, n)) return error(*e);
    // A short write still returns true but leaves its code as the last error directly, since
    // nothing failed; kirim_ke_printer then finds written != size and reports that code.
    if (short_write_) {
      written = short_write_->first;
      last_error_ = short_write_->second;
      return true;
    }
    written = bytes.size();
    return true;
  }
  bool end_page(PrinterHandle handle) override { return simple(kEndPage, handle, "end_page"); }
  bool end_doc(PrinterHandle handle) override { return simple(kEndDoc, handle, "end_doc"); }
  bool close_printer(PrinterHandle handle) override { return simple(kClose, handle, "close_printer"); }
  std::uint32_t last_error() override { return last_error_; }

  // An empty vector for a handle that never wrote.
  std::vector<std::uint8_t> bytes_of(std::uintptr_t handle) const {
    std::lock_guard lock(mutex_);
    auto it = written_.find(handle);
    return it == written_.end() ? std::vector<std::uint8_t>{} : it->second;
  }

 private:
  static constexpr std::uint32_t kFileNotFound = 2, kInsufficientBuffer = 122;

  // Returns the 1-based count for this call kind across all handles and threads, which is the
  // number `fail`'s `nth` is matched against.
  int record(Call call, std::uintptr_t handle, std::string detail) {
    std::lock_guard lock(mutex_);
    records_.push_back({call, handle, std::move(detail), thread_name()});
    return ++counts_[call];
  }
  std::optional<std::uint32_t> failure(Call call, int n) const {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(call);
    // An nth of 0 matches every call; otherwise only the call with that exact number fails.
    if (it == failures_.end() || (it->second.first != 0 && it->second.first != n)) return std::nullopt;
    return it->second.second;
  }
  // Records the code for last_error() and gives the false that every failing spooler call returns.
  bool error(std::uint32_t e) {
    last_error_ = e;
    return false;
  }
  bool simple(Call call, PrinterHandle handle, std::string detail) {
    const int n = record(call, static_cast<std::uintptr_t>(handle), std::move(detail));
    if (auto e = failure(call, n)) return error(*e);
    return true;
  }

  // Per thread and shared by all FakeSpooler objects, so each job reads the code its own thread's
  // last call left; kirim_ke_printer has to call last_error() on the thread that made the failing
  // call.
  static thread_local std::uint32_t last_error_;
  mutable std::mutex mutex_;
  std::vector<Record> records_;
  std::map<Call, int> counts_;
  std::map<Call, std::pair<int, std::uint32_t>> failures_;
  std::map<std::uintptr_t, std::vector<std::uint8_t>> written_;
  std::optional<std::pair<std::size_t, std::uint32_t>> short_write_;
  std::optional<std::string> write_throws_;
  // Atomic because two jobs on different pool threads can open printers at the same moment.
  std::atomic<std::uintptr_t> next_handle_{1};
};
// The out-of-class definition that a static thread_local data member needs.
thread_local std::uint32_t FakeSpooler::last_error_ = 0;

/// "null" for success, else the message.
std::string answer(const shell::Status& status) { return status.ok() ? "null" : status.error(); }

/// Runs cetak_raw and waits (bounded) for its one answer.
struct Printed {
  std::string answer;
  std::string thread;  // where `done` ran
};
Printed print(shell::Runtime& runtime, std::shared_ptr<FakeSpooler> spooler, std::string name,
              std::vector<std::uint8_t> data) {
  // The promise is shared so it outlives this frame if `done` runs late; a second answer would
  // make set_value throw, which keeps the one-answer rule checked.
  auto promise = std::make_shared<std::promise<Printed>>();
  auto answered = promise->get_future();
  cetak_raw(runtime, spooler, std::move(name), std::move(data), [promise](shell::Status status) {
    promise->set_value({answer(status), thread_name()});
  });
  // The time limit turns a missing answer into a failed comparison instead of a hung test.
  if (answered.wait_for(10s) != std::future_status::ready) return {"(no answer within 10 s)", ""};
  return answered.get();
}

// The complete nesting for the 3-byte payload the table tests send: open, doc, page, one write,
// then the ends and the close in reverse order.
const std::vector<std::string> kWholeJob = {"open_printer \"Kasir\"",
                                            "start_doc \"Struk kasir\" null \"RAW\"",
                                            "start_page",
                                            "write 3",
                                            "end_page",
                                            "end_doc",
                                            "close_printer"};

struct JobCase {
  const char* title;
  std::string printer;
  std::function<void(FakeSpooler&)> arrange;
  std::string answer;
  std::vector<std::string> calls;
  // Lets gtest print a parameter by its title instead of dumping its bytes.
  friend void PrintTo(const JobCase& c, std::ostream* os) { *os << c.title; }
};

class PrintJobTest : public testing::TestWithParam<JobCase> {};

// Every row of the failure table: the answer, and which ends and close ran.
TEST_P(PrintJobTest, AnswersAndNesting) {
  const JobCase& c = GetParam();
  shell::Runtime runtime;
  auto spooler = std::make_shared<FakeSpooler>();
  if (c.arrange) c.arrange(*spooler);
  // Three bytes, which makes the recorded write read "write 3" as in kWholeJob.
  const Printed printed = print(runtime, spooler, c.printer, {0x1B, 0x40, 0x0A});
  EXPECT_EQ(printed.answer, c.answer);
  EXPECT_EQ(spooler->calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    FailureTable, PrintJobTest,
    testing::Values(
        JobCase{"success", "Kasir", nullptr, "null", kWholeJob},
        JobCase{"blank_name", " \t", nullptr, "Printer struk belum dipilih", {}},
        JobCase{"open_fails",
                "Kasir",
                [](FakeSpooler& s) { s.fail(FakeSpooler::kOpen, 1801); },
                "Printer \"Kasir\" tidak bisa dibuka (kode 1801)",
                {"open_printer \"Kasir\""}},
        JobCase{"start_doc_fails",
                "Kasir",
                [](FakeSpooler& s) { s.fail(FakeSpooler::kStartDoc, 1804); },
                "Dokumen cetak tidak bisa dimulai (kode 1804)",
                {"open_printer \"Kasir\"", "start_doc \"Struk kasir\" null \"RAW\"", "close_printer"}},
        JobCase{"start_page_fails",
                "Kasir",
                [](FakeSpooler& s) { s.fail(FakeSpooler::kStartPage, 6); },
                "Struk tidak terkirim ke printer (kode 6)",
                {"open_printer \"Kasir\"", "start_doc \"Struk kasir\" null \"RAW\"", "start_page", "end_page",
                 "end_doc", "close_printer"}},
        JobCase{"write_fails", "Kasir", [](FakeSpooler& s) { s.fail(FakeSpooler::kWrite, 1722); },
                "Struk tidak terkirim ke printer (kode 1722)", kWholeJob},
        JobCase{"fewer_bytes_written", "Kasir", [](FakeSpooler& s) { s.write_short(2, 997); },
                "Struk tidak terkirim ke printer (kode 997)", kWholeJob},
        JobCase{"error_number_above_int_range",
                "Kasir",
                [](FakeSpooler& s) { s.fail(FakeSpooler::kOpen, 0x80070005u); },
                "Printer \"Kasir\" tidak bisa dibuka (kode 2147942405)",
                {"open_printer \"Kasir\""}},
        // The ends' and the close's own failures change nothing.
        JobCase{"ends_and_close_fail", "Kasir",
                [](FakeSpooler& s) {
                  // Each arranged failure only fires on a call with that number, and the answer
                  // stays null because the job ignores what the ends and the close return.
                  s.fail(FakeSpooler::kEndPage, 1);
                  s.fail(FakeSpooler::kEndDoc, 2);
                  s.fail(FakeSpooler::kClose, 3);
                },
                "null", kWholeJob},
        JobCase{"job_does_not_complete", "Kasir", [](FakeSpooler& s) { s.write_throws("spooler crashed"); },
                "Pencetakan terhenti: spooler crashed", kWholeJob}),
    [](const auto& info) { return std::string(info.param.title); });

// Empty data still gets a full document: the write reports 0 of 0 bytes, so sent and written ==
// size both hold and the answer is success.
TEST(CetakRaw, EmptyDataIsOneEmptyDocument) {
  shell::Runtime runtime;
  auto spooler = std::make_shared<FakeSpooler>();
  EXPECT_EQ(print(runtime, spooler, "Kasir", {}).answer, "null");
  auto calls = kWholeJob;
  calls[3] = "write 0";
  EXPECT_EQ(spooler->calls(), calls);
}

TEST(CetakRaw, BytesGoToTheSpoolerUnchangedInOneWrite) {
  shell::Runtime runtime;
  auto spooler = std::make_shared<FakeSpooler>();
  // Every byte value, including 0 and bytes that are not valid UTF-8, which shows that the payload
  // is never handled as text.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(print(runtime, spooler, "Kasir", all).answer, "null");
  // Handle 1 is this fresh spooler's first open.
  EXPECT_EQ(spooler->bytes_of(1), all);
}

// The job runs on the pool for blocking work, its answer comes from a task
// on a worker, and two jobs run side by side, each with its own handle.
TEST(CetakRaw, TwoJobsAtOnce) {
  shell::Runtime runtime;
  auto spooler = std::make_shared<FakeSpooler>();
  std::mutex m;
  std::condition_variable cv;
  int writing = 0;
  bool met = true;
  // A meeting point for the two writes: each one counts itself in and waits up to 5 s for the
  // other; if the blocking pool ran the jobs one at a time, the first wait would time out and
  // clear `met`.
  spooler->in_write = [&] {
    std::unique_lock lock(m);
    ++writing;
    cv.notify_all();
    if (!cv.wait_for(lock, 5s, [&] { return writing == 2; })) met = false;
  };
  // Each print waits on its own async thread, so both cetak_raw calls are in flight together.
  auto first = std::async(std::launch::async, [&] { return print(runtime, spooler, "Kasir", {1, 2, 3}); });
  auto second = std::async(std::launch::async, [&] { return print(runtime, spooler, "Dapur", {4, 5}); });
  const Printed a = first.get(), b = second.get();
  EXPECT_TRUE(met) << "the second job did not start while the first was writing";
  EXPECT_EQ(a.answer, "null");
  EXPECT_EQ(b.answer, "null");
  // The test expects the answer on a runtime worker thread named async-worker, while every spooler
  // call below is expected on the blocking pool's async-blocking threads.
  EXPECT_EQ(a.thread, "async-worker");
  EXPECT_EQ(b.thread, "async-worker");

  std::map<std::string, std::uintptr_t> handle_of;
  for (const auto& r : spooler->records()) {
    // Keyed by the open record's text, so each job's handle is found whichever job opened first.
    if (r.call == FakeSpooler::kOpen) handle_of[r.detail] = r.handle;
    EXPECT_EQ(r.thread, "async-blocking") << r.detail;
  }
  const auto kasir = handle_of.at("open_printer \"Kasir\""), dapur = handle_of.at("open_printer \"Dapur\"");
  ASSERT_NE(kasir, dapur);
  EXPECT_EQ(spooler->job(kasir), kWholeJob);
  EXPECT_EQ(spooler->bytes_of(kasir), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(spooler->bytes_of(dapur), (std::vector<std::uint8_t>{4, 5}));
  // Only the end of the second job is checked; its write carries 2 bytes, so its sequence differs
  // from kWholeJob.
  EXPECT_EQ(spooler->job(dapur).back(), "close_printer");
}

struct NameCase {
  const char* title;
  std::string printer;
  bool blank;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.title; }
};

class BlankNameTest : public testing::TestWithParam<NameCase> {};

// Blank names are refused before the spooler is touched; any other name
// goes to it untrimmed.
TEST_P(BlankNameTest, RefusedOnlyWhenNothingButWhiteSpace) {
  const NameCase& c = GetParam();
  shell::Runtime runtime;
  auto spooler = std::make_shared<FakeSpooler>();
  // Opening always fails, so a name that is not blank stops at open_printer, and its message and
  // record show the name exactly as it was given.
  spooler->fail(FakeSpooler::kOpen, 1801);
  const Printed printed = print(runtime, spooler, c.printer, {0x0A});
  if (c.blank) {
    EXPECT_EQ(printed.answer, "Printer struk belum dipilih");
    EXPECT_TRUE(spooler->calls().empty());
  } else {
    EXPECT_EQ(printed.answer, "Printer \"" + c.printer + "\" tidak bisa dibuka (kode 1801)");
    EXPECT_EQ(spooler->calls(), std::vector<std::string>{"open_printer \"" + c.printer + "\""});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, BlankNameTest,
    testing::Values(NameCase{"empty", "", true}, NameCase{"spaces", "    ", true},
                    NameCase{"tabs", "\t\t", true}, NameCase{"line_breaks", "\r\n\n\v\f", true},
                    NameCase{"no_break_space", "\u00A0", true},
                    NameCase{"ideographic_space", "\u3000 \u3000", true},
                    NameCase{
                        "every_white_space",
                        "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
                        "\u2009\u200A\u2028\u2029\u202F\u205F\u3000",
                        true},
                    NameCase{"zero_width_space", "\u200B", false},
                    NameCase{"other_invisible", "\u180E\u2060\uFEFF", false},
                    NameCase{"space_each_side", " Kasir ", false},
                    NameCase{"name_between_spaces", "\u3000\tKasir Depan\u00A0\n", false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(DaftarPrinter, NamesInTheSpoolersOrderAndTheDefault) {
  FakeSpooler spooler;
  // A null entry comes back as "" and a duplicate stays in place; the two bytes after "Kasir" each
  // come back as U+FFFD, as the expected list shows.
  spooler.printers = {"EPSON TM-T82", "\\\\KANTOR\\Struk", nullptr, "EPSON TM-T82", "Kasir\xFF\xC3"};
  spooler.default_name = "\\\\KANTOR\\Struk";
  const auto list = daftar_printer(spooler);
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(list.value(),
            (PrinterList{{"EPSON TM-T82", "\\\\KANTOR\\Struk", "", "EPSON TM-T82", "Kasir\uFFFD\uFFFD"},
                         "\\\\KANTOR\\Struk"}));
  EXPECT_EQ(ke_json(list.value()).dump(),
            R"({"printers":["EPSON TM-T82","\\\\KANTOR\\Struk","","EPSON TM-T82","Kasir)"
            "\uFFFD\uFFFD"
            R"("],"bawaan":"\\\\KANTOR\\Struk"})");
  // The list buffer has exactly the size the first call asked for.
  const auto calls = spooler.calls();
  ASSERT_GE(calls.size(), 2u);
  // Worked size: "EPSON TM-T82" takes 12+1 bytes, \\KANTOR\Struk takes 14+1, the null entry takes
  // 0, the second "EPSON TM-T82" takes 13, and "Kasir" with its two bytes takes 7+1, on top of
  // five PrinterInfo entries.
  std::size_t needed = 5 * sizeof(PrinterInfo) + 13 + 15 + 13 + 8;
  // The size query hands over an empty buffer.
  EXPECT_EQ(calls[0], "enum_printers 0");
  EXPECT_EQ(calls[1], "enum_printers " + std::to_string(needed));
}

TEST(DaftarPrinter, Json) {
  EXPECT_EQ(ke_json(PrinterList{{"A", ""}, "A"}).dump(), R"({"printers":["A",""],"bawaan":"A"})");
  EXPECT_EQ(ke_json(PrinterList{}).dump(), R"({"printers":[],"bawaan":null})");
}

struct ListCase {
  const char* title;
  std::function<void(FakeSpooler&)> arrange;
  std::string answer;  // the JSON, or the message
  std::vector<std::string> calls;
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.title; }
};

class ListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ListTest, Answer) {
  const ListCase& c = GetParam();
  FakeSpooler spooler;
  c.arrange(spooler);
  const auto list = daftar_printer(spooler);
  // Either the JSON on success or the error text, so one string covers both outcomes.
  EXPECT_EQ(list.ok() ? ke_json(list.value()).dump() : list.error(), c.answer);
  EXPECT_EQ(spooler.calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Enumeration, ListTest,
    testing::Values(ListCase{"no_printers",
                             [](FakeSpooler&) {},
                             R"({"printers":[],"bawaan":null})",
                             {"enum_printers 0", "default_printer 0"}},
                    ListCase{
                        "printers_without_default",
                        [](FakeSpooler& s) {
                          // Without a default name the first default_printer call reports size 0,
                          // and read_default stops there with null.
                          s.printers = {"A", "B"};
                        },
                        R"({"printers":["A","B"],"bawaan":null})",
                        {"enum_printers 0", "enum_printers " + std::to_string(2 * sizeof(PrinterInfo) + 4),
                         "default_printer 0"}},
                    // A size query that fails and needs no bytes gives an empty list, not an error.
                    ListCase{"size_query_fails_with_nothing_needed",
                             [](FakeSpooler& s) {
                               s.printers = {"A"};
                               s.default_name = "A";
                               // Only the size query fails, with an empty buffer, so nothing is
                               // needed and no second enum call is made; the default is still
                               // read, with 2 bytes for "A\0".
                               s.fail(FakeSpooler::kEnum, 1722, 1);
                             },
                             R"({"printers":[],"bawaan":"A"})",
                             {"enum_printers 0", "default_printer 0", "default_printer 2"}},
                    ListCase{"second_call_fails",
                             [](FakeSpooler& s) {
                               s.printers = {"A"};
                               s.default_name = "A";
                               // The second enum call fails, so daftar_printer answers with its
                               // code and never asks for the default.
                               s.fail(FakeSpooler::kEnum, 1722, 2);
                             },
                             "Daftar printer tidak bisa dibaca (kode 1722)",
                             {"enum_printers 0", "enum_printers " + std::to_string(sizeof(PrinterInfo) + 2)}},
                    // No second attempt when a printer came in between and the buffer is too small.
                    ListCase{"printer_added_between_the_calls",
                             [](FakeSpooler& s) {
                               s.printers = {"A"};
                               // The size query reports room for "A" alone; the second call needs
                               // room for "B" as well and fails with 122, and there is no retry.
                               s.added_after_size_query = "B";
                             },
                             "Daftar printer tidak bisa dibaca (kode 122)",
                             {"enum_printers 0", "enum_printers " + std::to_string(sizeof(PrinterInfo) + 2)}},
                    ListCase{"default_unreadable",
                             [](FakeSpooler& s) {
                               s.printers = {"A"};
                               s.default_name = "A";
                               // The size query for the default works, but the read with a 2-byte
                               // buffer fails, so bawaan comes back null while the list stays
                               // intact.
                               s.fail(FakeSpooler::kDefault, 5, 2);
                             },
                             R"({"printers":["A"],"bawaan":null})",
                             {"enum_printers 0", "enum_printers " + std::to_string(sizeof(PrinterInfo) + 2),
                              "default_printer 0", "default_printer 2"}}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace printer
