/*
 * Converts field values to the texts shown and typed in grids and edits, and handles the mouse and
 * keys of edits and memos. The GetText functions fill a text from the field, the SetText functions
 * read a typed text back into it. Display and input of dates share ParDateFormat, which
 * QtDateFormat turns into Qt's letters. The event filters pass clicks and keys to EditMouseDown,
 * DBMemoDblClick and DBMemoKeyDown, which can also be called directly. A dataset has to be in edit
 * mode before a field is written, which EnsureEditing sees to.
 */
#include "common/FieldTexts.h"

#include "common/CalcEdit.h"
#include "common/GridContext.h"
#include "common/fMemoEdit.h"
#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

// The value "a", in either case, is no format but selects the short date code built in
// qDatumGetText; code that uses the format has to test for it first.
QString ParDateFormat = QStringLiteral("dd.mm.yyyy");

namespace {
// A field without a dataset counts as empty, so after a false result DataSet() can be used without
// a null test.
bool DatasetEmpty(const TField* f) { return !f->DataSet() || f->DataSet()->IsEmpty(); }

void EnsureEditing(TDataSet* ds)
{
    if (!ds->IsEditing()) ds->Edit();
}
}  // namespace

// Goes through the letters once, with afterHour as its only memory. "dd.mm.yyyy" becomes
// "dd.MM.yyyy", and "hh:nn" becomes "hh:mm".
QString QtDateFormat(const QString& format)
{
    // "m" is the month, or the minute right after an hour ("hh:mm"); "n" is the minute.
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        if (l == QLatin1Char('m')) {
            out += afterHour ? QLatin1Char('m') : QLatin1Char('M');
        } else if (l == QLatin1Char('n')) {
            out += QLatin1Char('m');
        } else if (l == QLatin1Char('h')) {
            out += QLatin1Char('h');
            afterHour = true;
            continue;
        } else if (l == QLatin1Char('d') || l == QLatin1Char('y') || l == QLatin1Char('s')) {
            out += l;
        } else {
            out += c;
            // Only a colon keeps the hour in mind. In "hh.mm" the point ends it and the m becomes
            // the month.
            if (c != QLatin1Char(':')) afterHour = false;
            continue;
        }
        // Minutes keep the flag, so both letters of "mm" are read alike; a day, year or second
        // ends it, and a later m is the month again.
        if (l != QLatin1Char('m') && l != QLatin1Char('n')) afterHour = false;
    }
    return out;
}

void qJaNeinGetText(TField* field, QString& text, bool)
{
    TCellTrace t("qJaNeinGetText");
    if (DatasetEmpty(field)) {
        text.clear();
        return;
    }
    // Text 0 is the yes and text 1 the no, the same numbering qJaNeinSetText compares with. Null
    // shows as no.
    text = GridLangRaw(field->IsNull() || field->AsInteger() == 0 ? 1 : 0);
}

void qJaNeinSetText(TField* field, const QString& text)
{
    TCellTrace t("qJaNeinSetText");
    const QString s = text.trimmed();
    // The word of the current language, "ja" and "1" mean yes; everything else, an empty text
    // included, is stored as 0.
    const bool yes = s.compare(GridLangRaw(0), Qt::CaseInsensitive) == 0
                     || s.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    field->SetAsInteger(yes ? 1 : 0);
}

void qAendDatumGetText(TField* field, QString& text, bool)
{
    TCellTrace t("qAendDatumGetText");
    text.clear();
    if (field->IsNull()) return;
    const QDateTime v = field->AsDateTime();
    if (!v.isValid() || DateTimeToFloat(v) == 0) return;
    // Today's changes show the time only, those before midnight 90 days ago the date only, the
    // rest both. On 30 June the border is 1 April at 00:00: that moment still shows its time, the
    // minute before does not.
    const QDate today = QDate::currentDate();
    if (v.date() == today)
        text = v.toString(QStringLiteral("hh:mm:ss"));
    else if (v < QDateTime(today.addDays(-90), QTime(0, 0)))
        text = v.toString(QStringLiteral("dd.MM.yy"));
    else
        text = v.toString(QStringLiteral("dd.MM.yy hh:mm"));
}

