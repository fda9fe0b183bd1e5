// The background timer: staged start, retry after a failed start, daily
// reminders, the batch export and the version check.
#include "app/fMain.h"

#include "app/Globals.h"
#include "settings/fKonfig.h"
#include "app/Reminders.h"
#include "common/QxUtilK.h"
#include "common/TableFile.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/fImportExport.h"
#include "app/fSplash.h"
#include "db/uDatenbank.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>

namespace {

const QString kDashes = QString(31, QLatin1Char('-'));

double DayNumber(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }
QDate FromDayNumber(double v) { return QDate(1899, 12, 30).addDays(qint64(v)); }

QString DateLiteral(const QDate& d) { return SQLDateStr(QDateTime(d, QTime(0, 0))); }

QString ReminderHeading()
{
    const QString t = LangConstRaw(58);
    return t.isEmpty() ? QStringLiteral("Termin Erreicht") : t;
}

// Control characters would end the ini line or hide text in the title.
QString WithoutControlChars(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1F\\x7F]")));
    return text;
}

struct TStep {
    QString text;
};

}  // namespace

void TfrmMain::tmrBackgroundTimer()
{
    tmrBackground->stop();
    if (tmrRunning_) return;
    tmrRunning_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{tmrRunning_};
    TRACE(QStringLiteral("tmrBackgroundTimer(") + QString::number(tmrBackgroundTag) + QLatin1Char(')'));
    if (frmSplash) frmSplash->SetSplashProgress(80);

    if (RestoreBoundsPending) {
        RestoreBoundsPending = false;
        if (NormalBounds.isValid()) setGeometry(NormalBounds);
        KeepFormOnScreen(this);
        SetFormWindowStateCode(this, SavedWindowState);
    } else if (windowState() == Qt::WindowNoState) {
        NormalBounds = geometry();
    }
    tmrBackground->setInterval(NormalInterval);
    ++tmrBackgroundTag;
    tmrBackground->start();

    if (!CreateOK) {
        tmrBackground->stop();
        if (BatchMode && LogSink) LogSink->SetFileLogging(true);
        AddLogMsg(QString());
        AddLogMsg(kDashes);
        AddLogMsg(QStringLiteral("E: Error on INIT EXE. Sorry cannot use Vanto!"), 0, clLogError);
        AddLogMsg(kDashes);
        AddLogMsg(QString());
        if (BatchMode) {
            RunBatchBackup();
            return;
        }
        LockDown();
        return;
    }

    ErrMsgStep(QStringLiteral("tmrBackgroundTimer1"));
    if (!DB.Connected() && !KonfigOpen()) {
        StagedStart();
        if (!tmrBackground->isActive() && !StartComplete) return;  // locked or failed
    }
    if (!DB.Connected()) return;

    if (!BatchMode) ReminderCheck();

    ErrMsgStep(QStringLiteral("tmrBackgroundTimer6"));
    if (BatchMode) {
        RunBatchBackup();
        return;
    }
    if (Settings.VersionCheckOn && tmrBackgroundTag == 21 && DB.Connected() && !VersionURL.isEmpty() &&
        ShellHooks().VersionCheck)
        ShellHooks().VersionCheck(VersionURL);

    if (pgMain->currentWidget() == Tab(QStringLiteral("tabExtras")) &&
        pgExtra->currentWidget() == Tab(QStringLiteral("tabExtraTerminal"))) {
        stBarTag = 0xA0A0FF;
    }
    FreeSplash();
}

