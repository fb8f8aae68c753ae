// The spooler seam on CUPS (libcups2): the print server that CUPS_SERVER,
// ~/.cups/client.conf or /etc/cups/client.conf names.
#pragma once

#include <chrono>
#include <memory>

#include "printer/spooler.hpp"

namespace printer {

/// How long the CUPS spooler waits for the print server.
struct CupsWaits {
  /// Each call of the printer list (enumerate, default printer), which runs
  /// on the UI thread: connecting and every answer within this time.
  std::chrono::milliseconds list{2000};
  /// One print job, counted from when the print was asked for (the `asked`
  /// of its open) to the printer's close: the time it waited for a thread,
  /// connecting, every answer and the repeated attempts to cancel a failed
  /// job. A job whose time is up before it opens fails at once. Less than
  /// the page's wait for a print, so that the page gets the job's own
  /// answer, however many prints are queued.
  std::chrono::milliseconds job{30000};
};

/// Printers are the server's destinations in the order CUPS reports them
/// (NAME, or NAME/INSTANCE for an instance), the default printer is CUPS's
/// default destination (LPDEST, PRINTER, lpoptions, then the server's), and
/// a document is one job of format application/vnd.cups-raw whose bytes go
/// to the device unchanged. Error numbers are IPP status codes; a server
/// that cannot be reached or does not answer is 1282 (service unavailable)
/// at every step, as is a print whose time was up before it opened. A
/// document counts as written only once the server has answered it with
/// success; a job whose document was not written is cancelled when its
/// document ends, asking again while the server does not answer, so that
/// none stays held or prints later. Safe to use from several threads at
/// once.
std::shared_ptr<Spooler> buat_spooler_cups(CupsWaits waits = {});

}  // namespace printer
