// The CAD parts-list import and the quick entry of the positions page; the
// device page uses the same code on its own positions.
#include "projects/ProjPage.h"

#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "projects/fSchnell.h"
#include "projects/uCADImport.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

void TProjPage::BuildImport()
{
    const bool device = Twin.Typ == 1;
    auto* pop = posTab->findChild<QMenu*>(device ? QStringLiteral("popPGPExp") : QStringLiteral("popPPExp"));
    if (!pop) return;
    mnImportCAD = pop->addAction(QStringLiteral("Import CAD CSV"));
    mnImportCAD->setObjectName(device ? QStringLiteral("mnPGPImportCAD") : QStringLiteral("mnPPImportCAD"));
    mnSchnell = pop->addAction(QStringLiteral("Schnelleingabe"));
    mnSchnell->setObjectName(device ? QStringLiteral("mnPGPSchnell") : QStringLiteral("mnPPSchnell"));
    connect(pop, &QMenu::aboutToShow, this, [this] {
        const bool open = !frmMain->ReadOnlyMode && Pos->q->Active() && Pos->OwnerID() > 0 && !Pos->OwnerFrozen();
        mnImportCAD->setEnabled(open);
        mnSchnell->setEnabled(open);
    });
    connect(mnImportCAD, &QAction::triggered, this, [this] { CallGuarded([this] { ImportCAD(); }); });
    connect(mnSchnell, &QAction::triggered, this, [this] { CallGuarded([this] { Schnell(); }); });
}

void TProjPage::ImportCAD()
{
    if (frmMain->ReadOnlyMode || Pos->OwnerFrozen() || Pos->OwnerID() < 1) return;
    QString fileName = QStringLiteral("List.csv");
    if (!SelectFile(TFileMode::Open, QStringLiteral("Importieren"), QStringLiteral("CSV/STK-Datei|*.csv;*.stk"), fileName, {},
                    QStringLiteral(".csv")))
        return;
    ImportCADFile(fileName);
}

void TProjPage::ImportCADFile(const QString& fileName)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("mnPGPImportCADClick") : QStringLiteral("mnPPImportCADClick"));
    // The list is read again after the command, also when it failed half-way.
    struct TReopen {
        TProjPage* page;
        ~TReopen()
        {
            QTimer::singleShot(0, page, [p = page] { CallGuarded([p] { p->Pos->DoOpen(); }); });
        }
    } reopen{this};
    TWaitCursor wait;
    const TCadList list = CadReadFile(fileName);
    if (list.Layout == 0) return;
    // The filter buttons follow the list, which shows every position now.
    for (QToolButton* b : {spFilterGeh, spFilterStatus})
        if (b) b->setChecked(false);
    for (QAction* a : statItems) a->setChecked(true);
    CadImport(Pos, list);
}

void TProjPage::Schnell()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGPSchnellClick") : QStringLiteral("TfrmMain.mnPPSchnellClick"));
    if (frmMain->ReadOnlyMode || Pos->OwnerFrozen() || Pos->OwnerID() < 1) return;
    if (!frmSchnell) new TfrmSchnell(frmMain, &frmMain->DB);
    if (frmSchnell->ShowModal() != mrOK) return;
    SchnellApply(Pos, &frmSchnell->qMem);
}
