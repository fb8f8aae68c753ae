// The printing commands against a real CUPS server: a private cupsd of the
// test's own, with raw queues that capture their jobs to files.
#include "printer/cups/cups_spooler.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "printer/printer.hpp"
#include "printer/testing/cupsd_privat.hpp"
#include "printer/testing/stepped_spooler.hpp"

namespace printer {
namespace {

using namespace std::chrono_literals;
using test_support::CupsdPrivat;

constexpr int kJobCanceled = 7, kJobCompleted = 9;

std::filesystem::path work_dir;
CupsdPrivat* server = nullptr;

// libcups reads the server and HOME once per thread, so the whole process
// talks to one socket path, set before any CUPS call; each test starts a
// fresh daemon on it. The client's own configuration folder (CUPS_SERVERROOT,
// where the server's lpoptions lies) is the test's too.
class PrivateCups : public testing::Environment {
 public:
  void SetUp() override {
    char dir[] = "/tmp/lintara-cups-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_dir = dir;
    std::filesystem::create_directories(work_dir / "home");
    std::filesystem::create_directories(work_dir / "client");
    server = new CupsdPrivat(work_dir / "cupsd");
    setenv("CUPS_SERVER", server->socket().c_str(), 1);
    setenv("CUPS_SERVERROOT", (work_dir / "client").c_str(), 1);
    setenv("HOME", (work_dir / "home").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
  }
  void TearDown() override {
    delete server;
    server = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(work_dir, ignored);
  }
};
const auto* const environment = testing::AddGlobalTestEnvironment(new PrivateCups);

/// Runs `f` on a thread of its own and waits at most `limit` for it.
template <class F>
auto within(std::chrono::seconds limit, F f) -> std::optional<decltype(f())> {
  using R = decltype(f());
  auto promise = std::make_shared<std::promise<R>>();
  auto result = promise->get_future();
  std::thread([promise, f]() mutable { promise->set_value(f()); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return result.get();
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> every_byte_value() {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  return all;
}

std::vector<std::uint8_t> esc_pos_receipt() {
  std::vector<std::uint8_t> out = {0x1B, 0x40};
  for (auto line :
       {"          TOKO MAJU", "K1-000042", "Kopi susu x2           Rp25.000", "Total     Rp25.000"}) {
    auto b = bytes_of(line);
    out.insert(out.end(), b.begin(), b.end());
    out.push_back(0x0A);
  }
  out.insert(out.end(), {0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00, 0x1B, 0x70, 0x00, 0x19, 0xFA});
  return out;
}

class CupsSpoolerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server, nullptr);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    std::filesystem::remove_all(work_dir / "home" / ".cups");
    std::filesystem::remove(work_dir / "client" / "lpoptions");
    const std::string error = server->start_clean();
    ASSERT_EQ(error, "") << "the private cupsd did not start (the tests need cups-daemon and cups-client)";
  }
  void TearDown() override {
    server->stop();
    unsetenv("PRINTER");
    unsetenv("LPDEST");
  }

  void add_queue(const std::string& name) { ASSERT_EQ(server->add_queue(name), ""); }
  static void write_user_lpoptions(const std::string& text) {
    std::filesystem::create_directories(work_dir / "home" / ".cups");
    std::ofstream(work_dir / "home" / ".cups" / "lpoptions") << text;
  }
  static void write_server_lpoptions(const std::string& text) {
    std::ofstream(work_dir / "client" / "lpoptions") << text;
  }
  void cups(const std::vector<std::string>& command) {
    std::vector<std::string> args = {"run", server->dir().string()};
    args.insert(args.end(), command.begin(), command.end());
    ASSERT_EQ(server->run(args), "");
  }

  /// daftar_printer as JSON text, or its message.
  std::string list() {
    auto answer = within(10s, [spooler = spooler_] {
      auto list = daftar_printer(*spooler);
      return list.ok() ? ke_json(list.value()).dump() : list.error();
    });
    return answer ? *answer : "(no answer within 10 s)";
  }

  /// cetak_raw's answer: "null" or the message.
  std::string print(const std::string& printer, std::vector<std::uint8_t> data) {
    return print_with(spooler_, printer, std::move(data));
  }
  std::string print_with(std::shared_ptr<Spooler> spooler, const std::string& printer,
                         std::vector<std::uint8_t> data) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answered = promise->get_future();
    cetak_raw(runtime_, std::move(spooler), printer, std::move(data),
              [promise](shell::Status status) { promise->set_value(status.ok() ? "null" : status.error()); });
    if (answered.wait_for(10s) != std::future_status::ready) return "(no answer within 10 s)";
    return answered.get();
  }

