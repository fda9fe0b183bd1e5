// The debug list of the log page: a click shows the line in the status bar,
// a double click copies and shows it, its menu copies or empties the list.
#include "app/fMain.h"

#include "app/Globals.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "platform/core/Color.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <optional>

namespace {
// Examining the list in trace mode must not add trace lines to it.
class TListTrace {
public:
    explicit TListTrace(const char* name)
    {
        if (Settings.DebugMode < 2) guard_.emplace(QLatin1String(name));
    }

private:
    // Stays empty at DebugMode 2 and above. Otherwise the guard is made on entry and released when
    // the handler's local TListTrace goes out of scope.
    std::optional<TTraceGuard> guard_;
};
}  // namespace

// Returns a null string when there is no list, no current row or the current row is not selected.
// The colour is then left as it was, so a caller that reads it must preset it.
QString TfrmMain::SelectedDebugLine(unsigned* color) const
{
    const QModelIndex i = lstDebug ? lstDebug->currentIndex() : QModelIndex();
    // Qt keeps the current row and the selection apart: a row can stay current after it is
    // deselected. The first test also covers a list without a model, which has no selectionModel()
    // to ask.
    if (!i.isValid() || !lstDebug->selectionModel()->isSelected(i)) return QString();
    if (color) *color = i.data(TLogListModel::ColorRole).toUInt();
    return i.data(Qt::DisplayRole).toString();
}

void TfrmMain::lstDebugClick()
{
    TListTrace t("lstDebugClick");
    unsigned color = 0;
    const QModelIndex i = lstDebug->currentIndex();
    if (!i.isValid()) return;
    const QString line = SelectedDebugLine(&color);
    if (line.isNull()) return;
    // The number is kept beside the style sheet; the StatusMessage hook in FillContexts sets both
    // back.
    stBarTag = int(color);
    stBarPanel1->setText(line);
    // Colour 0 counts as no colour: the empty sheet gives the panel its normal look again.
    stBarPanel1->setStyleSheet(color > 0 ? QStringLiteral("background-color: %1;").arg(ToQColor(TColor(color)).name())
                                         : QString());
}

void TfrmMain::lstDebugDblClick(QObject* sender)
{
    TListTrace t("lstDebugDblClick");
    const QString line = SelectedDebugLine();
    if (line.isEmpty()) return;
    QApplication::clipboard()->setText(line);
    // A double click passes lstDebug and gets the message box; the menu passes mnDebugLogCopy and
    // copies silently.
    if (sender != mnDebugLogCopy) MessageDlg(line, mtInformation, mbOK);
}

void TfrmMain::mnDebugLogCopyAllClick()
{
    // Without a LogSink the clipboard receives an empty text, so its former content is lost.
    QApplication::clipboard()->setText(LogSink ? LogSink->Model()->AllText() : QString());
}

void TfrmMain::spDebugClearClick()
{
    if (LogSink) LogSink->Model()->Clear();
}

// The debug list's menu, its click handlers and the captions of the page's buttons.
void TfrmMain::SetupDebugList()
{
    chkDebugPause->setText(QStringLiteral("&Pause Log"));
    spDebugClear->setToolTip(QStringLiteral("Leere Log"));
    auto* clearTrace = new QPushButton(QStringLiteral("Leere ErrMessages"), spDebugClear->parentWidget());
    clearTrace->setObjectName(QStringLiteral("btnClearErrMsg"));
    clearTrace->hide();  // shown for [Debug] Mode=2 once the settings are read
    // Item 0 of the page layout is the button row from BuildLogPage. Position 2 puts the button
    // behind the clear button (0) and the check box (1), in front of the stretch.
    if (QLayout* page = spDebugClear->parentWidget()->layout(); page && page->itemAt(0))
        if (auto* row = qobject_cast<QBoxLayout*>(page->itemAt(0)->layout())) row->insertWidget(2, clearTrace);
    connect(clearTrace, &QPushButton::clicked, this, [] {
        ErrMsgClear();
        ErrMsgSetText(QString());
    });

    popDebugLog = new QMenu(lstDebug);
    popDebugLog->setObjectName(QStringLiteral("popDebugLog"));
    mnDebugLogCopy = popDebugLog->addAction(QStringLiteral("Kopiere Zeile"));
    mnDebugLogCopy->setObjectName(QStringLiteral("mnDebugLogCopy"));
    mnDebugLogCopyAll = popDebugLog->addAction(QStringLiteral("Kopiere alle Zeilen"));
    mnDebugLogCopyAll->setObjectName(QStringLiteral("mnDebugLogCopyAll"));
    mnDebugLogClear = popDebugLog->addAction(QStringLiteral("Leere Log"));
    mnDebugLogClear->setObjectName(QStringLiteral("mnDebugLogClear"));
    connect(mnDebugLogCopy, &QAction::triggered, this, [this] { CallGuarded([this] { lstDebugDblClick(mnDebugLogCopy); }); });
    connect(mnDebugLogCopyAll, &QAction::triggered, this, [this] { CallGuarded([this] { mnDebugLogCopyAllClick(); }); });
    connect(mnDebugLogClear, &QAction::triggered, this, [this] { CallGuarded([this] { spDebugClearClick(); }); });
    connect(popDebugLog, &QMenu::aboutToShow, this, [this] { popDebugLogPopup(); });
    lstDebug->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the signal's point is in viewport coordinates, so it is mapped from the
    // viewport and not from the list.
    connect(lstDebug, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popDebugLog->popup(lstDebug->viewport()->mapToGlobal(p)); });
    connect(lstDebug, &QAbstractItemView::clicked, this, [this] { CallGuarded([this] { lstDebugClick(); }); });
    connect(lstDebug, &QAbstractItemView::doubleClicked, this, [this] { CallGuarded([this] { lstDebugDblClick(lstDebug); }); });
}

// Runs on aboutToShow, so the copy item follows the selection of that moment.
void TfrmMain::popDebugLogPopup() { mnDebugLogCopy->setEnabled(!SelectedDebugLine().isNull()); }
