// The status bar: the read-only switch and the message line.
#include "app/fMain.h"

#include "app/Globals.h"
#include "app/Resources.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QStatusBar>

void TfrmMain::stBarDblClick(int x)
{
    TRACE(QStringLiteral("stBarDblClick"));
    if (!stBar->isEnabled() && !ReadOnlyStartPending) return;
    if (x > stBarPanel0->width() && !ReadOnlyStartPending) {
        ShowLogPage();
        return;
    }
    const bool toReadOnly = stBarPanel0->text() == QLatin1String("RW");
    if (toReadOnly) {
        stBarPanel0->setText(QStringLiteral("RO"));
        for (TZAbstractQuery* q : queries_) {
            if (dynamic_cast<TZReadOnlyQuery*>(q)) continue;
            if (q->Active() && q->IsEditing()) q->Post();
            q->SetReadOnly(true);
        }
    } else {
        stBarPanel0->setText(QStringLiteral("RW"));
        for (TZAbstractQuery* q : queries_)
            if (!dynamic_cast<TZReadOnlyQuery*>(q)) q->SetReadOnly(false);
    }
    ReadOnlyMode = toReadOnly;
    // The guard: every dataset and statement on the main connection refuses to write.
    DB.ReadOnly = ReadOnlyMode;
    AppContext().ReadOnlyMode = ReadOnlyMode;
    setAcceptDrops(!ReadOnlyMode);
}

void TfrmMain::ShowHint(const QString& hint)
{
    stBarTag = 0;
    stBarPanel1->setStyleSheet(QString());
    if (!hint.isEmpty()) {
        stBarPanel1->setText(hint);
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
