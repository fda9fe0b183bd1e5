#pragma once
// Database errors of a user's action, told in German: what failed and what to
// do. The driver's text and the statement go to the log only.
#include <QString>
#include <exception>

class EDatabaseError;

enum class TDbErrorKind { Locked, NotWritable, ConnectionLost, Refused, Other };

TDbErrorKind DbErrorKind(const QString& driverText);
// The message the user reads for this error.
QString DbErrorUserText(const EDatabaseError& e);
// A write, a statement or a lost server: errors the user's action met in the
// database (not a program fault such as an unknown field name).
bool IsDbActionError(const EDatabaseError& e);

// For an action error: logs the details, then the German text (the status line
// shows it) and, unless the run is unattended, shows it in a message box.
// False for any other exception, which the caller reports as before.
bool ReportDbActionError(std::exception_ptr e, bool showDialog);

// Work nobody started (a timer's reading): an action error is logged with its
// status line once, not again while the database keeps answering the same, and
// never in a box; false for any other exception. The work tries again later.
bool ReportBackgroundError(std::exception_ptr e);
// The background work went through: true when a failure was pending, which is now over.
bool BackgroundAnswered();
