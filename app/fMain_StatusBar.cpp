// The status bar: the read-only switch and the message line.
#include "app/fMain.h"

#include "app/Globals.h"
#include "app/Resources.h"
#include "common/uErrMessages.h"
#include "platform/forms/Application.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "documents/THandbuchButtons.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "db/fSqlConsole.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "parts/PartsFollow.h"
#include "parts/PartsPage.h"
#include "stock/StockPage.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QToolButton>

void TfrmMain::stBarDblClick(int x)
{
    TRACE(QStringLiteral("stBarDblClick"));
    if (!stBar->isEnabled() && !ReadOnlyStartPending) return;
    // Panel 0 ends where its label ends in the status bar.
    if (x >= stBarPanel0->x() + stBarPanel0->width() && !ReadOnlyStartPending) {
        ShowLogPage();
        return;
    }
    const bool toReadOnly = stBarPanel0->text() == QLatin1String("RW");
    if (toReadOnly) {
        stBarPanel0->setText(QStringLiteral("RO"));
        for (TZAbstractQuery* q : queries_)
            if (!dynamic_cast<TZReadOnlyQuery*>(q) && q->Active() && q->IsEditing()) q->Post();
    } else {
        stBarPanel0->setText(QStringLiteral("RW"));
    }
    // The mode is set before the queries change: their state events make the
    // pages recompute their controls, and the pages read the mode.
    AppContext().ReadOnlyMode = toReadOnly;
    // The guard: every dataset and statement on the main connection refuses to write.
    DB.ReadOnly = AppContext().ReadOnlyMode;
    for (TZAbstractQuery* q : queries_) {
        if (dynamic_cast<TZReadOnlyQuery*>(q) || q->ReadOnly() == toReadOnly) continue;
        q->SetReadOnly(toReadOnly);
        // A state change for the bound controls, and a data change for the pages,
        // which compute their buttons there: they follow now, not at the next scroll.
        q->DataEvent(TDataEvent::deUpdateState);
        if (q->Active()) q->DataEvent(TDataEvent::deRecordChange);
    }
    setAcceptDrops(!AppContext().ReadOnlyMode);
    UpdateAllHandbuchButtons();  // before the pages, whose own rules may add conditions
    if (Stock) Stock->ReadOnlyChanged();
    if (Parts) PartsPageReadOnlyChanged(Parts);
    emit AppEvents().ReadOnlyModeChanged(AppContext().ReadOnlyMode);
    const bool rw = !AppContext().ReadOnlyMode;
    // Every grid and memo that edits in place follows the mode.
    for (const char* name : {"grdBauteil", "grdBVari", "grdBLief", "grdBestell", "grdCase", "grdKiste", "grdAddr",
                             "grdProjekt", "grdPPos", "grdHist", "grdHist1", "grdWissen", "grdDebug"})
        if (auto* g = findChild<TDBGrid*>(QLatin1String(name))) g->SetReadOnly(AppContext().ReadOnlyMode);
    for (TDBMemo* m : findChildren<TDBMemo*>())
        if (m->objectName().startsWith(QLatin1String("DBMemo")) || m->objectName() == QLatin1String("dbmemExtraDB"))
            m->SetReadOnly(AppContext().ReadOnlyMode);
    if (SqlConsole) {
        SqlConsole->SetButtons();  // delete only with a result to delete from
        if (SqlConsole->grdDebug) SqlConsole->grdDebug->SetReadOnly(AppContext().ReadOnlyMode);
        if (SqlConsole->dbmemExtraDB) SqlConsole->dbmemExtraDB->SetReadOnly(AppContext().ReadOnlyMode);
    }
    // Back in read-write mode the open lists are read again: others may have changed them meanwhile.
    if (rw && DB.Connected()) {
        if (Parts) Parts->RefreshBauteil();
        for (const char* name : {"qHist", "qHist1", "qHist2", "qHist3", "qProjekt", "qPGeraet", "qBestell", "qDebug",
                                 "qWissen", "qBBew", "qPKost", "qPGKost"}) {
            TZAbstractQuery* q = Query(QLatin1String(name));
            if (q && q->Active()) q->Refresh();
        }
        if (SqlConsole && SqlConsole->qDebugSet && SqlConsole->qDebugSet->Active()) SqlConsole->qDebugSet->Refresh();
    }
}

