// The background timer: staged start, retry after a failed start, daily
// reminders, the batch export and the version check.
#include "settings/uCaptionEdit.h"
#include "settings/uLangFormDB.h"
#include "app/fMain.h"

#include "app/Globals.h"
#include "app/StartSettings.h"
#include "settings/SettingsPage.h"
#include "platform/core/Queued.h"
#include "platform/forms/Application.h"
#include "settings/fKonfig.h"
#include "app/Reminders.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/TableFile.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DbErrors.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/fSqlConsole.h"
#include "db/AutoBackup.h"
#include "db/SQLiteFile.h"
#include "common/Popup.h"
#include "app/fSplash.h"
#include "db/uDatenbank.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <utility>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <cstdio>
#include <QRegularExpression>
#include <algorithm>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>

namespace {

const QString kDashes = QString(31, QLatin1Char('-'));

// Dates are stored as day counts from 30 December 1899, so 1 January 1900 is 2. The way back cuts
// off a fraction: 2.75 also gives 1 January 1900, which lets a stored value with a time part be
// compared by day.
double DayNumber(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }
QDate FromDayNumber(double v) { return QDate(1899, 12, 30).addDays(qint64(v)); }

// The literal stands for midnight at the start of the day. The range queries in ReminderCheck rely
// on this when they take the day after today as their open upper end.
QString DateLiteral(const QDate& d) { return SQLDateStr(QDateTime(d, QTime(0, 0))); }

QString ReminderHeading()
{
    // Falls back to the German heading when the language list has no text for entry 58, so a
    // reminder box does not open without its first line.
    const QString t = LangConstRaw(58);
    return t.isEmpty() ? QStringLiteral("Termin Erreicht") : t;
}

// Control characters would end the ini line or hide text in the title.
QString WithoutControlChars(QString text)
{
    // Tabs and line breaks lie in this range too. They are deleted, not replaced by a space, so
    // two words parted only by a tab run together.
    text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1F\\x7F]")));
    return text;
}

// Takes the text from Exception itself when the object is one, and otherwise reads what() as
// UTF-8. Handlers that catch std::exception can therefore log both kinds the same way.
QString ExceptionText(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
    return QString::fromUtf8(e.what());
}

// The server is no longer there (restarted, network gone): the driver may
// still call the connection open.
bool ConnectionLost(const Exception& e)
{
    // The loss is recognised by the wording of the message, without regard to case. A message with
    // none of these texts counts as an ordinary error, and tmrBackgroundTimer then keeps the
    // connection instead of starting anew.
    static const char* const texts[] = {"server has gone away", "Lost connection", "server closed the connection",
                                        "terminating connection", "no connection to the server",
                                        "Can't connect to", "connection is closed", "Broken pipe"};
    for (const char* t : texts)
        if (e.Message().contains(QLatin1String(t), Qt::CaseInsensitive)) return true;
    return false;
}

// The failures of earlier start attempts are past once the database opens:
// no box reports a lost server after it is back.
void ForgetRetriedStartErrors(QString& errors)
{
    // The prefix tested here must stay the same as the one StartFailed and StartLocked put before
    // their messages, or old failures remain in the list. Both add a line break before each text,
    // so removing the lines can leave blank ones. The trimmed test turns such a rest into an empty
    // string.
    QStringList lines = errors.split(QLatin1Char('\n'));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.startsWith(QLatin1String("Error: Cannot open database! ")); }),
                lines.end());
    errors = lines.join(QLatin1Char('\n'));
    if (errors.trimmed().isEmpty()) errors.clear();
}

// A label's caption without its first "&".
QString LabelText(QWidget* w)
{
    // A null pointer or a widget that is no label gives an empty text, which the caller replaces
    // with its own word. "&Geburtstag" becomes "Geburtstag".
    auto* l = qobject_cast<QLabel*>(w);
    if (!l) return {};
    QString t = l->text();
    const int amp = int(t.indexOf(QLatin1Char('&')));
    if (amp >= 0) t.remove(amp, 1);
    return t;
}

}  // namespace

