#pragma once
// Who is working where: the operating-system account of this process and the
// machine's node name. Journals and approvals take the account from the
// system, never from the USER variable, which any caller can set.
#include <QString>

// The login name of the effective user (getpwuid(geteuid())); the numeric
// user ID when the account has no entry.
QString OsAccountName();
// The node name of the machine (uname); empty when unknown.
QString OsComputerName();
