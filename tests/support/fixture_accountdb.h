// The unit the user and group database tests run on
// (tests/support/fixture_accountdb.cpp); the readers of the parts' files
// and records are in bdb_helpers.h.
#pragma once

namespace fixture
{

// The unit a database build runs on: "codepage" enu, a recording
// "/usr/qorv/bin/qorvlogset1", and neither the SMB configuration nor the
// domain and directory lists of szKind ("user" or "group"), so the build
// loads no domain or directory accounts unless a test lays them out.
void LayOutAccountDbUnit(const char *szKind);

// A unit with "codepage" enu holding the accounts of DefaultAccountFiles
// and the groups of DefaultGroupFiles.
void LayOutDefaultAccounts();

} // namespace fixture
