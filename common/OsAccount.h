#pragma once
// Who is working: the operating-system account of this process. Journals and
// approvals take the name from here; the environment (USER) can be set to
// anything and is never asked.
#include <QString>

QString OsAccountName();
