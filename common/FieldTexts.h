#pragma once
#include <functional>
// Display and edit texts every dataset shares: 0/1 flags as "Ja"/"Nein",
// change times shortened by age, dates in the configured format (or the
// compact code), long texts on one line; and the small mouse and key
// handlers of edits and memos (triple click, memo editor, calendar, today).
#include <QDate>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TDBEdit;
class TDBMemo;
class TField;

// The date display format ("dd.mm.yyyy" until param row "DateFormat"; "a": the date code).
extern QString ParDateFormat;

// A date as a user types it: the configured format, or day, month and year
// in the short date order ("1.12.26", "01.12.2026"); invalid when it is none.
QDate ReadTypedDate(const QString& text);
// A date in the form a user types and ReadTypedDate reads back.
QString TypedDateText(const QDate& date);

void qJaNeinGetText(TField* field, QString& text, bool displayText);
void qJaNeinSetText(TField* field, const QString& text);
void qAendDatumGetText(TField* field, QString& text, bool displayText);
void qDatumGetText(TField* field, QString& text, bool displayText);
void qDatumSetText(TField* field, const QString& text);
void qBeschreibungGetText(TField* field, QString& text, bool displayText);

// Text handlers that feature pages lend to shared grids such as the SQL
// console's result: the type path of a tree_typ_ID, the manual paths of a
// Handbuch column. Empty until the page that owns them fills them in.
struct TSharedTextHandlers {
    std::function<void(TField*, QString& text, bool displayText)> TypPathGetText;
    std::function<void(TField*, QString& text, bool displayText)> HandbuchGetText;
    std::function<void(TField*, const QString& text)> HandbuchSetText;
};
TSharedTextHandlers& SharedTextHandlers();

// A date-time format of the program's letters (d m y h n s) in Qt's letters.
QString QtDateFormat(const QString& format);

// Triple click selects all: installs the mouse-down handler on an edit.
void InstallEditMouseDown(QLineEdit* edit);
// The clock the triple click is timed by (milliseconds, steady); tests set their own.
std::function<qint64()>& EditClickClock();
void EditMouseDown(QLineEdit* edit);
// Shift+double click on a data memo opens the memo editor; Delete starts editing.
void InstallDBMemoHandlers(TDBMemo* memo);
void DBMemoDblClick(TDBMemo* memo, bool shiftHeld);
void DBMemoKeyDown(TDBMemo* memo, int& key);
// The calendar dialog for a date field (owner: the form that asks).
void CalendarClick(QWidget* owner, TField* field);
// Double click on an empty date edit fills today; on an empty info edit its text hint.
void dbedDatumDblClick(TDBEdit* edit);
void dbedTextHintSetDB(TDBEdit* edit);
