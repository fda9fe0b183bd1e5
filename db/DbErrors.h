#pragma once
// Database errors of a user's action, told in German: what failed and what to
// do. The driver's text and the statement go to the log only.
#include "platform/core/Exceptions.h"

#include <QString>
#include <exception>
#include <functional>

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

// A save refused because another workstation changed the row since it was
// read (ERowChangedError): names the record, asks whether to write over it
// (daRetry), read it again (the edit is dropped) or go on editing (daAbort).
// A typed value the field cannot hold (EFieldValueError): its German text in
// the log and the status line and, unless unattended, in a message box. False
// for any other exception.
bool ReportFieldValueError(std::exception_ptr e, bool showDialog);

enum class TDataAction;
class TDataSet;
void AskRowChanged(TDataSet* dataset, const EDatabaseError& e, TDataAction& action);

// A booking was committed, the reading that shows it afterwards failed. Told
// as done, so that nobody books it a second time.
class EBookedNotShown : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};
// Runs the reads that follow a committed booking; a database error there is
// raised as EBookedNotShown.
void ReadAfterBooking(const std::function<void()>& read);
// The booking routine's transaction committed: until the user's next press of
// a key or a mouse button (or the end of the work queued after the booking),
// a database error met by any reading is told as a booking made whose
// display could not follow.
void NoteBookingCommitted();
bool BookingJustCommitted();
// The work queued after a booking ran: what follows is a new action.
void BookingShown();
// A COMMIT whose answer was lost (ECommitUnanswered of platform/db/Connection.h):
// looked up on the connection as soon as it answers, now or once it is back,
// and told as stored or not stored. False for any other error.
bool TellUnansweredCommit(const EDatabaseError& e, bool showDialog);
// Work nobody started (a timer's reading): an action error is logged with its
// status line once, not again while the database keeps answering the same, and
// never in a box; false for any other exception. The work tries again later.
bool ReportBackgroundError(std::exception_ptr e);
// The background work went through: true when a failure was pending, which is now over.
bool BackgroundAnswered();