void qDatumGetText(TField* field, QString& text, bool)
{
    TCellTrace t("qDatumGetText");
    text.clear();
    if (field->IsNull()) return;
    const QDateTime v = field->AsDateTime();
    if (!v.isValid()) return;
    if (ParDateFormat.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0) {
        // Two digits of the year, the month as one hexadecimal digit and two digits of the day: 5
        // November 2024 gives 24B05.
        const QDate d = v.date();
        text = QStringLiteral("%1%2%3")
                   .arg(d.year() % 100, 2, 10, QLatin1Char('0'))
                   .arg(QString::number(d.month(), 16).toUpper())
                   .arg(d.day(), 2, 10, QLatin1Char('0'));
        return;
    }
    if (DateTimeToFloat(v) >= 367) {
        text = v.toString(QtDateFormat(ParDateFormat));
        return;
    }
    // Values below 367 are shown without a year. Only the letters y are removed, so "dd.mm.yyyy"
    // leaves "dd.mm." and 24 December reads "24.12.".
    QString f = ParDateFormat.toLower();
    f.remove(QLatin1Char('y'));
    text = v.toString(QtDateFormat(f));
}

namespace {
// Day, month and year by the short date format's order; a missing year is
// this year, a two-digit year lies in 1950..2049.
QDate FieldTextsParseDate(const QString& text)
{
    const QStringList parts = text.split(DateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return {};
    int v[3] = {0, 0, QDate::currentDate().year()};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || parts[i].trimmed().isEmpty()) return {};
    }
    const QString order = ShortDateFormat.toLower();
    const int dp = order.indexOf(QLatin1Char('d')), mp = order.indexOf(QLatin1Char('m')), yp = order.indexOf(QLatin1Char('y'));
    struct Slot {
        int at;
        char what;
    };
    Slot pos[3] = {{dp, 'd'}, {mp, 'm'}, {yp, 'y'}};
    // After sorting, pos[i] tells what the i-th typed part means. With the order day, month, year,
    // "5.3.24" gives d = 5, m = 3 and y = 24.
    std::sort(std::begin(pos), std::end(pos), [](const Slot& a, const Slot& b) { return a.at < b.at; });
    int d = 0, m = 0, y = QDate::currentDate().year();
    for (int i = 0; i < int(parts.size()); ++i) {
        if (pos[i].what == 'd') d = v[i];
        if (pos[i].what == 'm') m = v[i];
        if (pos[i].what == 'y') {
            y = v[i];
            // The typed length decides, not the value: "49" becomes 2049, "50" becomes 1950, and
            // "0024" stays the year 24.
            if (parts[i].trimmed().size() <= 2) y += y < 50 ? 2000 : 1900;
        }
    }
    // An impossible day such as 31 February gives an invalid QDate, which ReadTypedDate takes as a
    // failed attempt.
    return QDate(y, m, d);
}
}  // namespace

// Tries the configured format first, then the short date order with the text as typed, and then
// with points or slashes exchanged for the separator. With "-" as separator "5.3.24" is a single
// part at first and is read once the points are replaced. An invalid date means that no attempt
// succeeded.
QDate ReadTypedDate(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty()) return {};
    if (ParDateFormat.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0) {
        const QDate d = QDate::fromString(s, QtDateFormat(ParDateFormat));
        if (d.isValid()) return d;
    }
    QDate d = FieldTextsParseDate(s);
    if (!d.isValid()) d = FieldTextsParseDate(QString(s).replace(QLatin1Char('.'), DateSeparator));
    if (!d.isValid()) d = FieldTextsParseDate(QString(s).replace(QLatin1Char('/'), DateSeparator));
    if (!d.isValid()) {
        QString t = s;
        t.replace(QLatin1Char('/'), QLatin1Char('.')).replace(QLatin1Char('-'), QLatin1Char('.'));
        d = FieldTextsParseDate(t);
    }
    return d;
}

// Gives the text to start typing from. A format without a year is replaced by the full date too,
// so that the year is not lost when the text is read back.
QString TypedDateText(const QDate& date)
{
    if (!date.isValid()) return QString();
    // The date code is no form to type in: the plain German date then.
    if (ParDateFormat.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 || !ParDateFormat.contains(QLatin1Char('y'), Qt::CaseInsensitive))
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return date.toString(QtDateFormat(ParDateFormat));
}

