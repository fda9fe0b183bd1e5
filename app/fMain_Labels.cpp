// The label prints reached from the pages: the label form of the box
// buttons, the info labels of the record pages, the extra tape length.
#include "app/Globals.h"
#include "app/fMain.h"
#include "platform/forms/Application.h"
#include "parts/PartsPage.h"
#include "platform/core/IniFile.h"
#include "platform/db/Field.h"
#include "print/labels/InfoLabel.h"
#include "print/labels/LabelPrinter.h"
#include "print/labels/fDruckEtikett.h"
#include "print/codes/DataMatrix.h"
#include "print/scan/ScanPage.h"
#include "online/fHilfe.h"
#include "stock/LagerPage.h"
#include "stock/StockPage.h"

#include <QBoxLayout>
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

    // The scanner analysis window draws and prints its test codes with the label services.
    TScanPrintHooks& scan = ScanPrintHooks();
    scan.BuildDatamatrix = [](QImage& image, const QByteArray& text) { return CallBuildDatamatrix(image, text); };
    scan.Print2DCode = [](const QByteArray& code, const QString& caption) { Print2DCode(code, caption); };
    Setup2DVantoMenu();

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
        // The stock row on the parts tab's stock page.
        if (Lager)
            infoButtons << TInfoButton{Lager->spBKInfoEtikett, [this, partsPage] {
                                           TInfoLabelSource s;
                                           s.dataset = Parts->qBKiste.get();
                                           s.page = partsPage();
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

// The control-code labels of the log page: each item prints its code with
// its caption; after them the scanner analysis window and the help.
void TfrmMain::Setup2DVantoMenu()
{
    QWidget* tab = Tab(QStringLiteral("tabExtraLog"));
    auto* lay = tab ? qobject_cast<QBoxLayout*>(tab->layout()) : nullptr;
    auto* top = lay && lay->count() > 0 ? qobject_cast<QBoxLayout*>(lay->itemAt(0)->layout()) : nullptr;
    if (!top) return;
    auto* pop2DVanto = new QMenu(this);
    pop2DVanto->setObjectName(QStringLiteral("pop2DVanto"));
    QMenu* mnPES = nullptr;
    QMenu* mnPHS = nullptr;
    for (const TControlCodeLabel& l : ControlCodeLabels()) {
        QMenu* into = pop2DVanto;
        if (l.name.startsWith(QLatin1String("mn2DVantoPES"))) {
            if (!mnPES) {
                mnPES = pop2DVanto->addMenu(QStringLiteral("Einzelgeräte Status"));
                mnPES->setObjectName(QStringLiteral("mn2DVantoPES"));
            }
            into = mnPES;
        } else if (l.name.startsWith(QLatin1String("mn2DVantoHS"))) {
            if (!mnPHS) {
                mnPHS = pop2DVanto->addMenu(QStringLiteral("Projekt Historie Status"));
                mnPHS->setObjectName(QStringLiteral("mn2DVantoPHS"));
            }
            into = mnPHS;
        }
        QAction* a = into->addAction(l.caption);
        a->setObjectName(l.name);
        const QByteArray code = l.code.toUtf8();
        const QString caption = l.caption;
        connect(a, &QAction::triggered, this, [code, caption] { CallGuarded([&] { Print2DCode(code, caption); }); });
    }
    pop2DVanto->addSeparator();
    QAction* analyse = pop2DVanto->addAction(QStringLiteral("Scanner Analyse"));
    analyse->setObjectName(QStringLiteral("mnScanerAnalyse"));
    connect(analyse, &QAction::triggered, this, [this, analyse] {
        if (const auto h = MenuHandlers.value(QStringLiteral("mnScanerAnalyseClick"))) CallGuarded([&] { h(analyse); });
    });
    QAction* help = pop2DVanto->addAction(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("mn2DVantoHilfe"));
    connect(help, &QAction::triggered, this, [] { CallGuarded([] { LaunchCHMHelp(585); }); });

    auto* spEx2DVanto = new QToolButton(tab);
    spEx2DVanto->setObjectName(QStringLiteral("spEx2DVanto"));
    spEx2DVanto->setText(QStringLiteral("2D Codes"));
    spEx2DVanto->setToolTip(QStringLiteral("2D Vanto Steuer-Codes"));
    top->insertWidget(2, spEx2DVanto);
    connect(spEx2DVanto, &QToolButton::clicked, this, [spEx2DVanto, pop2DVanto] {
        pop2DVanto->setProperty("Tag", QVariant::fromValue(static_cast<QObject*>(spEx2DVanto)));
        pop2DVanto->popup(spEx2DVanto->mapToGlobal(QPoint(0, spEx2DVanto->height())));
    });
}