// One tick of the timer, and the place from which the other methods here are driven. Until a start
// has succeeded it calls StagedStart; after that it runs ReminderCheck, or in batch mode the one
// backup that ends the program. How the next tick comes depends on the outcome: normal interval
// after success, a retry interval from StartFailed, and no further tick once the form is locked or
// the batch run is over.
void TfrmMain::tmrBackgroundTimer()
{
    // A tick that arrives while one runs (a message box lets events run) leaves
    // the timer as the running tick has set it.
    if (tmrRunning_) return;
    tmrBackground->stop();
    tmrRunning_ = true;
    // Clears the flag on every way out, exceptions included. Without it one early return would
    // make all later ticks leave at the top.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{tmrRunning_};
    TRACE(QStringLiteral("tmrBackgroundTimer(") + QString::number(tmrBackgroundTag) + QLatin1Char(')'));
    if (frmSplash) frmSplash->SetSplashProgress(80);
    // Epilogue, also on every early return.
    struct Epilogue {
        // Locals are destroyed in reverse order, so the splash is freed while tmrRunning_ is still
        // set, and a tick arriving meanwhile is turned away.
        ~Epilogue() { FreeSplash(); }
    } epilogue;

    // The first tick with the flag set restores the window: first the normal bounds, then the
    // correction to the screen, last the saved state, so that a maximized window has proper bounds
    // to return to. Later ticks record the geometry only while the window is in its normal state,
    // because the size of a maximized or minimized window must not overwrite those bounds.
    if (RestoreBoundsPending) {
        RestoreBoundsPending = false;
        if (NormalBounds.isValid()) setGeometry(NormalBounds);
        KeepFormOnScreen(this);
        SetFormWindowStateCode(this, SavedWindowState);
    } else if (windowState() == Qt::WindowNoState) {
        NormalBounds = geometry();
    }
    // Puts back the normal interval, which a failed start may have replaced by a retry interval.
    // The timer is already running again before the work below, so a plain return keeps the ticks
    // coming; paths that must end them stop it themselves.
    tmrBackground->setInterval(NormalInterval);
    ++tmrBackgroundTag;
    tmrBackground->start();
    SkipProjTreeAsync = false;

    // A failed construction of the form is final, so the timer stays stopped. In batch mode
    // logging to file is switched on before the first line is written, and the backup is still
    // called without a connection so that the failure reaches its result. Otherwise the form is
    // locked.
    if (!CreateOK) {
        tmrBackground->stop();
        if (BatchMode && LogSink) LogSink->SetFileLogging(true);
        AddLogMsg(QString());
        AddLogMsg(kDashes);
        Report(QStringLiteral("E: Error on INIT EXE. Sorry cannot use Vanto!"));
        AddLogMsg(kDashes);
        AddLogMsg(QString());
        if (BatchMode) {
            RunBatchBackup(false, StartFatalError.isEmpty() ? QStringLiteral("Error on INIT EXE.") : StartFatalError);
            return;
        }
        LockDown();
        Locked = true;
        return;
    }

    ErrMsgStep(QStringLiteral("tmrBackgroundTimer1"));
    // A connection that some list opened before the start is no started
    // database: the version test, the upgrade and the settings come first.
    if ((!DB.Connected() || !StartComplete) && !KonfigOpen()) {
        // Skipped while the settings are open, so that no connection is attempted with values
        // still being edited. StartComplete tells the outcome: StagedStart handles its own
        // failures and returns normally from them.
        StagedStart();
        if (!StartComplete) return;  // locked, failed (retry armed) or the batch run is over
    }
    // Still without a connection here means the settings are open and the start was left out. The
    // timer keeps running, so the start follows at a tick after they are closed.
    if (!DB.Connected()) return;

    if (!BatchMode) {
        try {
            ReminderCheck();
        } catch (const EDatabaseError& e) {
            // A server that went away: the next tick connects again through the staged start.
            if (ConnectionLost(e)) {
                // Disconnecting and clearing StartComplete together send the next tick through
                // StagedStart. The timer was started at the top of this tick, so nothing has to be
                // armed here.
                AddLogMsg(QStringLiteral("E: Database connection lost: ") + e.Message(), 0, clLogError);
                DB.Disconnect();
                SetExportEnabled();
                StartComplete = false;
                return;
            }
            // Nobody asked for this work: no box, and the next tick tries again
            // (another program may hold the file only for a while).
            if (!ReportBackgroundError(std::current_exception())) throw;
            return;
        }
        // The database answers again: the red line of the failure goes.
        if (BackgroundAnswered()) {
            AddLogMsg(QStringLiteral("Database answers again."));
            ShowHint(QString());
        }
    }

    ErrMsgStep(QStringLiteral("tmrBackgroundTimer6"));
    // Reached in batch mode only after a complete start, since every failed one has called
    // RunBatchBackup itself and returned above. No reminders are checked in this mode, because
    // their boxes would wait for an answer.
    if (BatchMode) {
        RunBatchBackup(true, QString());
        return;
    }
    // The counter rises by one with each tick that gets past the running test, so comparing for
    // equality allows the check at a single tick. VersionURL is built by StagedStart and is empty
    // when the settings name no address for the check.
    if (Settings.VersionCheckOn && tmrBackgroundTag == 21 && DB.Connected() && !VersionURL.isEmpty() &&
        ShellHooks().VersionCheck)
        ShellHooks().VersionCheck(VersionURL);

    // The positions are refreshed only while the terminal page is in front. Without the hook that
    // supplies them both stay 0. The colour is kept in stBarTag and the panel is painted from that
    // value, so the two agree.
    if (pgMain->currentWidget() == Tab(QStringLiteral("tabExtras")) &&
        pgExtra->currentWidget() == Tab(QStringLiteral("tabExtraTerminal"))) {
        qint64 writePos = 0, readPos = 0;
        if (TermRxPositions) TermRxPositions(writePos, readPos);
        stBarTag = 0xA0A0FF;
        stBarPanel1->setText(QStringLiteral("E: ") + QString::number(writePos) + QStringLiteral(" / A: ") +
                             QString::number(readPos));
        stBarPanel1->setStyleSheet(QStringLiteral("background-color: %1;").arg(ToQColor(TColor(stBarTag)).name()));
    }
}