void TfrmMain::StatusTipOnEnter(QObject* watched)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || w == stBar || stBar->isAncestorOf(w)) return;
    // Qt sends the status tip of the widget entered right after this filter.
    if (w->statusTip().isEmpty() && !w->toolTip().isEmpty()) w->setStatusTip(w->toolTip());
    if (w->statusTip().isEmpty()) CallGuarded([this] { ShowHint(QString()); });
}

QString StatusLineText(const QString& line)
{
    static const char* const kGerman[][2] = {
        {"The database is open read-only", "Die Datenbank ist nur zum Lesen geöffnet"},
        {"Not connected to the database", "Keine Verbindung zur Datenbank"},
        {"Cannot connect to the database", "Keine Verbindung zur Datenbank möglich"},
        {"Only a single SELECT statement is run", "Nur eine einzelne SELECT-Anweisung wird ausgeführt"},
        {"No transaction is active (it was rolled back)", "Keine Transaktion aktiv (sie wurde zurückgenommen)"},
        {"Operation aborted", "Vorgang abgebrochen"},
    };
    const QLatin1String raise("ErrRaise: ");
    if (!line.startsWith(raise)) return line;
    QString body = line.mid(raise.size());
    // The routine names at the end, "(A|B)", are for the log.
    if (body.endsWith(QLatin1Char(')'))) {
        const int open = body.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && !body.mid(open + 2).contains(QLatin1Char(' '))) body.truncate(open);
    }
    body = body.trimmed();
    for (const auto& pair : kGerman) body.replace(QLatin1String(pair[0]), QString::fromUtf8(pair[1]));
    return body.isEmpty() ? QStringLiteral("Fehler") : QStringLiteral("Fehler: ") + body;
}

void TfrmMain::ShowStatusMessage(const QString& text, unsigned color)
{
    statusHeld_ = true;
    heldText_ = text;
    heldColor_ = color;
    stBarTag = int(color);
    stBarPanel1->setText(text);
    stBarPanel1->setStyleSheet(color > 0 ? QStringLiteral("background-color: %1;").arg(ToQColor(TColor(color)).name())
                                         : QString());
}

void TfrmMain::ShowHint(const QString& hint)
{
    stBarTag = 0;
    if (!stBarPanel1->styleSheet().isEmpty()) stBarPanel1->setStyleSheet(QString());
    if (!hint.isEmpty()) {
        stBarPanel1->setText(hint);
        return;
    }
    // A closing menu or the pointer on a control without a hint: the message is
    // given back while it is held; a saying only comes on an idle line.
    if (statusHeld_) {
        ShowStatusMessage(heldText_, heldColor_);
        return;
    }
    if (!sayingsLoaded_) {
        sayingsLoaded_ = true;
        TRACE(QStringLiteral("ShowHint"));
        sayings_ = LoadSayings();
    }
    if (sayings_.isEmpty()) {
        stBarPanel1->setText(LangConstRaw(132).isEmpty() ? QStringLiteral("Unterstützen Sie das Vanto-Projekt mit Ihrer Spende")
                                                         : LangConstRaw(132));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (!lastSayingTime_.isValid() || lastSayingTime_.secsTo(now) > 5 * 60) {
        lastSayingTime_ = now;
        if (sayings_.size() > 1) sayings_.move(1 + QRandomGenerator::global()->bounded(int(sayings_.size()) - 1), 0);
    }
    stBarPanel1->setText(sayings_.first());
}
