// The spooler seam on CUPS (libcups2): the print server that CUPS_SERVER,
// ~/.cups/client.conf or /etc/cups/client.conf names.
#pragma once

#include <memory>

#include "printer/spooler.hpp"

namespace printer {

/// Printers are the server's destinations in the order CUPS reports them
/// (NAME, or NAME/INSTANCE for an instance), the default printer is CUPS's
/// default destination (LPDEST, PRINTER, lpoptions, then the server's), and
/// a document is one job of format application/vnd.cups-raw whose bytes go
/// to the device unchanged. Error numbers are IPP status codes. A job whose
/// document was not accepted is cancelled when its document ends, so that
/// none stays held on the server. Safe to use from several threads at once.
std::shared_ptr<Spooler> buat_spooler_cups();

}  // namespace printer