void TfrmMain::Report(const QString& text)
{
    // The same text goes to the log in the error colour and to stderr in the local encoding.
    // Callers use this for messages that explain why the program cannot go on.
    AddLogMsg(text, 0, clLogError);
    // Who started the program from a terminal or a scheduler reads why it cannot go on.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Brings the export menu entry and button in line with the connection. Nothing updates them by
// itself, so this has to be called after each connect or disconnect. Before the console form
// exists the call does nothing.
void TfrmMain::SetExportEnabled()
{
    if (!SqlConsole) return;
    if (QAction* a = SqlConsole->findChild<QAction*>(QStringLiteral("mnDBExport"))) a->setEnabled(DB.Connected());
    if (SqlConsole->spDExp) SqlConsole->spDExp->setEnabled(DB.Connected());
}

// Opens the database and prepares everything that depends on it, in a fixed order: checks before
// connecting, connection, server version, schema test, missing tables, language texts, parameters,
// and last the lists. StartComplete becomes true only at the very end. Errors are caught here and
// passed to StartFailed, which arms a retry; cases that a retry cannot cure go to StartLocked or
// RefuseDatabase, which stop the timer.
void TfrmMain::StagedStart()
{
    QString step;
    // Remembers the current step so that the handlers at the end can name where the start broke
    // off. It is declared outside the try block for that reason. In debug mode 1 the step is
    // logged as well.
    auto setStep = [&](const QString& s) {
        step = s;
        if (Settings.DebugMode == 1 && !s.isEmpty()) AddLogMsg(QStringLiteral("tmrBackgroundTimer.") + s);
    };
    // Cleared first, so that every early return and every exception below leaves the start marked
    // as not done.
    StartComplete = false;
    try {
        // No tick may arrive during the start, which can take long or wait in a message box. The
        // timer is started again on success or by StartFailed, and stays stopped when the form is
        // locked.
        tmrBackground->stop();
        AddLogMsg(QStringLiteral("Connect database..."));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors form a stack, so the wait cursor must be taken off exactly once. The
        // guard does it for the returns and exceptions in this block, too.
        struct Cursor {
            ~Cursor() { QGuiApplication::restoreOverrideCursor(); }
        } cursor;
        // For a server, a missing password makes the connection ask for the login. The "ado"
        // protocol is the exception: there the prompt is turned off whether or not a password is
        // set.
        if (DB.DatabaseKind() != TDBKind::SQLite) {
            if (DB.Protocol.compare(QLatin1String("ado"), Qt::CaseInsensitive) != 0) {
                if (DB.Password.isEmpty()) DB.LoginPrompt = true;
            } else {
                DB.LoginPrompt = false;
            }
        }
        setStep(QStringLiteral("DB-Connect"));
        // A protocol without a driver (a user-defined one this build cannot
        // speak) never connects: said once, not on every retry.
        if (!ProtocolDriverAvailable(DB.Protocol)) {
            StartLocked(QStringLiteral("Für das Protokoll \"%1\" hat dieses Vanto keinen Datenbanktreiber").arg(DB.Protocol),
                        step);
            return;
        }
        if (DB.DatabaseKind() == TDBKind::SQLite) {
            // A file that is no SQLite database is never opened, and never written into.
            const QString problem = SQLiteFileProblem(DB.Database);
            if (!problem.isEmpty()) {
                StartLocked(problem, step);
                return;
            }
            // In batch mode nobody can answer a question, so a missing file is an ordinary
            // failure: the exception ends in StartFailed, which runs the backup without a
            // connection. isFile also refuses a path that names a folder.
            if (BatchMode && !QFileInfo(DB.Database).isFile())
                throw EDatabaseError(QStringLiteral("File not found: ") + DB.Database);
            // A file that is gone (renamed, moved, a drive not mounted, a cut line of the
            // ini) is never replaced by an empty database without the user's word; only
            // the first start of a new ini makes it unasked.
            if (!BatchMode && DB.Database != QLatin1String(":memory:") && !QFileInfo::exists(DB.Database)) {
                if (!StartMayCreateDatabase(DB.Database)) {
                    const QString question =
                        QStringLiteral("Die Datenbankdatei \"%1\" fehlt: sie wurde umbenannt, verschoben oder liegt auf "
                                       "einem Laufwerk, das nicht eingehängt ist.\n\nSoll dort eine neue, leere Datenbank "
                                       "angelegt werden?\n\n\"Nein\" öffnet die Einstellungen.")
                            .arg(DB.Database);
                    // Without its folder (a drive not mounted) there is nothing to create it in.
                    const bool folderThere = QFileInfo(QFileInfo(DB.Database).absolutePath()).isDir();
                    // With the folder present the answer to the question decides. Without it the
                    // box has only an OK button, and the comma operator makes the whole expression
                    // false, so that case goes to the settings as "Nein" does.
                    const bool create =
                        folderThere
                            ? MessageDlg(QStringLiteral("Datenbank fehlt"), question, mtConfirmation, mbYesNo) == mrYes
                            : (MessageDlg(QStringLiteral("Datenbank fehlt"),
                                          QStringLiteral("Die Datenbankdatei \"%1\" fehlt und ihr Ordner auch: ist das "
                                                         "Laufwerk nicht eingehängt?\n\nDie Einstellungen werden "
                                                         "geöffnet.")
                                              .arg(DB.Database),
                                          mtError, mbOK),
                               false);
                    if (!create) {
                        StartLocked(QStringLiteral("Datenbankdatei nicht gefunden: ") + DB.Database, step);
                        // The click is queued because the tick is still running here, with the
                        // timer flag and the wait cursor set. The settings should open after both
                        // are released.
                        QueueCall(this, [this] { CallGuarded([this] { SettingsPage->btnKonfigClick(); }); });
                        return;
                    }
                    AddLogMsg(QStringLiteral("W: The database file was missing and is created anew: ") + DB.Database, 0,
                              clLogWarning);
                }
                // Reached both with the user's consent and when StartMayCreateDatabase allowed it
                // unasked. The file has to exist before the read-only test below looks at it.
                CreateStartDatabase();
            }
            // The open flag must be settled before DB.Connect(), and this runs again on each
            // retry. A read-only file gets the flag once; the index test prevents a second copy.
            // If the file has become writable since the last attempt, the flag goes again.
            const bool readOnlyFile = SQLiteFileReadOnly(DB.Database);
            const int at = DB.Properties.IndexOf(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (readOnlyFile && at < 0) {
                DB.Properties.Add(QStringLiteral("QSQLITE_OPEN_READONLY"));
                AddLogMsg(QStringLiteral("W: The database file is read-only, Vanto works read-only: ") + DB.Database, 0,
                          clLogWarning);
                if (!BatchMode && !AppContext().ReadOnlyMode) ReadOnlyStartPending = true;
            } else if (!readOnlyFile && at >= 0 && DBReadOnlyFile) {
                // Removed only if the previous attempt found the file read-only. A flag that was
                // already set for a writable file is the user's choice and stays.
                DB.Properties.Delete(at);
            }
            DBReadOnlyFile = readOnlyFile;
        }
        DBChecked = true;
        DB.Connect();
        if (frmSplash) frmSplash->SetSplashProgress(95);

        QString versionLine, warningLine;
        {
            // The version of the SQLite library is asked through DBExp with a database in memory,
            // so it can be logged even when the main database is a server. A DBExp that is already
            // connected is used as it is.
            if (!DBExp.Connected()) {
                DBExp.Protocol = QStringLiteral("sqlite-3");
                DBExp.Database = QStringLiteral(":memory:");
            }
            // Closes the connection only if it points to memory, so an export file that was open
            // before stays open. The query is declared after this guard and is therefore destroyed
            // before the disconnect.
            struct Exp {
                TZConnection& c;
                ~Exp() {
                    if (c.Database == QLatin1String(":memory:")) c.Disconnect();
                }
            } exp{DBExp};
            auto q = CreateROQuery(&DBExp);
            q->SQL.SetText(QStringLiteral("SELECT sqlite_version()"));
            q->Open();
            if (!q->IsEmpty()) versionLine = QStringLiteral("SQLite-DLL: ") + q->Fields(0)->AsString();
        }
        if (DB.DatabaseKind() != TDBKind::SQLite) {
            ErrMsgStep(QStringLiteral("tmrBackgroundTimer11"));
            auto q = CreateROQuery(&DB);
            // Stays empty for a kind without a known version query. The version line then shows
            // the SQLite part alone, and the start goes on.
            QString sql;
            if (DB.DatabaseKind() == TDBKind::MySQL || DB.DatabaseKind() == TDBKind::PostgreSQL) sql = QStringLiteral("SELECT VERSION();");
            else if (DB.DatabaseKind() == TDBKind::Firebird) sql = QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database;");
            else if (IsMsSQLKind(DB.DatabaseKind())) sql = QStringLiteral("SELECT @@version");
            if (!sql.isEmpty()) {
                q->SQL.SetText(sql);
                q->Open();
                // The kind is used as an index into the names, so it is tested against their count
                // first. An empty result also falls back to the unknown text.
                versionLine += QStringLiteral(" / ") + (DB.Kind() < DBKindNames.Count() && !q->IsEmpty()
                                                           ? DBKindNames[DB.Kind()]
                                                           : QStringLiteral("UnknownDB Typ"));
                if (!q->IsEmpty())
                    versionLine += q->FieldCount() == 0 ? QStringLiteral(" : Unknown Version")
                                                        : QStringLiteral(": ") + q->Fields(0)->AsString();
                q->Close();
            }
            if (DB.DatabaseKind() == TDBKind::MySQL) {
                q->SQL.SetText(QStringLiteral("SHOW VARIABLES LIKE 'max_allowed_packet';"));
                q->Open();
                if (!q->IsEmpty() && q->FieldCount() > 1) {
                    const qint64 v = q->Fields(1)->AsString().toLongLong();
                    // The limit is 16 * 1024 * 1024 bytes. A server set to 4194304 gives the
                    // warning "W: max_allowed_packet=4194304 >> ..." and the start goes on. A
                    // value that is no number reads as 0 and warns as well.
                    if (v < 16777216)
                        warningLine = QStringLiteral("W: ") + q->Fields(0)->AsString() + QLatin1Char('=') +
                                      QString::number(v) + QStringLiteral(" >> Vanto need a value with: 16777216");
                }
                q->Close();
            }
        }
        if (!versionLine.isEmpty()) AddLogMsg(QStringLiteral("DB.Version: ") + versionLine);
        if (!warningLine.isEmpty()) AddLogMsg(warningLine, 0, clLogWarning);

        // A batch run needs nothing but the connection. It skips this whole block, so it neither
        // upgrades the schema nor creates tables, loads parameters or opens lists.
        if (!BatchMode) {
            ErrMsgStep(QStringLiteral("tmrBackgroundTimer12"));
            setStep(QStringLiteral("Test/Update"));
            bool ok = false;
            try {
                // A thrown error and a false result mean different things. An error may pass, so
                // it leads to a retry; false means the schema was refused, and RefuseDatabase
                // normally locks the form. Either way nothing below reads an unsuitable schema.
                ok = TestUpdateDatabase(&DB, DB.Kind());
            } catch (const std::exception& ex) {
                // A half-upgraded or locked schema is not worked on: the start fails and is retried.
                AddLogMsg(QStringLiteral("E: Error on Test/Update Database. (") + ExceptionText(ex) + QLatin1Char(')'), 0,
                          clLogError);
                throw;
            }
            if (!ok) {
                RefuseDatabase();
                return;
            }
            // Whatever state the schema test leaves the connection in, the steps from here on need
            // it open. The same holds after the tables have been created.
            if (!DB.Connected()) DB.Connect();
            // Tables missing from an existing database are made before anything reads them.
            if (!DBReadOnlyFile && !AppContext().ReadOnlyMode && !ReadOnlyStartPending) {
                for (const QString& t : CreateMissingTables(&DB, DB.Kind()))
                    AddLogMsg(QStringLiteral("W: Table was missing and is created: ") + t, 0, clLogWarning);
                // Indexes the lists need beyond those made with the tables; each only when missing.
                try {
                    // A failure here costs speed, not data, so it is logged as a warning and the
                    // start continues.
                    auto iq = CreateQuery(&DB);
                    CreateExtraIndexes(*iq, DB.Kind());
                } catch (const std::exception& ex) {
                    AddLogMsg(QStringLiteral("W: Cannot create index: ") + ExceptionText(ex), 0, clLogWarning);
                }
            }
            if (!DB.Connected()) DB.Connect();

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer13"));
            setStep(QStringLiteral("Load translate slLanguage"));
            auto q = CreateQuery(&DB);
            // Translated texts replace entries of the list in memory, and the form's own captions
            // are loaded after them. An error in this part is logged and the program keeps the
            // texts it has.
            if (TStringList* lang = AppContext().LangConstList) {
                try {
                    // CURRENT is a keyword in SQL, so the column name is fetched in the form the
                    // database kind accepts.
                    const QString c = SQLColumnName(DB.Kind(), QStringLiteral("Current"));
                    q->SQL.SetText(QStringLiteral("SELECT ID, BezName, ") + c + QStringLiteral(" FROM translate \n") +
                                   QStringLiteral("WHERE (SWTyp=1) AND (BezName LIKE :sString ) \n") +
                                   QStringLiteral(" AND NOT (") + c + QStringLiteral(" IS NULL) AND (") + c +
                                   QStringLiteral(" <> :sEmpty) "));
                    q->ParamByName(QStringLiteral("sString"))->SetValue(QStringLiteral("Strings.%"));
                    // An empty text, not a null one (that would bind NULL and match no row).
                    q->ParamByName(QStringLiteral("sEmpty"))->SetValue(QStringLiteral(""));
                    q->Open();
                    for (q->First(); !q->Eof(); q->Next()) {
                        const QString name = q->FieldByName(QStringLiteral("BezName"))->AsString();
                        // LIKE ignores case in some databases, so the prefix is tested again
                        // exactly before eight characters are cut off.
                        if (!name.startsWith(QLatin1String("Strings."))) continue;
                        bool okN = false;
                        // Takes up to five characters after "Strings." as the index:
                        // "Strings.00058" gives 58. If they hold anything but a number, or the
                        // number lies outside the list, the row is skipped.
                        const int n = name.mid(8, 5).toInt(&okN);
                        if (okN && n >= 0 && n < lang->Count())
                            lang->SetStrings(n, q->FieldByName(QStringLiteral("Current"))->AsString());
                    }
                    q->Close();
                    LoadLangFormDB(this, &DB, DB.Kind());
                    FormlbChangeSetEvents(this);
                } catch (const std::exception& ex) {
                    AddLogMsg(QStringLiteral("E: Cannot load language \"current\" : ") + QString::fromUtf8(ex.what()), 0,
                              clLogError);
                }
            }

            // The history pages build their change-status submenus with their filter menus.

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer14"));
            setStep(QStringLiteral("Load param"));
            q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=5"));
            q->Open();
            if (!q->IsEmpty()) {
                // The caption from the database wins over the one in the ini and is copied there,
                // so the next start shows it before the connection is made. An empty or unchanged
                // caption writes nothing. Control characters are removed before the comparison, or
                // the same text would count as new each time.
                const QString caption = WithoutControlChars(q->Fields(0)->AsString());
                if (!caption.isEmpty() && caption != Settings.Caption) {
                    Settings.Caption = caption;
                    ApplyCaption();
                    try {
                        if (QFileInfo(IniFileName).isWritable()) {
                            TMemIniFile ini(IniFileName, DB.Password.isEmpty() ? ioNone : ioPrivateFile);
                            AddLogMsg(QStringLiteral("Set parameter [Programm] Caption=") + caption);
                            ini.WriteString(QStringLiteral("Programm"), QStringLiteral("Caption"), caption);
                            ini.UpdateFile();
                        }
                    } catch (const std::exception&) {
                        // The title has changed already; the ini keeps its old caption.
                    }
                }
            }
            q->Close();
            // The file opened here is known from now on: missing at a later start, it is asked for.
            if (DB.DatabaseKind() == TDBKind::SQLite && DB.Database != QLatin1String(":memory:") && StartDatabaseOpened != DB.Database &&
                QFileInfo(IniFileName).isWritable()) {
                try {
                    TMemIniFile ini(IniFileName, DB.Password.isEmpty() ? ioNone : ioPrivateFile);
                    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Opened"), DB.Database);
                    ini.UpdateFile();
                    // Set after the file has been written. If writing throws, the old value stays
                    // and the next start attempt tries again.
                    StartDatabaseOpened = DB.Database;
                } catch (const std::exception&) {
                    // Without it a missing file is made anew without a question, as before.
                }
            }

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer15"));
            {
                const QStringList tables = DB.Tables();
                // Reduces the list to tables that exist in this database, ignoring case. It runs
                // backwards because deleting an entry shifts those behind it: going forwards, the
                // one after a deleted entry would be skipped.
                for (int i = DBTableList.Count() - 1; i >= 0; --i)
                    if (!tables.contains(DBTableList[i], Qt::CaseInsensitive)) DBTableList.Delete(i);
            }
            if (frmSplash) frmSplash->SetSplashProgress(100);
            q->SQL.SetText(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=12"));
            q->Open();
            // The value from the database can only raise the level. With 1 in force, a stored 2
            // raises it to 2, while a stored 0 changes nothing. The delete buttons are adjusted
            // only after a change.
            if (!q->IsEmpty() && q->Fields(0)->AsInteger() > AppContext().ISO9001Konform) {
                AppContext().ISO9001Konform = q->Fields(0)->AsInteger();
                AddLogMsg(QStringLiteral("Parameter param.ISO9001Konform=") + QString::number(AppContext().ISO9001Konform));
                SetDeleteBtn();
            }
            q->Close();
            q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=14"));
            q->Open();
            // A missing row or an empty text keeps the date format already in use.
            if (!q->IsEmpty() && !q->Fields(0)->AsString().isEmpty()) {
                ParDateFormat = q->Fields(0)->AsString();
                AddLogMsg(QStringLiteral("Parameter param.DateFormat=") + ParDateFormat);
            }
            q->Close();

            // Returns whether the row exists along with its trimmed text, so a caller can tell a
            // missing parameter from one that was emptied. It reuses q and closes it again, so no
            // other result may be open in q during the call.
            auto paramText = [&](int parNr) {
                q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=%1").arg(parNr));
                q->Open();
                const bool found = !q->IsEmpty();
                const QString text = found ? q->Fields(0)->AsString().trimmed() : QString();
                q->Close();
                return std::make_pair(found, text);
            };
            TAppContext& ctx = AppContext();
            // A row with an empty text clears the value, while a missing row leaves it alone. The
            // number read next differs: there a missing row sets 0.
            if (const auto r = paramText(31); r.first) ctx.ParBauteilVarianteInfo = r.second;
            q->SQL.SetText(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=32"));
            q->Open();
            ctx.ParBauteilMengeGrund = q->IsEmpty() ? 0 : q->Fields(0)->AsInteger();
            q->Close();
            if (const auto r = paramText(33); r.first) {
                ctx.ParBauteilKisteInfo = r.second;
                if (auto* ed = findChild<QLineEdit*>(QStringLiteral("dbedBKisteInfo"))) ed->setPlaceholderText(r.second);
            }
            if (const auto r = paramText(34); r.first) {
                ctx.ParEinzelInfo = r.second;
                if (auto* ed = findChild<QLineEdit*>(QStringLiteral("dbedPEInfo"))) ed->setPlaceholderText(r.second);
            }

            // The installation GUID (a read-only file keeps what it has).
            q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=3"));
            q->Open();
            // True means that q is in the middle of an Append or Edit, which must end with Post or
            // Cancel before the query is closed. A missing row is added; an existing one is edited
            // only if its text is blank, all zeros or no readable GUID.
            bool write = false;
            if (q->IsEmpty()) {
                q->Append();
                q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(3);
                q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("VersionCheck"));
                q->FieldByName(QStringLiteral("ValInt"))->SetAsInteger(0);
                write = true;
            } else {
                const QString t = q->FieldByName(QStringLiteral("ValText"))->AsString().trimmed();
                if (t.isEmpty() || t == QLatin1String("{00000000-0000-0000-0000-000000000000}") ||
                    QUuid::fromString(t).isNull()) {
                    q->Edit();
                    write = true;
                }
            }
            // The change begun above is dropped for a read-only file, since Post would fail and
            // with it the whole start.
            if (write && DBReadOnlyFile) {
                q->Cancel();
                write = false;
            }
            if (write) {
                const QString guid = NewGuidText();
                if (!guid.isEmpty()) q->FieldByName(QStringLiteral("ValText"))->SetAsString(guid);
                q->Post();
            }
            // Read back from the dataset after Post or Cancel, so that the address built below
            // carries what the row holds and not a GUID that was thrown away.
            const QString installGuid = q->FieldByName(QStringLiteral("ValText"))->AsString();
            q->Close();
            // Cleared first because the start can run more than once: if the address was removed
            // from the settings meanwhile, the version check must not use the old one.
            VersionURL.clear();
            if (!Settings.VersionCheckURL.isEmpty()) {
                QString url = Settings.VersionCheckURL;
                // An address ending in "check.xml" is called as "check.php", followed by the
                // parameters. chopped(4) removes the dot as well, which is why the new ending
                // brings its own.
                if (url.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) url = url.chopped(4) + QStringLiteral(".php");
                VersionURL = url + QStringLiteral("?P=") + installGuid + QStringLiteral("&O=L64&V=") +
                             QLatin1String(kVantoVersion) + QStringLiteral("&T=") + QString::number(DB.Kind());
            }
            if (DB.DatabaseKind() == TDBKind::SQLite) {
                // SQLite keeps both settings per connection, and foreign keys are commonly off by
                // default. They are set after the last reconnect above, because a new connection
                // would lose them.
                SQLExecute(*q, QStringLiteral("PRAGMA foreign_keys = ON"));
                SQLExecute(*q, QStringLiteral("PRAGMA ignore_check_constraints = 0"));
            }
            q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=8"));
            q->Open();
            if (!q->IsEmpty()) {
                const double t = q->FieldByName(QStringLiteral("ValFloat"))->AsFloat();
                // The stored value counts days with the time as a fraction, and one day has
                // 86400000 milliseconds. 2.5 therefore becomes 1 January 1900, 12:00.
                const QDateTime when = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(t * 86400000.0));
                const QString stamp = QStringLiteral("(") + when.toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QLatin1Char(')');
                const double now = double(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(QDateTime::currentDateTime())) / 86400000.0;
                // Age is tested before the status. A backup that reported success three full days
                // ago is still an error, because it shows that no later one has run: one from
                // Monday 08:00 is too old from Thursday 08:00 on.
                if (now - t >= 3.0) {
                    AddLogMsg(QStringLiteral("E: VantoBackup: backup ERROR, too old, check your backup system ") + stamp, 0,
                              clLogError);
                } else {
                    switch (q->FieldByName(QStringLiteral("ValInt"))->AsInteger()) {
                    case 1: AddLogMsg(QStringLiteral("VantoBackup: 1:backup active ") + stamp, 0, clLogWarning); break;
                    case 2: AddLogMsg(QStringLiteral("VantoBackup: 2:backup IO ") + stamp, 0, clLogSuccess); break;
                    case 3: AddLogMsg(QStringLiteral("E: VantoBackup: 3:backup ERROR ") + stamp, 0, clLogError); break;
                    default: AddLogMsg(QStringLiteral("VantoBackup: 0:no backup ") + stamp, 0, clLogWarning); break;
                    }
                    // Lines of the memo are logged in the error colour whatever the status says.
                    // The pattern names the two-character line end first, so it counts as one
                    // break, and blank lines are left out.
                    TField* memo = q->FieldByName(QStringLiteral("ValMemo"));
                    if (!memo->IsNull())
                        for (const QString& line : memo->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                            if (!line.trimmed().isEmpty()) AddLogMsg(QStringLiteral(" ") + line, 0, clLogError);
                }
            }
            q->Close();

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer16"));
            // The lists open last, when tables, language texts, date format and other parameters
            // are in place. If one throws, StartFailed looks for a sort order that no longer fits
            // the table and the start is tried again.
            for (const auto& open : StartLists) open();
            // From here on no step is named in an error message, since the steps of the start are
            // done.
            setStep(QString());
        }
        tmrBackground->start();
        AddLogMsg(QStringLiteral("Database connected."), 0, clLogSuccess);
        SetExportEnabled();
        // From now on ticks go straight to their regular work. The failures of earlier attempts
        // are dropped only after this, so they are kept as long as no start has succeeded.
        StartComplete = true;
        ForgetRetriedStartErrors(StartErrors);
        ErrMsgStep(QStringLiteral("tmrBackgroundTimer17"));
        // The flag was set before the connection and has kept the table creation above from
        // writing. It is acted on only now because the start is complete, and is cleared
        // afterwards so that it takes effect once.
        if (ReadOnlyStartPending) {
            stBarDblClick(0);
            ReadOnlyStartPending = false;
        }
        // The update ran after the first activation: its help page need not wait for the next one.
        if (SchemaUpdate().PendingHelpPage > 0) GridContext().PendingHelpPage = std::exchange(SchemaUpdate().PendingHelpPage, 0);
        if (GridContext().PendingHelpPage > 0) tmrFocusStart();
        // Exchanges the wait cursor for the arrow by one pop and one push. The stack stays one
        // deep, which the guard above expects when it takes off its entry.
        QGuiApplication::restoreOverrideCursor();
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    } catch (const EAbort&) {
        StartFailed(QStringLiteral("Abort"), step);
    } catch (const std::exception& ex) {
        // The statement that failed goes to the log, for whoever mends the database.
        if (const auto* db = dynamic_cast<const EDatabaseError*>(&ex); db && !db->Sql().isEmpty())
            AddLogMsg(QStringLiteral("SQL: ") + db->Sql());
        StartFailed(ExceptionText(ex), step);
    }
    QGuiApplication::restoreOverrideCursor();
}

// Explains why the schema test refused the database, then disconnects and locks the form. Unlike
// StartFailed it arms no retry, since the same program would refuse the same schema again.
// StagedStart calls it only outside batch mode, so no backup is started here.
void TfrmMain::RefuseDatabase()
{
    const TUpdateRefusal why = LastUpdateRefusal();
    // A test that is still running says nothing about the database. The exception goes to the
    // handlers of StagedStart, which treat it as a failed start and retry.
    if (why == TUpdateRefusal::Running) throw Exception(QStringLiteral("the schema test is already running"));
    QStringList lines;
    switch (why) {
    case TUpdateRefusal::NoSchema:
        lines << QStringLiteral("E: The database has no Vanto tables (table param is missing). Cannot open the database!");
        lines << QStringLiteral("E: Die Datenbank hat noch keine Vanto-Tabellen. \"Einstellungen\", Seite \"Datenbank\": "
                                "\"Erzeuge neue Datenbank\" legt sie an (auch in einer vorhandenen, leeren Datenbank), "
                                "danach Vanto neu starten.");
        break;
    case TUpdateRefusal::NoVersion:
        lines << QStringLiteral("E: The database has no Vanto version (param row 1 is missing or empty). Cannot open the database!");
        break;
    case TUpdateRefusal::BadVersion:
        lines << QStringLiteral("E: The database version \"") + LastUpdateVersionText() +
                     QStringLiteral("\" cannot be read. Cannot open the database!");
        break;
    case TUpdateRefusal::TooOld:
        break;  // the schema test has said what to do
    default:
        lines << QStringLiteral("E: Database is newer as this Vanto program. Cannot open the database!")
              << QStringLiteral("E: Please update Vanto to a newer version.");
        break;
    }
    // Closed before the messages are written, so that a refused database is not held open while
    // the form is locked.
    if (DB.Connected()) DB.Disconnect();
    // For a database that is too old no lines were collected, and the framed block is left out.
    // The lock below applies all the same.
    if (!lines.isEmpty()) {
        AddLogMsg(QString());
        AddLogMsg(kDashes, 0, clLogError);
        for (const QString& l : lines) Report(l);
        AddLogMsg(kDashes, 0, clLogError);
        AddLogMsg(QString());
    }
    tmrBackground->stop();
    SetExportEnabled();
    LockDown();
    Locked = true;
}

void TfrmMain::StartLocked(const QString& message, const QString& step)
{
    // A database that can never open is reported once, not on every retry.
    QString text = QStringLiteral("Error: Cannot open database! ") + message;
    if (!step.isEmpty()) text += QStringLiteral(" (") + step + QLatin1Char(')');
    Report(text);
    // Collected in addition to the log. The leading line break keeps the texts apart, and
    // ForgetRetriedStartErrors relies on each one starting a new line.
    StartErrors += QLatin1Char('\n') + text;
    tmrBackground->stop();
    if (DB.Connected()) DB.Disconnect();
    SetExportEnabled();
    // The backup gets the plain message without prefix and step. Its call also ends the program,
    // so locking the form matters only with a user in front of it.
    if (BatchMode) {
        RunBatchBackup(false, message);
        return;
    }
    LockDown();
    Locked = true;
}

// Handles a start that may succeed later: it removes sort orders that could have caused the
// failure, closes the connection, records the error and arms the timer for another attempt. Column
// names are looked up first, because that needs the connection still open.
void TfrmMain::StartFailed(const QString& message, const QString& step)
{
    ErrMsgClear();
    // Only the sort orders naming a column the table lacks are dropped.
    bool cleared = false;
    for (TZAbstractQuery* q : queries_) {
        const QString sorted = q->SortedFields();
        if (sorted.isEmpty()) continue;
        // The update table is preferred. Without one, the first word after FROM is taken from the
        // statement: "SELECT a.ID FROM adr a" gives "adr".
        QString table = q->UpdateTable;
        if (table.isEmpty()) {
            const auto m = QRegularExpression(QStringLiteral("\\bFROM\\s+([A-Za-z0-9_]+)"),
                                              QRegularExpression::CaseInsensitiveOption)
                               .match(q->SQL.Text());
            if (m.hasMatch()) table = m.captured(1);
        }
        QStringList columns;
        if (DB.Connected() && !table.isEmpty()) {
            try {
                columns = DB.TableColumns(table);
            } catch (const std::exception&) {
                columns.clear();
            }
        }
        // Without a connection the columns cannot be known, so the sort order is kept. With one,
        // an empty column list means the table could not be read, and the order is dropped.
        // Otherwise one unknown field is enough: with columns ID and Datum, the order "Datum;Foo"
        // is dropped whole.
        bool missing = columns.isEmpty() && !DB.Connected() ? false : columns.isEmpty();
        for (const QString& f : sorted.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!columns.isEmpty() && !columns.contains(f.trimmed(), Qt::CaseInsensitive)) missing = true;
        if (missing) {
            q->SetSortedFields(QString());
            cleared = true;
        }
    }
    if (DB.Connected()) DB.Disconnect();
    SetExportEnabled();
    QString text = QStringLiteral("Error: Cannot open database! ") + message;
    if (!step.isEmpty()) text += QStringLiteral(" (") + step + QLatin1Char(')');
    AddLogMsg(text);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    StartErrors += QLatin1Char('\n') + text;
    // A removed sort order may have been the cause, so that case has its own retry interval. The
    // tick that follows sets the normal interval again.
    tmrBackground->setInterval(cleared ? RetrySortInterval : RetryInterval);
    tmrBackground->start();
    ShowLogPage();
    FreeSplash();
    // The backup still writes its status line saying the database could not be opened.
    if (BatchMode) RunBatchBackup(false, message);
}

// Ends a batch run, whether or not the database could be opened. Without a connection AutoBackup
// gets a null pointer and the failure text, and its result becomes the exit code, where 0 means
// success. The timer is stopped first so that no tick starts a second backup, not even the retry
// StartFailed has just armed.
void TfrmMain::RunBatchBackup(bool connected, const QString& failure)
{
    tmrBackground->stop();
    BatchExitCode = AutoBackup(BackupFileName, connected ? &DB : nullptr, failure);
    BatchBackupOK = BatchExitCode == 0;
    BackupFileName = AppContext().BackupFileName;
    // Flushed before the program ends, so that the last lines of the log reach the file.
    if (LogSink) LogSink->Flush();
    // The window is hidden in batch mode, so closing it alone would not end the event loop.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop, after the current tick has returned and its guards have done
        // their work.
        close();
        QCoreApplication::quit();
    });
}

// Shows what has become due since the last check: birthdays, history entries and projects. Row 2
// of the param table holds the day of that check, and the window reaches from the day after it up
// to today. If the program was last used on Friday, Monday's check covers Saturday, Sunday and
// Monday.
void TfrmMain::ReminderCheck()
{
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer2"));
    const QDate today = Today();
    // Read-only: the day of the check is not stored, so it is kept here and
    // the check runs once a day without writing.
    const bool canWrite = !AppContext().ReadOnlyMode && !DBReadOnlyFile && !DB.ReadOnly;
    if (!canWrite) {
        // The stored day does not move when nothing can be written, so without this test the boxes
        // would come back at every tick.
        if (reminderDay_ == today) return;
        reminderDay_ = today;
    }
    auto q = CreateQuery(&DB);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=2"));
    q->Open();
    QDate last;
    int added = 0;
    if (q->IsEmpty()) {
        if (canWrite) {
            q->Append();
            q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(2);
            q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("LastTestTermin"));
            q->FieldByName(QStringLiteral("ValFloat"))->SetAsFloat(DayNumber(today));
            q->Post();
        }
        // With no earlier check on record there is no window to look back on. Setting last to
        // today ends the method below without a reminder, and counting begins from this day.
        last = today;
        added = 1;
    } else {
        last = FromDayNumber(q->FieldByName(QStringLiteral("ValFloat"))->AsFloat());
        if (today > last) {
            if (canWrite) {
                // The new day is stored before any box opens, while last keeps the old one for the
                // queries below. The boxes are therefore not shown a second time today.
                q->Edit();
                q->FieldByName(QStringLiteral("ValFloat"))->SetAsFloat(DayNumber(today));
                q->Post();
            }
            added = 1;
        }
    }
    q->Close();
    // Ends here on later ticks of the same day and on the first run. It also does so if the stored
    // day lies ahead because the clock was set back; the row is then left as it is.
    if (!(today > last)) return;

    // Keeps the timer still while a message box lets events run. Starting it again begins a full
    // interval, so the next tick does not follow the closing of the box at once.
    auto pause = [this](bool on) { on ? tmrBackground->stop() : tmrBackground->start(); };
    auto tabCaption = [](QTabWidget* pg, QWidget* tab) {
        const int i = pg && tab ? pg->indexOf(tab) : -1;
        return i >= 0 ? pg->tabText(i) : QString();
    };
    // Moves a list to the entry only if that list exists and is open. An id of 0 means there is
    // nothing to locate.
    auto locate = [this](const char* query, qint64 id) {
        TZAbstractQuery* ds = Query(QLatin1String(query));
        if (ds && ds->Active() && id > 0) ds->Locate(QStringLiteral("ID"), id);
    };

    // Every due entry is shown; the earliest is located and shown on its page.
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer3"));
    struct TDue {
        QDate when;
        qint64 id = 0, parent = 0;
        QString text;
    };
    std::vector<TDue> due;
    // The table is joined to itself to fetch the name of the parent entry. The left join keeps
    // entries without a parent, whose Firma is then null.
    q->SQL.SetText(QStringLiteral("SELECT a.ID, a.ID_ID, a.GebDatum, a.Bezeichnung, p.Bezeichnung AS Firma FROM adr a "
                                  "LEFT JOIN adr p ON p.ID = a.ID_ID\nWHERE NOT(a.GebDatum IS NULL)"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        // An invalid date means the birthday does not fall into the window. Otherwise the result
        // is the day on which it is due, and the sort below goes by that day, not by the date of
        // birth.
        const QDate b = DueBirthday(q->FieldByName(QStringLiteral("GebDatum"))->AsDateTime().date(), last, added, today);
        if (!b.isValid()) continue;
        const QString name = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        const qint64 parent = q->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
        // An entry B below a parent A is listed as "A, B"; one without a parent is listed by its
        // name alone.
        due.push_back({b, q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), parent,
                       parent > 0 ? q->FieldByName(QStringLiteral("Firma"))->AsString() + QStringLiteral(", ") + name : name});
    }
    q->Close();
    // Puts the earliest day first, as the entry at the front is the one the form jumps to. Entries
    // of the same day keep the order of the query.
    std::stable_sort(due.begin(), due.end(), [](const TDue& a, const TDue& b) { return a.when < b.when; });
    if (!due.empty()) {
        pause(true);
        QWidget* tabAdr = Tab(QStringLiteral("tabAdr"));
        pgMain->setCurrentWidget(tabAdr);
        const TDue& first = due.front();
        // For a contact the parent is located first and the contact after it, with the contact
        // page brought to the front between the two, so that both lists end on matching entries.
        if (first.parent > 0) {
            locate("qAdr", first.parent);
            if (QWidget* k = Tab(QStringLiteral("tabAdrKontakt"))) pgAdr->setCurrentWidget(k);
            locate("qAdrK", first.id);
        } else {
            locate("qAdr", first.id);
        }
        QString label = LabelText(findChild<QLabel*>(QStringLiteral("lbAdrGebDatum")));
        if (label.isEmpty()) label = QStringLiteral("Geburtstag");
        QStringList lines;
        for (const TDue& d : due) lines << d.text;
        ShowMessage(ReminderHeading() + QLatin1Char('\n') + tabCaption(pgMain, tabAdr) + QStringLiteral(", ") + label +
                    QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
        pause(false);
    }

    // Common part for history and projects: collects the names, jumps to the first entry and shows
    // them all in one box. The statement must sort by date, since the first row is taken as the
    // earliest. Without rows neither the page changes nor a box opens. The heading uses the inner
    // tab for the extras pages and the main tab otherwise.
    auto listDue = [&](const QString& sql, const char* query, QTabWidget* pg, QWidget* page, QWidget* mainTab) {
        QStringList names;
        qint64 firstId = 0;
        q->SQL.SetText(sql);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            if (names.isEmpty()) firstId = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            names << q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        }
        q->Close();
        if (names.isEmpty()) return;
        pause(true);
        pgMain->setCurrentWidget(mainTab);
        if (pg && page) pg->setCurrentWidget(page);
        locate(query, firstId);
        const QString caption = pg == pgExtra ? tabCaption(pgExtra, page) : tabCaption(pgMain, mainTab);
        ShowMessage(ReminderHeading() + QLatin1Char('\n') + caption + QLatin1Char('\n') + names.join(QLatin1Char('\n')));
        pause(false);
    };
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer4"));
    // Both ends are open and stand for midnight. With a last check on 10 May and today 12 May, the
    // range lies between 10 May 00:00 and 13 May 00:00: an entry dated 10 May without a time is
    // left out, one of 12 May at 18:00 is included.
    listDue(QStringLiteral("SELECT ID, Datum, Bezeichnung FROM historie\nWHERE Datum > ") + DateLiteral(last) +
                QStringLiteral("\nAND Datum < ") + DateLiteral(today.addDays(1)) + QStringLiteral("\nORDER BY Datum"),
            "qHist", pgExtra, Tab(QStringLiteral("tabExtraHistorie")), Tab(QStringLiteral("tabExtras")));
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer5"));
    // The same range as for the history, but limited to projects whose Typ is 0 or null. The null
    // test is needed because a comparison with null is not true in SQL and would drop those rows.
    listDue(QStringLiteral("SELECT ID, Termin, Bezeichnung FROM projekt\nWHERE (Typ=0 OR Typ IS NULL) AND Termin > ") +
                DateLiteral(last) + QStringLiteral("\nAND Termin < ") + DateLiteral(today.addDays(1)) +
                QStringLiteral("\nORDER BY Termin"),
            "qProjekt", pgProjMain, Tab(QStringLiteral("tabPProjekt")), Tab(QStringLiteral("tabProjekt")));
    // Reached only when the check has found a new day, so the flag is not raised again by later
    // ticks of that day.
    AppContext().GuidCheckPending = true;
}
