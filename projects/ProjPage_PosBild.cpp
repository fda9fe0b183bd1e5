// The picture strip of the positions of a project or device: beside the
// position's fields, it shows the position's own pictures and those of its
// part, variant and package, is read-only while the owner is frozen at a
// version, and keeps the version's pictures apart before it changes them.
// The record's strip marks the current position's place.
#include "projects/ProjPage.h"

#include "common/uErrMessages.h"
#include "common/FormBuild.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjRecPos.h"
#include "projects/uProjekt.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

using projrow::IntOf;

void TProjPage::BuildPosPictures()
{
    const bool device = Twin.Typ == 1;
    QWidget* det = panPosDet;
    auto* g = det ? qobject_cast<QGridLayout*>(det->layout()) : nullptr;
    if (!g) return;

    // The position's manual at the end of its line of texts (dbedHandbuch8 / dbedHandbuch16):
    // a line of its own would take the positions' room.
    const TManualRow m = AddManualRow(det, dsPos, Pos->q.get(), device ? QStringLiteral("16") : QStringLiteral("8"),
                                      device ? TManualFolder::Geraet : TManualFolder::Projekt);
    PosHandbuch = m.buttons;
    auto* lbH = new QLabel(QStringLiteral("Handbuch"), det);
    lbH->setBuddy(m.edit);
    if (QLayoutItem* it = g->itemAtPosition(3, 0); it && it->layout()) {
        auto* texts = static_cast<QBoxLayout*>(it->layout());
        texts->addSpacing(8);
        texts->addWidget(lbH);
        texts->addWidget(m.box, 2);
    }
    m.edit->setMinimumWidth(m.edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 10);

    // Right of the position's fields, as tall as they are: the
    // positions keep their height; the folding part below spans the strip's column too.
    auto* pan = new QFrame(det);
    pan->setObjectName(device ? QStringLiteral("panProjektGPosBild") : QStringLiteral("panProjektPosBild"));
    pan->setFrameShape(QFrame::StyledPanel);
    pan->setMinimumWidth(180);
    pan->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // Its pictures' own minimum must not raise the lines of fields it stands beside.
    pan->setMinimumHeight(1);
    const int col = g->columnCount();
    // Beside every line of fields, not beside the folding part.
    int fieldRows = g->rowCount();
    if (const int i = panPosDet2 ? g->indexOf(panPosDet2) : -1; i >= 0) {
        int r = 0, c = 0, rs = 1, cs = 1;
        g->getItemPosition(i, &r, &c, &rs, &cs);
        fieldRows = r;
    }
    g->addWidget(pan, 0, col, fieldRows, 1);
    g->setColumnStretch(col, 2);
    if (const int i = panPosDet2 ? g->indexOf(panPosDet2) : -1; i >= 0) {
        int r = 0, c = 0, rs = 1, cs = 1;
        g->getItemPosition(i, &r, &c, &rs, &cs);
        g->removeWidget(panPosDet2);
        g->addWidget(panPosDet2, r, c, rs, col + 1 - c);
    }
    BildPos = AddBildList(pan, Pos->q.get(), device ? QStringLiteral("BildPGeraetPos") : QStringLiteral("BildProjektPos"));
    BildPos->OnBevoreChange = [this](TBildList*) { PosPicturesBeforeChange(); };

    dsPos->OnDataChange = [this, prev = dsPos->OnDataChange](TDataSource* s, TField* f) {
        if (prev) prev(s, f);
        if (!f) CallGuarded([this] { PosPicturesShow(); });
    };
    PosPicturesShow();
}

void TProjPage::PosPicturesShow()
{
    if (PosHandbuch) PosHandbuch->UpdateState();
    if (!BildPos) return;
    TDataSet* q = Pos->q.get();
    // A frozen owner keeps the pictures of its positions as they are.
    BildPos->ReadOnly = Pos->OwnerFrozen();
    if (!q->Active() || q->IsEmpty()) {
        BildPos->SetFotoID(true, 0, 0, 0, 0, 0, 0, QString());
        return;
    }
    // The position's place on the board pictures of the record.
    if (TProjRecPos* rp = RecPosOf(this); rp && rp->Bild) {
        TField *x = q->FindField(QStringLiteral("PosX")), *y = q->FindField(QStringLiteral("PosY")),
               *top = q->FindField(QStringLiteral("Top")), *r = q->FindField(QStringLiteral("PosR"));
        if (!x || !y || !top || x->IsNull() || y->IsNull() || top->IsNull()) rp->Bild->SetPosBauteil(-1, 0, 0, 0);
        else rp->Bild->SetPosBauteil(top->AsInteger(), x->AsInteger(), y->AsInteger(), r ? r->AsInteger() : 0);
    }
    const qint64 part = IntOf(q, "Bauteil_ID"), variant = IntOf(q, "BauteilVariante_ID");
    qint64 partPic = part > 0 ? BildPos->GetBauteilFotoID(part) : 0;
    if (partPic == 0 && part > 0) partPic = BildPos->GetBauteilTypFotoID(part, 0);
    BildPos->SetFotoID(false, q->State() == dsInsert ? 0 : IntOf(q, "Foto_ID"), 0, 0,
                       variant > 0 ? BildPos->GetBVarianteFotoID(variant) : 0,
                       variant > 0 ? BildPos->GetGehauseFotoID(variant) : 0, partPic, QString());
}

void TProjPage::PosPicturesBeforeChange()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.qPGPosCopyVersion") : QStringLiteral("TfrmMain.qPPosCopyVersion"));
    TDataSet* q = Pos->q.get();
    if (!q->Active() || q->IsEmpty() || q->State() == dsInsert || IntOf(q, "ID") <= 0 ||
        IntOf(q, "ProjektVersion_ID") <= 0)
        return;
    // The version's copy is written now, with a copy of the pictures as they
    // are; the new picture then joins the open row's own set only.
    PosCopyVersion(q);
    q->Post();
}
