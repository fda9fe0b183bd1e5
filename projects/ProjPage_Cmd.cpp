// Commands of the positions popup that change many positions at once (the
// part of one position copied to its like positions, a part set on every
// shown position), the button of the production quantity check, and the
// stock side list with the side panels. The logic is uPosCmd.
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"

#include "common/FormBuild.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "parts/fAuswahl.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "projects/uPosCmd.h"

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace {

using projrow::IntOf;

// The parts tab shows a variant of work time: the commands that take parts stay away.
bool PartsShowWorkTime()
{
    const auto& variants = PageServices().Parts.VariantList;
    TDataSet* v = variants ? variants() : nullptr;
    return v && v->Active() && !v->IsEmpty() && IntOf(v, "Art") == 1;
}

}  // namespace

void TProjPage::BuildPosCommands()
{
    const bool device = Twin.Typ == 1;
    Lager = new TPosLager(this);
    if (device) return;  // the device positions have neither command nor the check button

    auto* pop = posTab->findChild<QMenu*>(QStringLiteral("popPPExp"));
    if (pop) {
        QAction* first = pop->actions().isEmpty() ? nullptr : pop->actions().first();
        mnCopyItemVal = new QAction(QStringLiteral("Kopiere Bauteil/Gehäuse/Variante"), pop);
        mnCopyItemVal->setObjectName(QStringLiteral("mnPPCopyItemVal"));
        mnSetBauteil = new QAction(QStringLiteral("Setze Bauteil/Gehäuse/Variante"), pop);
        mnSetBauteil->setObjectName(QStringLiteral("mnPPSetBauteil"));
        pop->insertAction(first, mnCopyItemVal);
        pop->insertAction(first, mnSetBauteil);
        pop->insertSeparator(first);
        connect(pop, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { PosCommandsPopup(); }); });
        connect(mnCopyItemVal, &QAction::triggered, this, [this] { CallGuarded([this] { CopyItemVal(); }); });
        connect(mnSetBauteil, &QAction::triggered, this, [this] { CallGuarded([this] { SetBauteil(); }); });
    }

    // The quantity check beside the production buttons, as its menu item.
    if (QBoxLayout* bar = BoxHolding(spMenge->parentWidget()->layout(), spMenge)) {
        spProjMengeTest = formbuild::Button(spMenge->parentWidget(), "spProjMengeTest", QStringLiteral("Bestand"),
                                            mnProjMengeTest->text());
        bar->insertWidget(bar->indexOf(spMenge) + 1, spProjMengeTest);
        connect(spProjMengeTest, &QToolButton::clicked, this, [this] { CallGuarded([this] { MengeTest(); }); });
        MengeButtonStates();
    }
}

void TProjPage::PosCommandsPopup()
{
    TDataSet* q = Pos->q.get();
    const bool rows = q->Active() && !q->IsEmpty();
    const bool open = !AppContext().ReadOnlyMode && List->ID() > 0 && !Pos->OwnerFrozen();
    if (mnSetBauteil) mnSetBauteil->setEnabled(open && rows && spFilterGeh->isChecked() && Pos->Filter.RelatedOn);
    if (mnCopyItemVal) mnCopyItemVal->setEnabled(open && rows && !PosLikeWithoutPart(Pos).isEmpty());
}

void TProjPage::CopyItemVal()
{
    TDataSet* q = Pos->q.get();
    if (AppContext().ReadOnlyMode || Pos->OwnerFrozen() || !q->Active() || q->IsEmpty() || PartsShowWorkTime()) return;
    const QList<qint64> rows = PosLikeWithoutPart(Pos);
    if (rows.isEmpty()) return;
    const QString text = LangConstText(59).isEmpty()
                             ? QStringLiteral("Es gibt noch mehr identische Positionen, zu denen kein Bauteil/Lager verknüpft wurde.\r\n"
                                              "Sollen alle Positionen dieses Bauteil/Gehäuse/Lager bekommen?")
                             : LangConstText(59);
    if (MessageDlg(QStringLiteral("Vanto"), text, mtConfirmation, mbYesNo) != mrYes) return;
    PosCopyItemVal(Pos, rows);
    if (q->IsEditing()) q->Post();
    Pos->Model.Clear();
    // The list is read again once this command is over.
    QTimer::singleShot(0, Pos, [p = Pos] { CallGuarded([p] { p->Reopen(); }); });
}

void TProjPage::SetBauteil()
{
    TDataSet* q = Pos->q.get();
    if (AppContext().ReadOnlyMode || Pos->OwnerFrozen() || !q->Active() || q->IsEmpty() || !spFilterGeh->isChecked() ||
        !Pos->Filter.RelatedOn)
        return;
    const qint64 part = IntOf(q, "Bauteil_ID"), variant = IntOf(q, "BauteilVariante_ID");
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 1;
    dlg.BauteilID = part;
    dlg.BauteilVarianteID = variant;
    // Below the part button of the positions, with its hint as caption.
    auto* anchor = posTab->findChild<QToolButton*>(QStringLiteral("spPPBauteil"));
    const QString hint = anchor && !anchor->toolTip().isEmpty() ? anchor->toolTip() : QStringLiteral("Auswahl Bauteil");
    dlg.setWindowTitle(hint);
    if (QWidget* at = anchor ? anchor : static_cast<QWidget*>(spFilterGeh)) dlg.move(at->mapToGlobal(QPoint(0, at->height())));
    if (dlg.edSuch && !SetBauteilSearch.isEmpty()) dlg.edSuch->setText(SetBauteilSearch);
    const int answer = dlg.ShowModal();
    if (dlg.edSuch) SetBauteilSearch = dlg.edSuch->text();
    if (answer != mrOK) return;
    const qint64 newPart = dlg.BauteilID, newVariant = dlg.BauteilVarianteID;
    if (newPart <= 0 || (newPart == part && newVariant == variant)) return;
    if (q->IsEditing()) q->Post();
    const qint64 keep = IntOf(q, "ID");
    const QList<qint64> rows = PosShownIds(Pos);
    PosSetPartAll(Pos, rows, newPart, newVariant);
    // The related filter now stands for the chosen variant, so the same positions stay listed.
    if (newVariant > 0) Pos->Filter.RelatedVariant = newVariant;
    Pos->Model.Clear();
    Pos->Reopen();
    if (keep > 0) q->Locate(QStringLiteral("ID"), keep);
}