void qDatumSetText(TField* field, const QString& text)
{
    TRACE("qDatumSetText");
    TDataSet* ds = field->DataSet();
    // An empty dataset gets a new row before the text is looked at, so this happens for an empty
    // or unreadable text as well.
    if (ds->IsEmpty() && !ds->IsEditing()) ds->Append();
    const QString s = text.trimmed();
    if (s.isEmpty()) {
        // Clearing a field that is already null does not start an edit.
        if (!field->IsNull()) {
            EnsureEditing(ds);
            field->Clear();
        }
        return;
    }
    const QDate d = ReadTypedDate(s);
    // Unreadable text is dropped without a message and the field keeps its value.
    if (!d.isValid()) return;
    EnsureEditing(ds);
    field->SetAsDateTime(QDateTime(d, QTime(0, 0)));
}

void qBeschreibungGetText(TField* field, QString& text, bool displayText)
{
    TCellTrace t("qBeschreibungGetText");
    text = field->AsString();
    // Without displayText the full text goes out unchanged. The marks and the cut below are for
    // display and must not get into a text that is edited and stored.
    if (!displayText) return;
    text.replace(QLatin1Char('\n'), QStringLiteral("¶"));
    text.replace(QLatin1Char('\r'), QStringLiteral("¶"));
    // Each mark replaces one character, so CR LF shows as two and the length stays the same. A
    // text of 300 characters is shown as 250 and three points.
    if (text.size() > 250) text = text.left(250) + QStringLiteral("...");
}

TSharedTextHandlers& SharedTextHandlers()
{
    static TSharedTextHandlers handlers;
    return handlers;
}

// ---- mouse and key handlers ----

namespace {
// One state for all edits. The QPointer turns null when its edit is destroyed, so a new edit at
// the same address does not inherit the old count.
struct TTripleClick {
    QPointer<QLineEdit> last;
    qint64 time = -1;  // of the last click, by EditClickClock
    int count = 0;
} triple;

class TEditFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* edit = static_cast<QLineEdit*>(o);
            // After the edit's own handling, which places the caret. A double
            // click also reaches the edit's other filters (a page's own
            // double-click action) before that handling.
            if (e->type() == QEvent::MouseButtonDblClick) {
                // The filter takes itself out while the event is sent again; otherwise sendEvent
                // would come straight back here without end.
                edit->removeEventFilter(this);
                QCoreApplication::sendEvent(edit, e);
                edit->installEventFilter(this);
            } else {
                // Calling event directly passes by the event filters, so this one can stay
                // installed.
                edit->event(e);
            }
            CallGuarded([edit] { EditMouseDown(edit); });
            // The edit has already handled the event; false would deliver it a second time.
            return true;
        }
        return false;
    }
};

class TMemoFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The filter sits on the memo's viewport, where mouse events arrive, so the memo is the
        // parent of the watched object.
        auto* memo = dynamic_cast<TDBMemo*>(o->parent());
        if (!memo) return false;
        if (e->type() == QEvent::MouseButtonDblClick) {
            const bool shift = static_cast<QMouseEvent*>(e)->modifiers() & Qt::ShiftModifier;
            if (shift) {
                CallGuarded([memo] { DBMemoDblClick(memo, true); });
                // Only a double click with Shift is swallowed; a plain one goes on to the memo's
                // own handling.
                return true;
            }
        }
        return false;
    }
};

class TMemoKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(e)->key();
            CallGuarded([&] { DBMemoKeyDown(static_cast<TDBMemo*>(o), key); });
            // The handler gets the key by reference and could set it to 0 to swallow it.
            // DBMemoKeyDown leaves it as it is, so Delete still reaches the memo after the edit
            // has begun.
            return key == 0;
        }
        return false;
    }
};
}  // namespace

// The edit owns the filter. Install it once per edit: with two filters a double click would be
// counted twice.
void InstallEditMouseDown(QLineEdit* edit) { edit->installEventFilter(new TEditFilter(edit)); }

// Returns a reference, so the clock can be exchanged. The default one starts at its first call and
// may well return 0, which is why -1 stands for no click yet.
std::function<qint64()>& EditClickClock()
{
    static std::function<qint64()> clock = [] {
        static QElapsedTimer t = [] {
            QElapsedTimer e;
            e.start();
            return e;
        }();
        return t.elapsed();
    };
    return clock;
}

void EditMouseDown(QLineEdit* edit)
{
    TRACE("EditMouseDown");
    if (triple.last != edit) triple.count = 0;
    triple.last = edit;
    const qint64 now = EditClickClock()();
    // More than 500 ms since the previous click starts a new series. Clicks at 0, 200 and 600 ms
    // count as three, since each gap is measured from the last click and not from the first.
    if (triple.time < 0 || now - triple.time > 500) triple.count = 0;
    triple.time = now;
    ++triple.count;
    if (triple.count >= 3) {
        // Reset so that a fourth quick click begins a new series and does not select again.
        triple.count = 0;
        if (edit && edit->isEnabled()) edit->selectAll();
    }
}

