// A private cupsd for tests, run through cupsd-privat.sh: its own folders
// under one directory, listening on DIR/cups.sock, queues that capture their
// jobs to files.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace printer::test_support {

/// A job as the private server lists it.
struct QueuedJob {
  int id;
  std::string title;
  std::string format;
  int state;  // IPP job state: 3 pending ... 7 canceled, 9 completed
};

class CupsdPrivat {
 public:
  /// Uses `dir` (created when missing); nothing runs yet.
  explicit CupsdPrivat(std::filesystem::path dir);
  ~CupsdPrivat();  // stops the daemon
  CupsdPrivat(const CupsdPrivat&) = delete;
  CupsdPrivat& operator=(const CupsdPrivat&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string socket() const { return (dir_ / "cups.sock").string(); }

  /// Starts the daemon on a clean state (no queues, no jobs); an empty
  /// answer on success, else what went wrong.
  std::string start_clean();
  /// Starts it again on the state it had.
  std::string start();
  void stop();
  /// Runs the helper script with `args`; its standard error on failure.
  std::string run(const std::vector<std::string>& args);

  std::string add_queue(const std::string& name) { return run({"add-queue", dir_.string(), name}); }
  std::string set_default(const std::string& name) { return run({"set-default", dir_.string(), name}); }
  /// Sends the daemon STOP, CONT or KILL and waits until it is paused,
  /// running again or gone.
  std::string signal(const std::string& name) { return run({"signal", dir_.string(), name}); }

  /// Folder in which queue `name` captures its jobs.
  std::filesystem::path capture(const std::string& name) const { return dir_ / "capture" / name; }
  /// Files of completed jobs of queue `name`, by job id.
  std::vector<std::filesystem::path> captured(const std::string& name) const;
  /// Waits (bounded) until queue `name` has captured `count` jobs.
  std::vector<std::filesystem::path> wait_for_captures(const std::string& name, std::size_t count,
                                                       std::chrono::milliseconds limit);

  /// Jobs of queue `name` (of every queue when `name` is empty): those not
  /// yet finished, or all of them.
  std::vector<QueuedJob> jobs(const std::string& name, bool all) const;

 private:
  std::filesystem::path dir_;
};

std::vector<unsigned char> read_file(const std::filesystem::path& path);

}  // namespace printer::test_support
