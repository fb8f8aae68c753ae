/*
 * Drives a private CUPS daemon for tests by running a helper shell script through popen, then
 * reads back what the daemon produced: job files captured in a folder per queue, and the job list
 * fetched over the daemon's socket. A directory passed to the constructor holds all of its state.
 * start_clean wipes that directory before starting, start keeps it, and the destructor calls stop.
 */
#include "printer/testing/cupsd_privat.hpp"

#include <cups/cups.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace printer::test_support {
namespace {

// Wraps the argument in single quotes for sh; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s' and still reaches the script as one word.
std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

CupsdPrivat::CupsdPrivat(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
}

CupsdPrivat::~CupsdPrivat() { stop(); }

std::string CupsdPrivat::run(const std::vector<std::string>& args) {
  std::string command = quoted(CUPSD_PRIVAT_SH);
  for (const auto& a : args) command += " " + quoted(a);
  // Order matters: stderr is first pointed at the pipe, then stdout is discarded, so only the
  // script's standard error is read back.
  command += " 2>&1 >/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return "cannot run " + command;
  std::string text;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  const int status = pclose(out);
  // pclose gives the wait status; only a normal exit with code 0 counts as success.
  if (status == 0) return "";
  return command + " failed (status " + std::to_string(WEXITSTATUS(status)) +
         "): " + (text.empty() ? std::string("no output") : text);
}

std::string CupsdPrivat::start_clean() {
  // Stops first so the daemon is no longer using the directory; removal errors are ignored, for
  // instance when the directory does not exist yet.
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  std::filesystem::create_directories(dir_);
  return start();
}

std::string CupsdPrivat::start() { return run({"start", dir_.string()}); }

// The result is dropped, so stopping a daemon that never started does not fail the destructor.
void CupsdPrivat::stop() { run({"stop", dir_.string()}); }

std::vector<std::filesystem::path> CupsdPrivat::captured(const std::string& name) const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error_code form makes a missing capture folder (no job captured yet) give an empty list
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(capture(name), error)) {
    const std::string file = entry.path().filename().string();
    if (!file.empty() && std::all_of(file.begin(), file.end(), [](char c) { return c >= '0' && c <= '9'; }))
      files.push_back(entry.path());
  }
  // Sorts numerically so that "10" follows "9"; string order would put it first.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::stoi(a.filename().string()) < std::stoi(b.filename().string());
  });
  return files;
}

std::vector<std::filesystem::path> CupsdPrivat::wait_for_captures(const std::string& name, std::size_t count,
                                                                  std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // Reads once before sleeping, so a count that is already met returns at once; on timeout it
  // returns whatever exists, which may be fewer than count.
  auto files = captured(name);
  while (files.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    files = captured(name);
  }
  return files;
}

std::vector<QueuedJob> CupsdPrivat::jobs(const std::string& name, bool all) const {
  std::vector<QueuedJob> out;
  // Blocking connection without encryption and with a 5000 ms timeout; on failure the empty list
  // cannot be told apart from "no jobs".
  http_t* http =
      httpConnect2(socket().c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (!http) return out;
  cups_job_t* jobs = nullptr;
  // An empty name becomes null, meaning every queue; myjobs 0 lists every user's jobs.
  const int n = cupsGetJobs2(http, &jobs, name.empty() ? nullptr : name.c_str(), 0,
                             all ? CUPS_WHICHJOBS_ALL : CUPS_WHICHJOBS_ACTIVE);
  for (int i = 0; i < n; ++i)
    out.push_back({jobs[i].id, jobs[i].title ? jobs[i].title : "", jobs[i].format ? jobs[i].format : "",
                   static_cast<int>(jobs[i].state)});
  cupsFreeJobs(n, jobs);
  httpClose(http);
  return out;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace printer::test_support
