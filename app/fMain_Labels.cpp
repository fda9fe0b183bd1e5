// The label prints reached from the pages: the label form of the box
// buttons, the info labels of the record pages, the extra tape length.
#include "app/Globals.h"
#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/core/IniFile.h"
#include "platform/db/Field.h"
#include "print/labels/InfoLabel.h"
#include "print/labels/LabelPrinter.h"
#include "print/labels/fDruckEtikett.h"
#include "stock/StockPage.h"

#include <QMenu>
#include <QToolButton>

void TfrmMain::SetupLabels()
{
    TLabelContext& ctx = LabelContext();
    ctx.DB = &DB;
    ctx.Owner = this;
    ctx.DebugMode = Settings.DebugMode;
    ctx.DruckInfoEtikettAdd = Settings.DruckInfoEtikettAdd;
    ctx.SaveDruckInfoEtikettAdd = [](int value) {
        Settings.DruckInfoEtikettAdd = value;
        TIniFile ini(IniFileName);
        ini.WriteInteger(QStringLiteral("Programm"), QStringLiteral("DruckInfoEtikettAdd"), value);
        ini.UpdateFile();
    };
    if (Parts) ctx.TypPathText = Parts->TypPathText;

    auto openForm = [this] {
        TfrmDruckEtikett* f = spBEtikettClick(this);
        f->GotoPart = [this](qint64 partId) {
            if (!Parts || !Parts->qBauteil || !Parts->qBauteil->Active()) return;
            Parts->qBauteil->SetFiltered(false);
            if (Parts->qBauteil->Locate(QStringLiteral("ID"), partId)) pgMain->setCurrentWidget(Tab(QStringLiteral("tabBauteil")));
        };
    };
    QList<QToolButton*> formButtons;
    if (Parts) formButtons << Parts->spBEtikett << Parts->spKEtikett;
    if (Stock) formButtons << Stock->spKEtikett;
    for (QToolButton* b : formButtons) {
        if (!b) continue;
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, this, openForm);
    }
    // The form follows the boxes page: renamed and deleted boxes.
    if (Stock) {
        auto afterPost = Stock->qKiste.AfterPost;
        Stock->qKiste.AfterPost = [afterPost](TDataSet* ds) {
            if (afterPost) afterPost(ds);
            if (frmDruckEtikett && ds->Active() && !ds->IsEmpty())
                frmDruckEtikett->TestKisteItem(ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                                               ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        };
        auto beforeDelete = Stock->qKiste.BeforeDelete;
        Stock->qKiste.BeforeDelete = [beforeDelete](TDataSet* ds) {
            if (beforeDelete) beforeDelete(ds);  // a refusal throws and keeps the entry
            if (frmDruckEtikett) frmDruckEtikett->DeleteKisteItem(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        };
    }

    // Info labels: a click prints, a right click offers the extra tape length.
    auto* popInfo = new QMenu(this);
    popInfo->setObjectName(QStringLiteral("popInfo"));
    QAction* mnInfoEtikettAdd = popInfo->addAction(QStringLiteral("Zusätzliche Etikett Länge"));
    mnInfoEtikettAdd->setObjectName(QStringLiteral("mnInfoEtikettAdd"));
    connect(mnInfoEtikettAdd, &QAction::triggered, this, [mnInfoEtikettAdd] { EditExtraLength(mnInfoEtikettAdd->text()); });
    struct TInfoButton {
        QToolButton* button;
        std::function<TInfoLabelSource()> source;
    };
    QList<TInfoButton> infoButtons;
    if (Stock)
        infoButtons << TInfoButton{Stock->spKInfoEtikett, [this] {
                                       TInfoLabelSource s;
                                       s.dataset = &Stock->qKiste;
                                       s.page.kind = TCode2DPage::Boxes;
                                       s.page.qKiste = &Stock->qKiste;
                                       return s;
                                   }};
    if (Parts) {
        auto partsPage = [this] {
            TCode2DPage p;
            p.kind = TCode2DPage::Parts;
            p.qBauteil = Parts->qBauteil.get();
            p.qBVari = Parts->qBVari.get();
            return p;
        };
        infoButtons << TInfoButton{Parts->spBInfoEtikett, [this, partsPage] {
                                       TInfoLabelSource s;
                                       s.dataset = Parts->qBauteil.get();
                                       s.page = partsPage();
                                       return s;
                                   }}
                    << TInfoButton{Parts->spVInfoEtikett, [this, partsPage] {
                                       TInfoLabelSource s;
                                       s.dataset = Parts->qBVari.get();
                                       s.page = partsPage();
                                       if (TZAbstractQuery* t = Query(QStringLiteral("qBVTyp")))
                                           if (t->Active() && t->FindField(QStringLiteral("VInfo")))
                                               s.typVInfo = t->FieldByName(QStringLiteral("VInfo"))->AsString();
                                       return s;
                                   }};
    }
    for (const TInfoButton& ib : infoButtons) {
        QToolButton* b = ib.button;
        if (!b) continue;
        auto source = ib.source;
        connect(b, &QToolButton::clicked, this, [b, source] {
            if (!spInfoEtikett(source())) b->setEnabled(false);
        });
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                [b, popInfo] { popInfo->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    }
}