void TfrmMain::StagedStart()
{
    QString step;
    auto setStep = [&](const QString& s) {
        step = s;
        if (Settings.DebugMode == 1 && !s.isEmpty()) AddLogMsg(QStringLiteral("tmrBackgroundTimer.") + s);
    };
    StartComplete = false;
    try {
        tmrBackground->stop();
        AddLogMsg(QStringLiteral("Connect database..."));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct Cursor {
            ~Cursor() { QGuiApplication::restoreOverrideCursor(); }
        } cursor;
        if (DBKind != 0) {
            if (DB.Protocol.compare(QLatin1String("ado"), Qt::CaseInsensitive) != 0) {
                if (DB.Password.isEmpty()) DB.LoginPrompt = true;
            } else {
                DB.LoginPrompt = false;
            }
        }
        setStep(QStringLiteral("DB-Connect"));
        DB.Connect();
        if (frmSplash) frmSplash->SetSplashProgress(95);

        QString versionLine, warningLine;
        {
            if (!DBExp.Connected()) {
                DBExp.Protocol = QStringLiteral("sqlite-3");
                DBExp.Database = QStringLiteral(":memory:");
            }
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
        if (DBKind != 0) {
            ErrMsgStep(QStringLiteral("tmrBackgroundTimer11"));
            auto q = CreateROQuery(&DB);
            QString sql;
            if (DBKind == 1 || DBKind == 3) sql = QStringLiteral("SELECT VERSION();");
            else if (DBKind == 2) sql = QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database;");
            else if (IsMsSQLKind(DBKind)) sql = QStringLiteral("SELECT @@version");
            if (!sql.isEmpty()) {
                q->SQL.SetText(sql);
                q->Open();
                versionLine += QStringLiteral(" / ") + (DBKind < DBKindNames.Count() && !q->IsEmpty()
                                                           ? DBKindNames[DBKind]
                                                           : QStringLiteral("UnknownDB Typ"));
                if (!q->IsEmpty())
                    versionLine += q->FieldCount() == 0 ? QStringLiteral(" : Unknown Version")
                                                        : QStringLiteral(": ") + q->Fields(0)->AsString();
                q->Close();
            }
            if (DBKind == 1) {
                q->SQL.SetText(QStringLiteral("SHOW VARIABLES LIKE 'max_allowed_packet';"));
                q->Open();
                if (!q->IsEmpty() && q->FieldCount() > 1) {
                    const qint64 v = q->Fields(1)->AsString().toLongLong();
                    if (v < 16777216)
                        warningLine = QStringLiteral("W: ") + q->Fields(0)->AsString() + QLatin1Char('=') +
                                      QString::number(v) + QStringLiteral(" >> Vanto need a value with: 16777216");
                }
                q->Close();
            }
        }
        if (!versionLine.isEmpty()) AddLogMsg(QStringLiteral("DB.Version: ") + versionLine);
        if (!warningLine.isEmpty()) AddLogMsg(warningLine, 0, clLogWarning);

        if (!BatchMode) {
            ErrMsgStep(QStringLiteral("tmrBackgroundTimer12"));
            setStep(QStringLiteral("Test/Update"));
            bool ok = false;
            try {
                ok = TestUpdateDatabase(&DB, DBKind);
            } catch (const std::exception& ex) {
                // A half-upgraded schema is not worked on: the start fails and is retried.
                AddLogMsg(QStringLiteral("E: Error on Test/Update Database. (") + QString::fromUtf8(ex.what()) +
                              QLatin1Char(')'),
                          0, clLogError);
                throw;
            }
            if (!ok) {
                AddLogMsg(QString());
                AddLogMsg(kDashes, 0, clLogError);
                AddLogMsg(QStringLiteral("E: Database is newer as this Vanto program. Cannot open the database!"), 0,
                          clLogError);
                AddLogMsg(QStringLiteral("E: Please update Vanto to a newer version."), 0, clLogError);
                AddLogMsg(kDashes, 0, clLogError);
                AddLogMsg(QString());
                tmrBackground->stop();
                LockDown();
                return;
            }
            if (!DB.Connected()) DB.Connect();

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer13"));
            setStep(QStringLiteral("Load translate slLanguage"));
            auto q = CreateQuery(&DB);
            if (TStringList* lang = AppContext().LangConstList) {
                try {
                    const QString c = IsMsSQLKind(DBKind) ? QStringLiteral("\"Current\"") : QStringLiteral("Current");
                    q->SQL.SetText(QStringLiteral("SELECT ID, BezName, ") + c + QStringLiteral(" FROM translate \n") +
                                   QStringLiteral("WHERE (SWTyp=1) AND (BezName LIKE :sString ) \n") +
                                   QStringLiteral(" AND NOT (") + c + QStringLiteral(" IS NULL) AND (") + c +
                                   QStringLiteral(" <> :sEmpty) "));
                    q->ParamByName(QStringLiteral("sString"))->SetValue(QStringLiteral("Strings.%"));
                    q->ParamByName(QStringLiteral("sEmpty"))->SetValue(QString());
                    q->Open();
                    for (q->First(); !q->Eof(); q->Next()) {
                        const QString name = q->FieldByName(QStringLiteral("BezName"))->AsString();
                        if (!name.startsWith(QLatin1String("Strings."))) continue;
                        bool okN = false;
                        const int n = name.mid(8, 5).toInt(&okN);
                        if (okN && n >= 0 && n < lang->Count())
                            lang->SetStrings(n, q->FieldByName(QStringLiteral("Current"))->AsString());
                    }
                    q->Close();
                } catch (const std::exception& ex) {
                    AddLogMsg(QStringLiteral("E: Cannot load language \"current\" : ") + QString::fromUtf8(ex.what()), 0,
                              clLogError);
                }
            }

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer14"));
            setStep(QStringLiteral("Load param"));
            q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=5"));
            q->Open();
            if (!q->IsEmpty()) {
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

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer15"));
            {
                const QStringList tables = DB.Tables();
                for (int i = DBTableList.Count() - 1; i >= 0; --i)
                    if (!tables.contains(DBTableList[i], Qt::CaseInsensitive)) DBTableList.Delete(i);
            }
            if (frmSplash) frmSplash->SetSplashProgress(100);
            q->SQL.SetText(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=12"));
            q->Open();
            if (!q->IsEmpty() && q->Fields(0)->AsInteger() > ISO9001Konform) {
                ISO9001Konform = q->Fields(0)->AsInteger();
                AddLogMsg(QStringLiteral("Parameter param.ISO9001Konform=") + QString::number(ISO9001Konform));
                SetDeleteBtn();
            }
            q->Close();
            q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=14"));
            q->Open();
            if (!q->IsEmpty() && !q->Fields(0)->AsString().isEmpty()) {
                ParDateFormat = q->Fields(0)->AsString();
                AddLogMsg(QStringLiteral("Parameter param.DateFormat=") + ParDateFormat);
            }
            q->Close();

            // The installation GUID.
            q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=3"));
            q->Open();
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
            if (write) {
                const QString guid = NewGuidText();
                if (!guid.isEmpty()) q->FieldByName(QStringLiteral("ValText"))->SetAsString(guid);
                q->Post();
            }
            const QString installGuid = q->FieldByName(QStringLiteral("ValText"))->AsString();
            q->Close();
            VersionURL.clear();
            if (!Settings.VersionCheckURL.isEmpty()) {
                QString url = Settings.VersionCheckURL;
                if (url.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) url = url.chopped(4) + QStringLiteral(".php");
                VersionURL = url + QStringLiteral("?P=") + installGuid + QStringLiteral("&O=L64&V=") +
                             QLatin1String(kVantoVersion) + QStringLiteral("&T=") + QString::number(DBKind);
            }
            if (DBKind == 0) {
                SQLExecute(*q, QStringLiteral("PRAGMA foreign_keys = ON"));
                SQLExecute(*q, QStringLiteral("PRAGMA ignore_check_constraints = 0"));
            }
            q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=8"));
            q->Open();
            if (!q->IsEmpty()) {
                const double t = q->FieldByName(QStringLiteral("ValFloat"))->AsFloat();
                const QDateTime when = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(t * 86400000.0));
                const QString stamp = QStringLiteral("(") + when.toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QLatin1Char(')');
                const double now = double(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(QDateTime::currentDateTime())) / 86400000.0;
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
                    TField* memo = q->FieldByName(QStringLiteral("ValMemo"));
                    if (!memo->IsNull())
                        for (const QString& line : memo->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                            if (!line.trimmed().isEmpty()) AddLogMsg(QStringLiteral(" ") + line, 0, clLogError);
                }
            }
            q->Close();

            ErrMsgStep(QStringLiteral("tmrBackgroundTimer16"));
            for (const auto& open : StartLists) open();
            setStep(QString());
        }
        tmrBackground->start();
        AddLogMsg(QStringLiteral("Database connected."), 0, clLogSuccess);
        StartComplete = true;
        ErrMsgStep(QStringLiteral("tmrBackgroundTimer17"));
        if (ReadOnlyStartPending) {
            stBarDblClick(0);
            ReadOnlyStartPending = false;
        }
        QGuiApplication::restoreOverrideCursor();
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    } catch (const EAbort&) {
        StartFailed(QStringLiteral("Abort"), step);
    } catch (const std::exception& ex) {
        StartFailed(QString::fromUtf8(ex.what()), step);
    }
    QGuiApplication::restoreOverrideCursor();
}

void TfrmMain::StartFailed(const QString& message, const QString& step)
{
    ErrMsgClear();
    // Only the sort orders naming a column the table lacks are dropped.
    bool cleared = false;
    for (TZAbstractQuery* q : queries_) {
        const QString sorted = q->SortedFields();
        if (sorted.isEmpty()) continue;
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
        bool missing = columns.isEmpty() && !DB.Connected() ? false : columns.isEmpty();
        for (const QString& f : sorted.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!columns.isEmpty() && !columns.contains(f.trimmed(), Qt::CaseInsensitive)) missing = true;
        if (missing) {
            q->SetSortedFields(QString());
            cleared = true;
        }
    }
    if (DB.Connected()) DB.Disconnect();
    QString text = QStringLiteral("Error: Cannot open database! ") + message;
    if (!step.isEmpty()) text += QStringLiteral(" (") + step + QLatin1Char(')');
    AddLogMsg(text);
    StartErrors += QLatin1Char('\n') + text;
    tmrBackground->setInterval(cleared ? RetrySortInterval : RetryInterval);
    tmrBackground->start();
    ShowLogPage();
    FreeSplash();
    // The backup still writes its status line saying the database could not be opened.
    if (BatchMode) RunBatchBackup();
}

void TfrmMain::RunBatchBackup()
{
    tmrBackground->stop();
    BatchExitCode = AutoBackup(BackupFileName, &DB);
    BatchBackupOK = BatchExitCode == 0;
    BackupFileName = AppContext().BackupFileName;
    if (LogSink) LogSink->Flush();
    // The window is hidden in batch mode, so closing it alone would not end the event loop.
    QTimer::singleShot(0, this, [this] {
        close();
        QCoreApplication::quit();
    });
}

void TfrmMain::ReminderCheck()
{
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer2"));
    const QDate today = Today();
    auto q = CreateQuery(&DB);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=2"));
    q->Open();
    QDate last;
    int added = 0;
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(2);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("LastTestTermin"));
        q->FieldByName(QStringLiteral("ValFloat"))->SetAsFloat(DayNumber(today));
        q->Post();
        last = today;
        added = 1;
    } else {
        last = FromDayNumber(q->FieldByName(QStringLiteral("ValFloat"))->AsFloat());
        if (today > last) {
            q->Edit();
            q->FieldByName(QStringLiteral("ValFloat"))->SetAsFloat(DayNumber(today));
            q->Post();
            added = 1;
        }
    }
    q->Close();
    if (!(today > last)) return;

    auto pause = [this](bool on) { on ? tmrBackground->stop() : tmrBackground->start(); };

    ErrMsgStep(QStringLiteral("tmrBackgroundTimer3"));
    QStringList due;
    q->SQL.SetText(QStringLiteral("SELECT a.ID, a.ID_ID, a.GebDatum, a.Bezeichnung, p.Bezeichnung AS Firma FROM adr a "
                                  "LEFT JOIN adr p ON p.ID = a.ID_ID\nWHERE NOT(a.GebDatum IS NULL) ORDER BY a.GebDatum"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        const QDate b = q->FieldByName(QStringLiteral("GebDatum"))->AsDateTime().date();
        if (!DueBirthday(b, last, added, today).isValid()) continue;
        const QString name = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        const bool contact = q->FieldByName(QStringLiteral("ID_ID"))->AsInteger() > 0;
        due << (contact ? q->FieldByName(QStringLiteral("Firma"))->AsString() + QStringLiteral(", ") + name : name);
    }
    q->Close();
    if (!due.isEmpty()) {
        pause(true);
        pgMain->setCurrentWidget(Tab(QStringLiteral("tabAdr")));
        ShowMessage(ReminderHeading() + QLatin1Char('\n') + pgMain->tabText(pgMain->currentIndex()) +
                    QStringLiteral(", Geburtstag\n") + due.join(QLatin1Char('\n')));
        pause(false);
    }

    auto listDue = [&](const QString& sql, const char* tab, QTabWidget* pg, const char* caption) {
        QStringList names;
        q->SQL.SetText(sql);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) names << q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        q->Close();
        if (names.isEmpty()) return;
        pause(true);
        QWidget* page = Tab(QLatin1String(tab));
        if (pg == pgExtra) pgMain->setCurrentWidget(Tab(QStringLiteral("tabExtras")));
        else pgMain->setCurrentWidget(Tab(QStringLiteral("tabProjekt")));
        pg->setCurrentWidget(page);
        ShowMessage(ReminderHeading() + QLatin1Char('\n') + QString::fromUtf8(caption) + QLatin1Char('\n') +
                    names.join(QLatin1Char('\n')));
        pause(false);
    };
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer4"));
    listDue(QStringLiteral("SELECT ID, Datum, Bezeichnung FROM historie\nWHERE Datum > ") + DateLiteral(last) +
                QStringLiteral("\nAND Datum < ") + DateLiteral(today.addDays(1)) + QStringLiteral("\nORDER BY Datum"),
            "tabExtraHistorie", pgExtra, "Historie");
    ErrMsgStep(QStringLiteral("tmrBackgroundTimer5"));
    listDue(QStringLiteral("SELECT ID, Termin, Bezeichnung FROM projekt\nWHERE (Typ=0 OR Typ IS NULL) AND Termin > ") +
                DateLiteral(last) + QStringLiteral("\nAND Termin < ") + DateLiteral(today.addDays(1)) +
                QStringLiteral("\nORDER BY Termin"),
            "tabPProjekt", pgProjMain, "Projekt - F3");
    GuidCheckPending = true;
    AppContext().GuidCheckPending = true;
}
