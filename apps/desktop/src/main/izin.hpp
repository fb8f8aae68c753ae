// The program's permission table: which commands of the shell's modules and
// plug-in pieces the pages may call, and the address lists that go with them.
#pragma once

#include "shell/permissions.hpp"

/// Builds the table with every pattern compiled; called once at start-up.
shell::PermissionTable buat_tabel_izin();