void InstallDBMemoHandlers(TDBMemo* memo)
{
    memo->viewport()->installEventFilter(new TMemoFilter(memo->viewport()));
    memo->installEventFilter(new TMemoKeyFilter(memo));
}

void DBMemoDblClick(TDBMemo* memo, bool shiftHeld)
{
    TRACE("DBMemoDblClick");
    TDataSet* ds = memo->Field() ? memo->Field()->DataSet() : nullptr;
    if (!shiftHeld || !ds || !ds->Active() || ds->IsEmpty()) return;
    TfrmMemoEdit dlg(GridContext().MainWindow);
    dlg.memo->setPlaceholderText(memo->placeholderText());
    dlg.memo->setPlainText(memo->toPlainText());
    dlg.memo->setEnabled(memo->isEnabled());
    dlg.memo->setReadOnly(memo->isReadOnly() || memo->ReadOnly());
    dlg.memo->setPalette(memo->palette());
    dlg.memo->moveCursor(QTextCursor::Start);
    const bool okEnabled = !GridReadOnlyMode() && !memo->ReadOnly() && !memo->isReadOnly();
    dlg.btnOK->setEnabled(okEnabled);
    // Read back from the dialog after filling it, so that the comparison below finds only what the
    // user changed.
    const QString before = dlg.memo->toPlainText();
    // okEnabled is tested again, so a read-only text is not written however the dialog was closed
    // with mrOK.
    if (dlg.ShowModal() == mrOK && okEnabled && dlg.memo->toPlainText() != before) {
        EnsureEditing(ds);
        memo->setPlainText(dlg.memo->toPlainText());
        memo->Binding().SetModified();
        memo->UpdateRecord();
    }
}

void DBMemoKeyDown(TDBMemo* memo, int& key)
{
    if (key != Qt::Key_Delete) return;
    TDataSet* ds = memo->Field() ? memo->Field()->DataSet() : nullptr;
    // Starts the edit before the memo sees the key. The dataset must allow changes, and a memo
    // marked ReadOnly is left alone.
    if (ds && ds->Active() && !ds->IsEditing() && ds->CanModify() && !memo->ReadOnly()) ds->Edit();
}

void CalendarClick(QWidget* owner, TField* field)
{
    if (!field || DatasetEmpty(field)) return;
    TRACE(QStringLiteral("CalendarClick_") + field->FieldName());
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("CalendarDialog"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* cal = new QCalendarWidget(&dlg);
    cal->setObjectName(QStringLiteral("Calendar"));
    cal->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // A null field opens the calendar on today.
    cal->setSelectedDate(field->IsNull() ? QDate::currentDate() : field->AsDateTime().date());
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(cal);
    lay->addWidget(box);
    const TModalResult r = ExecModal(&dlg, [&] { return dlg.exec() == QDialog::Accepted ? mrOK : mrCancel; });
    if (r != mrOK) return;
    // Only now, after OK, is the dataset touched; Cancel leaves it out of edit mode. The calendar
    // belongs to the dialog on the stack, so its date can still be read here.
    EnsureEditing(field->DataSet());
    field->SetAsDateTime(QDateTime(cal->selectedDate(), QTime(0, 0)));
}

void dbedDatumDblClick(TDBEdit* edit)
{
    TField* f = edit->Field();
    TDataSet* ds = f ? f->DataSet() : nullptr;
    if (!ds || ds->IsEmpty() || ds->ReadOnly() || !ds->CanModify() || f->ReadOnly()) return;
    // Only a missing date, null or 0, is filled with today; an existing one is never overwritten
    // by a double click.
    if (!f->IsNull() && DateTimeToFloat(f->AsDateTime()) != 0) return;
    TRACE("dbedDatumDblClick");
    EnsureEditing(ds);
    f->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void dbedTextHintSetDB(TDBEdit* edit)
{
    TRACE("dbedTextHintSetDB");
    TField* f = edit->Field();
    TDataSet* ds = f ? f->DataSet() : nullptr;
    // The hint becomes the field's value only while the field's text is empty, so nothing entered
    // is lost.
    if (!ds || ds->IsEmpty() || edit->placeholderText().isEmpty() || !f->AsString().isEmpty()) return;
    EnsureEditing(ds);
    f->SetText(edit->placeholderText());
}
