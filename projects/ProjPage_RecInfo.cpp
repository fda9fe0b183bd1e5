// The record's picture strip and the Info edits of a project or device page:
// the strip shows the row's pictures, is read-only on a frozen row and picks
// the nearest position on a click into a board picture; the Info edits of the
// record and of the version detail carry the label buttons beside them; the
// Projekt_ID columns of the owner's lists show the owner's name.
#include "projects/ProjRecPos.h"

#include "db/AppContext.h"
#include "common/FormBuild.h"
#include "common/uErrMessages.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjVersDet.h"
#include "projects/uKosten.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

using projrow::IntOf;

namespace {

TDBEdit* InfoEdit(QWidget* parent, const char* name, TDataSource* source)
{
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(source);
    e->SetDataField(QStringLiteral("Info"));
    return e;
}

}  // namespace

void TProjRecPos::BuildRecordInfo()
{
    const bool device = Twin.Typ == 1;
    QWidget* det = overviewTab;
    auto* g = qobject_cast<QGridLayout*>(det->layout());
    TDataSet* q = List->q.get();

    // Info goes right above the description.
    if (g) {
        int row = g->rowCount(), r = 0, c = 0, rs = 1, cs = 1;
        if (QWidget* memo = det->findChild<QWidget*>(QLatin1String(P->N.memo)); memo && g->indexOf(memo) >= 0) {
            g->getItemPosition(g->indexOf(memo), &r, &c, &rs, &cs);
            row = r;
        }
        formbuild::InsertGridRows(g, row, 1);
        auto* lb = new QLabel(QStringLiteral("Info"), det);
        lb->setObjectName(device ? QStringLiteral("lbPGeraetInfo") : QStringLiteral("lbPPDokuInfo1"));
        edInfo = InfoEdit(det, device ? "dbedPGeraetInfo" : "dbedProjektInfo", ds);
        lb->setBuddy(edInfo);
        g->addWidget(lb, row, 0);
        g->addWidget(edInfo, row, 1, 1, 3);
        // The manual below it (dbedHandbuch2 / dbedHandbuch13).
        formbuild::InsertGridRows(g, row + 1, 1);
        const TManualRow m = AddManualRow(det, ds, q, device ? QStringLiteral("13") : QStringLiteral("2"),
                                          device ? TManualFolder::Geraet : TManualFolder::Projekt);
        Handbuch = m.buttons;
        auto* lbH = new QLabel(QStringLiteral("Handbuch"), det);
        lbH->setBuddy(m.edit);
        g->addWidget(lbH, row + 1, 0);
        g->addWidget(m.box, row + 1, 1, 1, 3);
        QWidget::setTabOrder(edInfo, m.edit);

        // The record's technical data right of its fields.
        auto* tec = new QWidget(det);
        tec->setObjectName(device ? QStringLiteral("panPGTecData") : QStringLiteral("panPTecData"));
        tec->setMinimumWidth(240);
        g->addWidget(tec, 0, g->columnCount(), g->rowCount(), 1);
        TecData = TfrmTecDataShowInline::AddTecDataShow(tec, device ? QStringLiteral("tcsiPGeraet") : QStringLiteral("tcsiProjekt"), false);
        TecData->SetTecDataField(q, QStringLiteral("TecData"));

        // The pictures of the record along the bottom of the sheet.
        auto* pan = new QFrame(det);
        pan->setObjectName(device ? QStringLiteral("panPGeraetBild") : QStringLiteral("panProjektBild"));
        pan->setFrameShape(QFrame::StyledPanel);
        pan->setMinimumHeight(96);
        g->addWidget(pan, g->rowCount(), 0, 1, std::max(1, g->columnCount()));
        Bild = AddBildList(pan, q, device ? QStringLiteral("BildPGeraet") : QStringLiteral("BildProjekt"));
        Bild->OnClick = [this](TBildList*, int side, double x, double y) {
            CallGuarded([this, side, x, y] { PictureClick(side, x, y); });
        };
    }

    // The version detail: Info in the row its panel keeps for it.
    if (TProjVersDet* vd = P->VersDet; vd && vd->Fields) {
        QGridLayout* vg = vd->Fields;
        const int row = vd->InfoRow >= 0 ? vd->InfoRow : vg->rowCount();
        auto* lb = new QLabel(QStringLiteral("Info"), vd->Panel);
        lb->setObjectName(device ? QStringLiteral("lbPGVersInfo") : QStringLiteral("lbPVersInfo"));
        edVersInfo = InfoEdit(vd->Panel, device ? "dbedPGVersInfo" : "dbedPVersInfo", P->dsVers);
        lb->setBuddy(edVersInfo);
        vg->addWidget(lb, row, 0);
        vg->addWidget(edVersInfo, row, 1, 1, std::max(1, vg->columnCount() - 1));
        // The tab order follows the rows: Info after the dates.
        if (QWidget* before = vd->Panel->findChild<QWidget*>(device ? QStringLiteral("spPGVersTermin") : QStringLiteral("spPVersTermin")))
            QWidget::setTabOrder(before, edVersInfo);
    }

    // The owner's name in the Projekt_ID columns of its lists.
    for (TDataSet* d : {static_cast<TDataSet*>(Pos->q.get()), static_cast<TDataSet*>(Pos->qVB.get()),
                        static_cast<TDataSet*>(List->qVers.get())})
        ShowOwnerNameText(d, List);
    if (P->Kosten && P->Kosten->List) {
        ShowOwnerNameText(P->Kosten->List->q.get(), List);
        ShowOwnerNameText(P->Kosten->List->qPos.get(), List);
    }
    // The history and document lists are the devices' and documents' sheets: they bind theirs when they build them.
}

void TProjRecPos::RecordInfoState()
{
    TDataSet* q = List->q.get();
    // The row's edit state is set by now; the edit may have loaded before it.
    if (edInfo) edInfo->setReadOnly(!edInfo->Binding().CanModify());
    if (Handbuch) Handbuch->UpdateState();
    if (!Bild) return;
    // A row frozen at a version keeps its pictures as they are.
    Bild->ReadOnly = List->Frozen() && q->State() != dsInsert;
    Bild->SetFotoID(false, q->State() == dsInsert ? 0 : IntOf(q, "Foto_ID"), 0, 0, 0, 0, 0, QString());
}

void TProjRecPos::PictureClick(int side, double x, double y)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.BildOnClickPGeraet") : QStringLiteral("TfrmMain.BildOnClickProjekt"));
    if (Pos->PickNearest(side, x, y)) AppContext().CentreRecord(Pos->q.get());
}