  /// Waits (bounded) until queue `name` has no unfinished job.
  std::vector<test_support::QueuedJob> finished_jobs(const std::string& name) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!server->jobs(name, false).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(server->jobs(name, false).empty()) << name << " still has unfinished jobs";
    return server->jobs(name, true);
  }

  shell::Runtime runtime_;
  std::shared_ptr<Spooler> spooler_ = buat_spooler_cups();
};

TEST_F(CupsSpoolerTest, NoQueues) { EXPECT_EQ(list(), R"({"printers":[],"bawaan":null})"); }

TEST_F(CupsSpoolerTest, ListsTheQueuesInCupsOrderWithTheDefault) {
  // CUPS sorts its destinations without regard to case.
  for (auto name : {"kasir-depan", "Dapur", "bar"}) add_queue(name);
  EXPECT_EQ(list(), R"({"printers":["bar","Dapur","kasir-depan"],"bawaan":null})");
  ASSERT_EQ(server->set_default("kasir-depan"), "");
  EXPECT_EQ(list(), R"({"printers":["bar","Dapur","kasir-depan"],"bawaan":"kasir-depan"})");
}

// The default destination is CUPS's: LPDEST, then PRINTER, then the user's
// lpoptions, then the server's default.
TEST_F(CupsSpoolerTest, DefaultDestination) {
  for (auto name : {"a", "b", "c"}) add_queue(name);
  ASSERT_EQ(server->set_default("a"), "");
  const auto lpoptions = work_dir / "home" / ".cups" / "lpoptions";
  struct Step {
    const char* lpdest;
    const char* printer;
    const char* lpoptions;
    std::string answer;
  };
  const Step steps[] = {
      {nullptr, nullptr, nullptr, R"({"printers":["a","b","c"],"bawaan":"a"})"},
      {"b", nullptr, nullptr, R"({"printers":["a","b","c"],"bawaan":"b"})"},
      {nullptr, "c", nullptr, R"({"printers":["a","b","c"],"bawaan":"c"})"},
      {"b", "c", nullptr, R"({"printers":["a","b","c"],"bawaan":"b"})"},
      {nullptr, nullptr, "Default c\n", R"({"printers":["a","b","c"],"bawaan":"c"})"},
      // An instance is a destination of its own, "queue/instance".
      {nullptr, nullptr, "Dest b/pagi\nDefault b/pagi\n",
       R"({"printers":["a","b","b/pagi","c"],"bawaan":"b/pagi"})"},
      // A default that names no destination is no default.
      {nullptr, "hilang", nullptr, R"({"printers":["a","b","c"],"bawaan":null})"},
  };
  for (const auto& step : steps) {
    step.lpdest ? setenv("LPDEST", step.lpdest, 1) : unsetenv("LPDEST");
    step.printer ? setenv("PRINTER", step.printer, 1) : unsetenv("PRINTER");
    std::filesystem::remove_all(lpoptions.parent_path());
    if (step.lpoptions) {
      std::filesystem::create_directories(lpoptions.parent_path());
      std::ofstream(lpoptions) << step.lpoptions;
    }
    EXPECT_EQ(list(), step.answer) << "LPDEST=" << (step.lpdest ? step.lpdest : "")
                                   << " PRINTER=" << (step.printer ? step.printer : "")
                                   << " lpoptions=" << (step.lpoptions ? step.lpoptions : "");
  }
}

// Each document is one raw job "Struk kasir" whose bytes reach the device
// exactly as sent.
TEST_F(CupsSpoolerTest, RawBytesArriveUnchangedAsOneJob) {
  add_queue("kasir");
  const std::vector<std::uint8_t> documents[] = {every_byte_value(), esc_pos_receipt()};
  std::size_t sent = 0;
  for (const auto& document : documents) {
    ASSERT_EQ(print("kasir", document), "null");
    ++sent;
    const auto files = server->wait_for_captures("kasir", sent, 10s);
    ASSERT_EQ(files.size(), sent) << "the job did not reach the device";
    EXPECT_EQ(test_support::read_file(files.back()), document);
    EXPECT_EQ(test_support::read_file(files.back().string() + ".title"), bytes_of("Struk kasir"));

    const auto jobs = finished_jobs("kasir");
    ASSERT_EQ(jobs.size(), sent);
    EXPECT_EQ(jobs.back().title, "Struk kasir");
    EXPECT_EQ(jobs.back().format, "application/vnd.cups-raw");
    EXPECT_EQ(jobs.back().state, kJobCompleted);
  }
}

TEST_F(CupsSpoolerTest, InstanceNamePrintsToItsQueue) {
  add_queue("kasir");
  std::filesystem::create_directories(work_dir / "home" / ".cups");
  std::ofstream(work_dir / "home" / ".cups" / "lpoptions") << "Dest kasir/pagi\n";
  ASSERT_EQ(print("kasir/pagi", {0x1B, 0x40}), "null");
  const auto files = server->wait_for_captures("kasir", 1, 10s);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(test_support::read_file(files[0]), (std::vector<unsigned char>{0x1B, 0x40}));
}

// A name with a slash opens only as an instance that the printer list shows:
// one that the server's or the user's lpoptions defines for a queue of the
// server. Any other name fails to open, as a queue the server does not know
// would, and no job is made.
TEST_F(CupsSpoolerTest, OnlyAnInstanceThePrinterListShowsOpens) {
  add_queue("kasir");
  add_queue("dapur");
  write_server_lpoptions("Dest kasir/malam\n");
  write_user_lpoptions("Dest kasir/pagi\nDest hilang/pagi\n");
  ASSERT_EQ(list(), R"({"printers":["dapur","kasir","kasir/malam","kasir/pagi"],"bawaan":null})");
  struct Case {
    std::string printer;
    bool prints;  // on kasir; else the open fails with "not found"
  };
  const Case cases[] = {
      {"kasir/pagi", true},     // in the user's lpoptions
      {"kasir/malam", true},    // in the server's lpoptions
      {"kasir/bogus", false},   // defined nowhere
      {"kasir/", false},        // an empty instance
      {"kasir/pagi/x", false},  // more after an instance
      {"/pagi", false},         // no queue
      {"dapur/pagi", false},    // an instance of another queue
      {"hilang/pagi", false},   // defined for a queue the server does not have
      {" kasir/pagi", false},   // a space before the queue,
      {"kasir /pagi", false},   // after it,
      {"kasir/pagi ", false},   // after the instance,
      {"kasir/pa gi", false},   // or inside it
  };
  const auto receipt = esc_pos_receipt();
  auto receipts = [] { return server->captured("kasir").size() + server->captured("dapur").size(); };
  for (const auto& c : cases) {
    SCOPED_TRACE("printer \"" + c.printer + "\"");
    const std::size_t jobs_before = finished_jobs("").size(), receipts_before = receipts(),
                      on_kasir = server->captured("kasir").size(), made = c.prints ? 1 : 0;
    EXPECT_EQ(print(c.printer, receipt),
              c.prints ? "null" : "Printer \"" + c.printer + "\" tidak bisa dibuka (kode 1030)");
    if (c.prints) {
      const auto files = server->wait_for_captures("kasir", on_kasir + 1, 10s);
      EXPECT_EQ(files.size(), on_kasir + 1) << "the job did not reach the device";
      if (files.size() > on_kasir) {
        EXPECT_EQ(test_support::read_file(files.back()), receipt);
      }
    }
    EXPECT_EQ(finished_jobs("").size(), jobs_before + made) << "jobs on the server, of every queue";
    EXPECT_EQ(receipts(), receipts_before + made) << "receipts at the devices";
  }
}

// Failures carry the IPP status, and a job whose document did not go
// through is cancelled rather than left held on the server.
TEST_F(CupsSpoolerTest, FailuresLeaveNoJobBehind) {
  add_queue("kasir");
  add_queue("tolak");
  cups({"cupsreject", "tolak"});
  struct Case {
    std::string printer;
    std::vector<std::uint8_t> data;
    std::string answer;
    const char* queue;
    std::size_t canceled_jobs;
  };
  const Case cases[] = {
      {"tidak-ada", {0x0A}, "Printer \"tidak-ada\" tidak bisa dibuka (kode 1030)", "kasir", 0},
      {" kasir ", {0x0A}, "Printer \" kasir \" tidak bisa dibuka (kode 1030)", "kasir", 0},
      {"tolak", {0x0A}, "Dokumen cetak tidak bisa dimulai (kode 1286)", "tolak", 0},
      // CUPS refuses an empty document when it ends.
      {"kasir", {}, "Struk tidak terkirim ke printer (kode 1024)", "kasir", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("printer \"" + c.printer + "\"");
    EXPECT_EQ(print(c.printer, c.data), c.answer);
    const auto jobs = finished_jobs(c.queue);
    ASSERT_EQ(jobs.size(), c.canceled_jobs);
    for (const auto& job : jobs) EXPECT_EQ(job.state, kJobCanceled) << "job " << job.id;
  }
  EXPECT_TRUE(server->captured("kasir").empty());
  EXPECT_TRUE(server->captured("tolak").empty());
}

// A stopped queue (cupsdisable) still takes jobs; they print once it is
// enabled again.
TEST_F(CupsSpoolerTest, StoppedQueueKeepsTheJobUntilEnabled) {
  add_queue("kasir");
  cups({"cupsdisable", "kasir"});
  ASSERT_EQ(print("kasir", {0x1B, 0x40}), "null");
  ASSERT_EQ(server->jobs("kasir", false).size(), 1u);
  EXPECT_TRUE(server->captured("kasir").empty());
  cups({"cupsenable", "kasir"});
  EXPECT_EQ(server->wait_for_captures("kasir", 1, 10s).size(), 1u);
}

// A server that is not running answers at once: an empty list, and the
// open failure with "service unavailable".
TEST_F(CupsSpoolerTest, StoppedServer) {
  add_queue("kasir");
  ASSERT_EQ(server->set_default("kasir"), "");
  server->stop();
  EXPECT_EQ(list(), R"({"printers":[],"bawaan":null})");
  EXPECT_EQ(print("kasir", {0x0A}), "Printer \"kasir\" tidak bisa dibuka (kode 1282)");
}

// A server that is paused answers nothing: each list call gives up after the
// list's wait, and the list is the one of a server that is not running.
TEST_F(CupsSpoolerTest, PausedServerGivesTheEmptyListInBoundedTime) {
  add_queue("kasir");
  ASSERT_EQ(server->set_default("kasir"), "");
  ASSERT_EQ(server->signal("STOP"), "");
  EXPECT_EQ(list(), R"({"printers":[],"bawaan":null})");
  ASSERT_EQ(server->signal("CONT"), "");
  EXPECT_EQ(list(), R"({"printers":["kasir"],"bawaan":"kasir"})");
}

TEST_F(CupsSpoolerTest, TwoJobsAtOnce) {
  add_queue("kasir");
  add_queue("dapur");
  std::vector<std::uint8_t> big(256 * 1024), small = esc_pos_receipt();
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  auto first = std::async(std::launch::async, [&] { return print("kasir", big); });
  auto second = std::async(std::launch::async, [&] { return print("dapur", small); });
  EXPECT_EQ(first.get(), "null");
  EXPECT_EQ(second.get(), "null");
  const auto kasir = server->wait_for_captures("kasir", 1, 10s),
             dapur = server->wait_for_captures("dapur", 1, 10s);
  ASSERT_EQ(kasir.size(), 1u);
  ASSERT_EQ(dapur.size(), 1u);
  EXPECT_EQ(test_support::read_file(kasir[0]), big);
  EXPECT_EQ(test_support::read_file(dapur[0]), small);
}

struct QueueCase {
  const char* title;
  std::size_t prints;
  std::string printer;                                     // kasir, or its instance kasir/pagi
  std::optional<std::chrono::milliseconds> answers_after;  // the paused server runs again after this
  std::string answer;                                      // of every print
  friend void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.title; }
};

class QueuedPrintsTest : public CupsSpoolerTest, public testing::WithParamInterface<QueueCase> {};

// The job's wait in these cases, and what a job may take beyond it: a request
// sent just before the deadline still waits up to 1 s for the server's "100
// Continue" (libcups's own wait), then one wait step of the connection
// (0.25 s) before the deadline is seen, and the threads' turns on a busy
// machine.
constexpr auto kQueuedJobWait = 4s;
constexpr auto kBeyondTheWait = 2s;

// More prints than the pool for blocking work has threads, to a server that
// is paused: the first ones hold every thread until their time is up, the
// others wait for a thread meanwhile. A job's time counts from its print's
// request, so each print answers within the job's wait of its own request,
// however far back in the queue it was; a server that runs again within
// that time still gets every print.
TEST_P(QueuedPrintsTest, EachAnswersWithinTheJobsWaitOfItsRequest) {
  const QueueCase& c = GetParam();
  ASSERT_GT(c.prints, shell::Runtime::kMaxBlockingThreads);
  add_queue("kasir");
  write_user_lpoptions("Dest kasir/pagi\n");
  const auto spooler = buat_spooler_cups(CupsWaits{.job = kQueuedJobWait});
  const auto receipt = esc_pos_receipt();

  struct Answers {
    std::mutex mutex;
    std::condition_variable given;
    // Each print's answer, and how long after its request it came.
    std::vector<std::pair<std::string, std::chrono::steady_clock::duration>> got;
  };
  const auto answers = std::make_shared<Answers>();
  ASSERT_EQ(server->signal("STOP"), "");
  for (std::size_t i = 0; i < c.prints; ++i) {
    const auto asked = std::chrono::steady_clock::now();
    cetak_raw(runtime_, spooler, c.printer, receipt, [answers, asked](shell::Status status) {
      const auto after = std::chrono::steady_clock::now() - asked;
      std::lock_guard lock(answers->mutex);
      answers->got.emplace_back(status.ok() ? "null" : status.error(), after);
      answers->given.notify_all();
    });
  }
  if (c.answers_after) {
    std::this_thread::sleep_for(*c.answers_after);
    EXPECT_EQ(server->signal("CONT"), "");
  }
  {
    std::unique_lock lock(answers->mutex);
    answers->given.wait_for(lock, 4 * kQueuedJobWait, [&] { return answers->got.size() == c.prints; });
    EXPECT_EQ(answers->got.size(), c.prints)
        << "prints answered within " << (4 * kQueuedJobWait).count() << " s";
    std::size_t late = 0, other = 0;
    auto longest = std::chrono::steady_clock::duration::zero();
    for (const auto& [answer, after] : answers->got) {
      if (answer != c.answer) ++other;
      if (after > kQueuedJobWait + kBeyondTheWait) ++late;
      longest = std::max(longest, after);
    }
    EXPECT_EQ(other, 0u) << "prints with another answer than " << c.answer;
    EXPECT_EQ(late, 0u) << "prints answered later than "
                        << std::chrono::milliseconds(kQueuedJobWait + kBeyondTheWait).count()
                        << " ms after their request; the last after "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
  }

  ASSERT_EQ(server->signal("CONT"), "");
  const bool printed = c.answer == "null";
  EXPECT_EQ(finished_jobs("kasir").size(), printed ? c.prints : 0);
  if (printed) {
    const auto files = server->wait_for_captures("kasir", c.prints, 10s);
    EXPECT_EQ(files.size(), c.prints);
    for (const auto& file : files) EXPECT_TRUE(test_support::read_file(file) == receipt) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    MoreThanThePoolsThreads, QueuedPrintsTest,
    testing::Values(QueueCase{"forty_to_a_paused_server", 40, "kasir", std::nullopt,
                              "Printer \"kasir\" tidak bisa dibuka (kode 1282)"},
                    QueueCase{"a_hundred_to_a_paused_server", 100, "kasir", std::nullopt,
                              "Printer \"kasir\" tidak bisa dibuka (kode 1282)"},
                    // The instance's lookup asks the server more than once.
                    QueueCase{"forty_to_an_instance_on_a_paused_server", 40, "kasir/pagi", std::nullopt,
                              "Printer \"kasir/pagi\" tidak bisa dibuka (kode 1282)"},
                    QueueCase{"forty_to_a_server_that_answers_again_in_time", 40, "kasir", 1s, "null"}),
    [](const auto& info) { return std::string(info.param.title); });

using test_support::JobCall;
using test_support::Moment;
using test_support::Point;

std::function<std::string()> server_signal(const char* name) {
  return [name] { return server->signal(name); };
}
std::function<std::string()> server_restart() {
  return [] { return server->start(); };
}
std::function<std::string()> server_kill_and_restart() {
  return [] {
    const std::string killed = server->signal("KILL");
    return killed.empty() ? server->start() : killed;
  };
}

std::vector<std::uint8_t> two_megabytes() {
  std::vector<std::uint8_t> data(2 * 1024 * 1024);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
  return data;
}

enum class Outcome {
  kPrinted,   // one job, completed, its bytes at the device exactly once
  kCanceled,  // one job, cancelled; nothing at the device
  kNoJob,     // no job at all
};

struct FaultCase {
  const char* title;
  std::vector<std::uint8_t> data;
  std::vector<Point> points;
  std::string answer;
  Outcome outcome;
  CupsWaits waits{};
  std::string printer = "kasir";  // or its instance kasir/pagi
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.title; }
};

class ServerFaultTest : public CupsSpoolerTest, public testing::WithParamInterface<FaultCase> {};

// The print service paused, killed and started again at chosen points of a
// job. A pause holds the server still, so that the job's thread reaches a
// known point (sending, or waiting for an answer) before the server dies.
// The answer is null only where the bytes reached the device; every other
// answer leaves a cancelled job or none, so nothing prints later either.
TEST_P(ServerFaultTest, AnswerAndWhatReachesTheDevice) {
  const FaultCase& c = GetParam();
  add_queue("kasir");
  write_user_lpoptions("Dest kasir/pagi\n");
  auto stepped = std::make_shared<test_support::SteppedSpooler>(buat_spooler_cups(c.waits), c.points);
  EXPECT_EQ(print_with(stepped, c.printer, c.data), c.answer);
  EXPECT_EQ(stepped->problems(), std::vector<std::string>{});

  // The server runs again, whatever the points left it in.
  if (server->signal("CONT") != "") {
    ASSERT_EQ(server->start(), "");
  }
  const auto jobs = finished_jobs("kasir");
  switch (c.outcome) {
    case Outcome::kPrinted: {
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].state, kJobCompleted);
      const auto files = server->wait_for_captures("kasir", 1, 10s);
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(test_support::read_file(files[0]) == c.data) << "the device got other bytes";
      break;
    }
    case Outcome::kCanceled:
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].state, kJobCanceled);
      break;
    case Outcome::kNoJob:
      EXPECT_TRUE(jobs.empty());
      break;
  }
  if (c.outcome != Outcome::kPrinted) {
    EXPECT_TRUE(server->captured("kasir").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(StopKillRestart, ServerFaultTest,
                         testing::Values(
                             // The printer cannot be opened when its server is gone, whatever the
                             // server said before; the queue is still there.
                             FaultCase{"gone_while_opening",
                                       esc_pos_receipt(),
                                       {{JobCall::kOpen, Moment::kBefore, server_signal("STOP")},
                                        {JobCall::kOpen, Moment::kWaiting, server_signal("KILL")},
                                        {JobCall::kOpen, Moment::kAfter, server_restart()}},
                                       "Printer \"kasir\" tidak bisa dibuka (kode 1282)",
                                       Outcome::kNoJob},
                             FaultCase{"gone_before_the_job",
                                       esc_pos_receipt(),
                                       {{JobCall::kStartDoc, Moment::kBefore, server_signal("KILL")},
                                        {JobCall::kStartDoc, Moment::kAfter, server_restart()}},
                                       "Dokumen cetak tidak bisa dimulai (kode 1282)",
                                       Outcome::kNoJob},
                             FaultCase{"gone_before_the_document",
                                       esc_pos_receipt(),
                                       {{JobCall::kStartPage, Moment::kBefore, server_signal("KILL")},
                                        {JobCall::kStartPage, Moment::kAfter, server_restart()}},
                                       "Struk tidak terkirim ke printer (kode 1282)",
                                       Outcome::kCanceled},
                             // Back before the document starts: the job carries on with it.
                             FaultCase{"restarted_before_the_document",
                                       esc_pos_receipt(),
                                       {{JobCall::kStartPage, Moment::kBefore, server_kill_and_restart()}},
                                       "null",
                                       Outcome::kPrinted},
                             // More bytes than the connection holds: the job is still sending.
                             FaultCase{"gone_while_the_bytes_are_sent",
                                       two_megabytes(),
                                       {{JobCall::kStartPage, Moment::kBefore, server_signal("STOP")},
                                        {JobCall::kWrite, Moment::kWaiting, server_kill_and_restart()}},
                                       "Struk tidak terkirim ke printer (kode 1282)",
                                       Outcome::kCanceled},
                             // A receipt fits into the connection: every byte is sent and the job
                             // waits for the answer. The server is back only while the job is
                             // being cancelled, which asks again until it answers.
                             FaultCase{"gone_after_the_last_byte_before_the_answer",
                                       esc_pos_receipt(),
                                       {{JobCall::kStartPage, Moment::kBefore, server_signal("STOP")},
                                        {JobCall::kWrite, Moment::kWaiting, server_signal("KILL")},
                                        {JobCall::kEndDoc, Moment::kDuring, server_restart()}},
                                       "Struk tidak terkirim ke printer (kode 1282)",
                                       Outcome::kCanceled},
                             FaultCase{"paused_while_the_bytes_are_sent",
                                       two_megabytes(),
                                       {{JobCall::kStartPage, Moment::kBefore, server_signal("STOP")},
                                        {JobCall::kWrite, Moment::kWaiting, server_signal("CONT")}},
                                       "null",
                                       Outcome::kPrinted},
                             // A server that stays paused: the job gives up when its time is up.
                             FaultCase{"paused_for_longer_than_the_job_waits",
                                       esc_pos_receipt(),
                                       {{JobCall::kOpen, Moment::kBefore, server_signal("STOP")}},
                                       "Printer \"kasir\" tidak bisa dibuka (kode 1282)",
                                       Outcome::kNoJob,
                                       CupsWaits{.job = 1500ms}},
                             // An instance is looked up on the job's connection: the lookup gives
                             // up with the job.
                             FaultCase{"paused_while_an_instance_is_looked_up",
                                       esc_pos_receipt(),
                                       {{JobCall::kOpen, Moment::kBefore, server_signal("STOP")}},
                                       "Printer \"kasir/pagi\" tidak bisa dibuka (kode 1282)",
                                       Outcome::kNoJob,
                                       CupsWaits{.job = 1500ms},
                                       "kasir/pagi"}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace printer
