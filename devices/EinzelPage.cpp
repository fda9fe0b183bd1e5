/*
 * Builds and runs the page of single units: tool bar, detail fields, pictures, status buttons and
 * the grid, all on the one query of TEinzelList. User choices go into that query through the
 * list's setters or bound controls; its events come back through DataChange and ButtonStates,
 * which bring the widgets in line with the row. DoOpenPEinzel turns the filter buttons into the
 * list's filter and reopens it. The history sheet below follows the row through PageServices, not
 * by a direct pointer. Build, BuildMenus and Wire have to run in that order, as each uses what the
 * one before created.
 */
#include "devices/EinzelPage.h"
#include "common/GridDrawRule.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridEditors.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "devices/DevicesPage.h"
#include "devices/fEinzelgeratErz.h"
#include "devices/uEinzel.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "parts/uBauteil.h"
#include "parts/fAuswahl.h"
#include "platform/core/Color.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/codes/Barcode.h"
#include "projects/uProjList.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;
using formbuild::OnClick;

namespace {

// Reads an integer field and answers 0 for a missing or closed dataset, an empty one with no new
// record in edit, an unknown field or null. Callers therefore take 0 as "none" and need no checks
// of their own.
qint64 EinzelIntOf(TDataSet* ds, const char* field)
{
    if (!ds || !ds->Active() || (ds->IsEmpty() && !ds->IsEditing())) return 0;
    TField* f = ds->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

TDBEdit* BoundEdit(QWidget* parent, const char* name, TDataSource* ds, const char* field)
{
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    return e;
}

// The size policy sets the width from 14 characters instead of the longest entry, so a long
// project or part name cannot push the grid columns apart.
QComboBox* Combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMaxVisibleItems(20);
    c->setMinimumContentsLength(14);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Shows an id without emitting the combo's signals, so following the row is not taken for a user's
// choice. An id that is not listed gives -1 from findData, which max turns into index 0, the empty
// entry.
void Select(QComboBox* c, qint64 id)
{
    const QSignalBlocker block(c);
    c->setCurrentIndex(std::max(0, c->findData(id)));
}

// Gives 0 for a missing combo, no selection, or a negative item value, so the setters of the list
// get either an id or "none".
qint64 SelectedId(QComboBox* c)
{
    if (!c || c->currentIndex() < 0) return 0;
    const qint64 v = c->currentData().toLongLong();
    return v < 0 ? 0 : v;
}

// The parts page's part and variant lists, nullptr while it offers none.
TDataSet* PartsList()
{
    const auto& list = PageServices().Parts.PartList;
    return list ? list() : nullptr;
}

TDataSet* PartsVariants()
{
    const auto& list = PageServices().Parts.VariantList;
    return list ? list() : nullptr;
}

// The addresses marked for projects and history, as every project combo lists them.
QString EinzelAdrWhere() { return QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"); }

// The project (device false) or device the owner page shows, 0 when none; -1
// (and an error in the log) when no page offers it.
qint64 OwnerOf(bool device)
{
    const TOwnerPageService& owner = device ? PageServices().DevicePage : PageServices().ProjectPage;
    if (owner.CurrentOwner) return owner.CurrentOwner();
    ReportMissingService(device ? QStringLiteral("DevicePage") : QStringLiteral("ProjectPage"), QStringLiteral("CurrentOwner"));
    return -1;
}

}  // namespace

// The list and its data source come first because Build binds the edits to dsPEinzel while
// creating them.
TEinzelPage::TEinzelPage(QWidget* tab, QTabWidget* pg, QObject* parent)
    : QObject(parent), tabPEinzelgeraet(tab), pgProjektEinzel(pg)
{
    setObjectName(QStringLiteral("EinzelPage"));
    pgMain_ = MainPageControl(QStringLiteral("pgMain"));
    pgProjMain_ = MainPageControl(QStringLiteral("pgProjMain"));
    List = new TEinzelList(AppContext().DB, this);
    dsPEinzel = new TDataSource(List->q.get(), QStringLiteral("dsPEinzel"));
    AppContext().RegisterQuery(List->q.get());
    Build();
    BuildMenus();
    Wire();
}

// The handlers dropped here capture this page. They are cleared before its members go, and the
// query leaves the context's register as the counterpart to RegisterQuery in the constructor.
TEinzelPage::~TEinzelPage()
{
    dsPEinzel->OnDataChange = nullptr;
    dsPEinzel->OnStateChange = nullptr;
    List->AfterChange = nullptr;
    List->VariantChanged = nullptr;
    List->ProjektText = nullptr;
    List->DeleteAllowed = nullptr;
    AppContext().UnregisterQuery(List->q.get());
}

// Creates the widgets and puts the page control into the lower half of a splitter. It expects the
// tab to have a QVBoxLayout already, because the cast below is used directly.
void TEinzelPage::Build()
{
    QWidget* w = tabPEinzelgeraet;
    auto* lay = qobject_cast<QVBoxLayout*>(w->layout());
    lay->removeWidget(pgProjektEinzel);
    auto* split = new QSplitter(Qt::Vertical, w);
    split->setObjectName(QStringLiteral("splPEinzel"));
    panPEMain = new QWidget(split);
    panPEMain->setObjectName(QStringLiteral("panPEMain"));
    auto* main = new QVBoxLayout(panPEMain);
    main->setContentsMargins(2, 2, 2, 2);
    main->setSpacing(3);

    // The tool bar.
    auto* top = new QWidget(panPEMain);
    top->setObjectName(QStringLiteral("panTopPEinzelg1"));
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(0, 0, 0, 0);
    spPENew = Button(top, "spPENew", QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spPECopy = Button(top, "spPECopy", QStringLiteral("Kopie"), QStringLiteral("Kopiere Datensatz"));
    spPESave = Button(top, "spPESave", QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spPEAbort = Button(top, "spPEAbort", QStringLiteral("Abbruch"), QStringLiteral("Eingabe abbrechen"));
    spPEDelete = Button(top, "spPEDelete", QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    spPEPrint = Button(top, "spPEPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    for (QToolButton* b : {spPENew, spPECopy, spPESave, spPEAbort, spPEDelete, spPEPrint}) bar->addWidget(b);
    bar->addSpacing(12);
    edSchnellsuchePEinzel = new QLineEdit(top);
    edSchnellsuchePEinzel->setObjectName(QStringLiteral("edSchnellsuchePEinzel"));
    edSchnellsuchePEinzel->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSchnellsuchePEinzel->setToolTip(QStringLiteral("Schnellsuche"));
    edSchnellsuchePEinzel->setMinimumWidth(200);
    spFilterPEinzel = Button(top, "spFilterPEinzel", QStringLiteral("Y"), QString::fromUtf8("Filter auf Einzelgeräte"), true);
    bar->addWidget(edSchnellsuchePEinzel);
    bar->addWidget(spFilterPEinzel);
    bar->addSpacing(12);
    lbPEinzelID = new QLabel(top);
    lbPEinzelID->setObjectName(QStringLiteral("lbPEinzelID"));
    lbPEinzelAendDatum = new QLabel(top);
    lbPEinzelAendDatum->setObjectName(QStringLiteral("lbPEinzelAendDatum"));
    bar->addWidget(lbPEinzelID);
    bar->addSpacing(8);
    bar->addWidget(lbPEinzelAendDatum);
    bar->addStretch(1);
    spPEinzelDet = Button(top, "spPEinzelDet", QStringLiteral("▼"), QStringLiteral("Details"), true);
    bar->addWidget(spPEinzelDet);
    main->addWidget(top);

    // The record's fields, the pictures at the right.
    auto* body = new QWidget(panPEMain);
    auto* bodyLay = new QHBoxLayout(body);
    bodyLay->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QWidget(body);
    auto* fieldsLay = new QVBoxLayout(fields);
    fieldsLay->setContentsMargins(0, 0, 0, 0);
    panPEDet = new QWidget(fields);
    panPEDet->setObjectName(QStringLiteral("panPEDet"));
    auto* g = new QGridLayout(panPEDet);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    // Puts widgets side by side; the first gets stretch 1 and takes the spare width, the buttons
    // after it keep their own size. Pass the edit or combo first.
    auto row = [](std::initializer_list<QWidget*> ws) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        bool first = true;
        for (QWidget* x : ws) {
            h->addWidget(x, first ? 1 : 0);
            first = false;
        }
        return h;
    };
    QWidget* d = panPEDet;
    cboPEProjekt = Combo(d, "cboPEProjekt");
    spGotoProjekt3 = Button(d, "spGotoProjekt3", QStringLiteral("→"), QString::fromUtf8("Gehe zu Projekt/Gerät"));
    spPEFilterProjekt = Button(d, "spPEFilterProjekt", QStringLiteral("Y"), QString::fromUtf8("Filter auf Projekt/Gerät"), true);
    cboPEBauteil = Combo(d, "cboPEBauteil");
    spPEBauteil = Button(d, "spPEBauteil", QStringLiteral("..."), QStringLiteral("Auswahl Bauteil"));
    spGotoBauteil11 = Button(d, "spGotoBauteil11", QStringLiteral("→"), QStringLiteral("Gehe zu Bauteil"));
    spPEFilterBauteil = Button(d, "spPEFilterBauteil", QStringLiteral("Y"), QStringLiteral("Filter auf Bauteil/Variante"), true);
    cboPECase = Combo(d, "cboPECase");
    spGotoBauteilLG11 = Button(d, "spGotoBauteilLG11", QStringLiteral("→"), QString::fromUtf8("Gehe zu Gehäuse/Variante"));
    dbedPESerNr = BoundEdit(d, "dbedPESerNr", dsPEinzel, "SNr");
    dbedPEGerNr = BoundEdit(d, "dbedPEGerNr", dsPEinzel, "GNr");
    cboPEAdr = Combo(d, "cboPEAdr");
    cboPEAdrK = Combo(d, "cboPEAdrK");
    spGotoAdrPE = Button(d, "spGotoAdrPE", QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
    dbedHandbuch21 = BoundEdit(d, "dbedHandbuch21", dsPEinzel, "Handbuch");
    spHandbuch21Exec = Button(d, "spHandbuch21Exec", QStringLiteral("▶"), QString::fromUtf8("Handbuch öffnen"));
    spHandbuch21 = Button(d, "spHandbuch21", QStringLiteral("..."), QString::fromUtf8("Handbuch auswählen"));
    dbedPEBarc = BoundEdit(d, "dbedPEBarc", dsPEinzel, "Barcode");
    spPEBarFormat = Button(d, "spPEBarFormat", QStringLiteral("..."), QStringLiteral("Barcode"));
    dbedPEInfo = BoundEdit(d, "dbedPEInfo", dsPEinzel, "Info");
    dbedPEInfo->setPlaceholderText(AppContext().ParEinzelInfo);
    spPEinzelInfoEtikett = Button(d, "spPEinzelInfoEtikett", QStringLiteral("..."), QStringLiteral("Drucke Etikett"));
    // Info labels belong to their own feature.
    spPEinzelInfoEtikett->setVisible(false);
    // The helper works on the list's query and the Handbuch field; DataChange calls its
    // UpdateState so that the buttons follow the row.
    Handbuch21 = WireHandbuchButtons(spHandbuch21, spHandbuch21Exec, List->q.get(), TManualFolder::Geraet, dbedHandbuch21);

    auto* status = new QHBoxLayout;
    status->setSpacing(1);
    auto* group = new QButtonGroup(d);
    // The loop index serves as group id, Tag, position in spPE and the value stored in Status.
    // Button 3 thus writes 3 and is found again as spPE[3], so the order in kEinzelStatus must
    // match the stored numbers. A negative colour there means the default colour.
    for (int i = 0; i < 7; ++i) {
        auto* b = new TStatusButton(d, QStringLiteral("spPE%1").arg(i));
        b->setText(QLatin1String(kEinzelStatus[i].caption));
        b->setToolTip(QString::fromUtf8(kEinzelStatus[i].hint));
        b->setCheckable(true);
        b->Tag = i;
        b->Color = kEinzelStatus[i].color < 0 ? clDefault : TColor(kEinzelStatus[i].color);
        b->setFixedWidth(28);
        group->addButton(b, i);
        status->addWidget(b);
        spPE[i] = b;
    }
    spPEFilter = Button(d, "spPEFilter", QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    status->addSpacing(4);
    status->addWidget(spPEFilter);
    status->addStretch(1);

    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(6);
    numbers->addWidget(dbedPESerNr, 1);
    numbers->addWidget(Label(d, QString::fromUtf8("Gerätenummer"), dbedPEGerNr));
    numbers->addWidget(dbedPEGerNr, 1);
    auto* adr = new QHBoxLayout;
    adr->setSpacing(2);
    adr->addWidget(cboPEAdr, 3);
    adr->addWidget(cboPEAdrK, 2);
    adr->addWidget(spGotoAdrPE);

    // Both column pairs share r: the left pair uses it, and the last add of the right pair moves
    // it on. Handbuch has no partner on the left and ends up alone in row 4.
    int r = 0;
    g->addWidget(Label(d, QString::fromUtf8("Projekt/Gerät"), cboPEProjekt), r, 0);
    g->addLayout(row({cboPEProjekt, spGotoProjekt3, spPEFilterProjekt}), r, 1);
    g->addWidget(Label(d, QStringLiteral("Adresse/Kontakt"), cboPEAdr), r, 2);
    g->addLayout(adr, r++, 3);
    g->addWidget(Label(d, QStringLiteral("Bauteil"), cboPEBauteil), r, 0);
    g->addLayout(row({cboPEBauteil, spPEBauteil, spGotoBauteil11, spPEFilterBauteil}), r, 1);
    g->addWidget(Label(d, QStringLiteral("Status"), spPE[0]), r, 2);
    g->addLayout(status, r++, 3);
    g->addWidget(Label(d, QString::fromUtf8("Gehäuse/Variante"), cboPECase), r, 0);
    g->addLayout(row({cboPECase, spGotoBauteilLG11}), r, 1);
    g->addWidget(Label(d, QStringLiteral("Barcode"), dbedPEBarc), r, 2);
    g->addLayout(row({dbedPEBarc, spPEBarFormat}), r++, 3);
    g->addWidget(Label(d, QStringLiteral("Seriennr."), dbedPESerNr), r, 0);
    g->addLayout(numbers, r, 1);
    g->addWidget(Label(d, QStringLiteral("Info"), dbedPEInfo), r, 2);
    g->addLayout(row({dbedPEInfo, spPEinzelInfoEtikett}), r++, 3);
    g->addWidget(Label(d, QStringLiteral("Handbuch"), dbedHandbuch21), r, 2);
    g->addLayout(row({dbedHandbuch21, spHandbuch21Exec, spHandbuch21}), r++, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    fieldsLay->addWidget(panPEDet);

    // The second panel: name, variant, version, the people and dates, service notes.
    panPEDet2 = new QWidget(fields);
    panPEDet2->setObjectName(QStringLiteral("panPEDet2"));
    auto* g2 = new QGridLayout(panPEDet2);
    g2->setContentsMargins(0, 0, 0, 0);
    g2->setHorizontalSpacing(6);
    g2->setVerticalSpacing(3);
    QWidget* d2 = panPEDet2;
    dbedPEinzelBez = BoundEdit(d2, "dbedPEinzelBez", dsPEinzel, "Bezeichnung");
    dbedPEVari = BoundEdit(d2, "dbedPEVari", dsPEinzel, "Variante");
    dbedPEVers = BoundEdit(d2, "dbedPEVers", dsPEinzel, "FVersion");
    auto* edBearbeiter = BoundEdit(d2, "DBEdit177", dsPEinzel, "Bearbeiter");
    dbedPEBearb = BoundEdit(d2, "dbedPEBearb", dsPEinzel, "BearbeiterD");
    spPEBearb = Button(d2, "spPEBearb", QStringLiteral("..."), QStringLiteral("Datum"));
    auto* edPruefer = BoundEdit(d2, "DBEdit178", dsPEinzel, "Pruefer");
    dbedPEPruef = BoundEdit(d2, "dbedPEPruef", dsPEinzel, "PrueferD");
    spPEPruef = Button(d2, "spPEPruef", QStringLiteral("..."), QStringLiteral("Datum"));
    dbedPEService = BoundEdit(d2, "dbedPEService", dsPEinzel, "ServiceD");
    spPEService = Button(d2, "spPEService", QStringLiteral("..."), QStringLiteral("Datum"));
    dbedPELief = BoundEdit(d2, "dbedPELief", dsPEinzel, "DLief");
    spPELief = Button(d2, "spPELief", QStringLiteral("..."), QStringLiteral("Datum"));
    DBMemoPEinzelService = new TDBMemo(d2, QStringLiteral("DBMemoPEinzelService"));
    DBMemoPEinzelService->SetDataSource(dsPEinzel);
    DBMemoPEinzelService->SetDataField(QStringLiteral("Service"));
    DBMemoPEinzelService->setMaximumHeight(60);
    for (TDBEdit* e : {dbedPEBearb, dbedPEPruef, dbedPEService, dbedPELief}) e->setMaximumWidth(100);
    r = 0;
    g2->addWidget(Label(d2, QStringLiteral("Bezeichnung"), dbedPEinzelBez), r, 0);
    g2->addWidget(dbedPEinzelBez, r, 1);
    g2->addWidget(Label(d2, QStringLiteral("Bearbeiter"), edBearbeiter), r, 2);
    g2->addLayout(row({edBearbeiter, dbedPEBearb, spPEBearb}), r++, 3);
    g2->addWidget(Label(d2, QStringLiteral("Variante"), dbedPEVari), r, 0);
    g2->addWidget(dbedPEVari, r, 1);
    g2->addWidget(Label(d2, QString::fromUtf8("Prüfer"), edPruefer), r, 2);
    g2->addLayout(row({edPruefer, dbedPEPruef, spPEPruef}), r++, 3);
    g2->addWidget(Label(d2, QStringLiteral("Version"), dbedPEVers), r, 0);
    g2->addWidget(dbedPEVers, r, 1);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(2);
    dates->addWidget(dbedPEService);
    dates->addWidget(spPEService);
    dates->addSpacing(8);
    dates->addWidget(Label(d2, QStringLiteral("Lieferung"), dbedPELief));
    dates->addWidget(dbedPELief);
    dates->addWidget(spPELief);
    dates->addStretch(1);
    g2->addWidget(Label(d2, QStringLiteral("Service"), dbedPEService), r, 2);
    g2->addLayout(dates, r++, 3);
    g2->addWidget(Label(d2, QStringLiteral("Service-Notiz"), DBMemoPEinzelService), r, 0, Qt::AlignTop | Qt::AlignRight);
    // Spans three columns, so the service note reaches from the first edit column to the right
    // edge.
    g2->addWidget(DBMemoPEinzelService, r++, 1, 1, 3);
    g2->setColumnStretch(1, 1);
    g2->setColumnStretch(3, 1);
    // Starts hidden; spPEinzelDetClick shows it when the details button goes down.
    panPEDet2->hide();
    fieldsLay->addWidget(panPEDet2);

    DBMemoPEinzel = new TDBMemo(fields, QStringLiteral("DBMemoPEinzel"));
    DBMemoPEinzel->SetDataSource(dsPEinzel);
    DBMemoPEinzel->SetDataField(QStringLiteral("Bemerkung"));
    DBMemoPEinzel->setMinimumHeight(36);
    DBMemoPEinzel->setPlaceholderText(QStringLiteral("Bemerkung"));
    // Stretch 1 gives the remark the height left over by the two panels above, which matters when
    // the second one is hidden.
    fieldsLay->addWidget(DBMemoPEinzel, 1);
    bodyLay->addWidget(fields, 1);
    panPGEBild = new QWidget(body);
    panPGEBild->setObjectName(QStringLiteral("panPGEBild"));
    panPGEBild->setMinimumWidth(160);
    panPGEBild->setMaximumWidth(220);
    bodyLay->addWidget(panPGEBild);
    BildPGEinzel = AddBildList(panPGEBild, List->q.get(), QStringLiteral("BildPGEinzel"));
    main->addWidget(body, 1);

    split->addWidget(panPEMain);
    split->addWidget(pgProjektEinzel);
    // On a resize the lower half takes the extra height, while the record's fields keep theirs.
    // The sizes below are just the starting split.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({230, 400});
    lay->addWidget(split);

    // The list.
    QWidget* over = MainTabSheet(QStringLiteral("tabPEUebers"));
    auto* ol = new QVBoxLayout(over);
    ol->setContentsMargins(2, 2, 2, 2);
    grdPGEinzel = new TDBGrid(over, QStringLiteral("grdPGEinzel"));
    grdPGEinzel->SetDataSource(dsPEinzel);
    ol->addWidget(grdPGEinzel);

    // Each call places the second widget right after the first, so the pairs must be set in
    // sequence. A new field needs its two neighbouring pairs changed together, or the chain skips
    // it.
    QWidget::setTabOrder(edSchnellsuchePEinzel, cboPEProjekt);
    QWidget::setTabOrder(cboPEProjekt, cboPEBauteil);
    QWidget::setTabOrder(cboPEBauteil, cboPECase);
    QWidget::setTabOrder(cboPECase, dbedPESerNr);
    QWidget::setTabOrder(dbedPESerNr, dbedPEGerNr);
    QWidget::setTabOrder(dbedPEGerNr, cboPEAdr);
    QWidget::setTabOrder(cboPEAdr, cboPEAdrK);
    QWidget::setTabOrder(cboPEAdrK, dbedPEBarc);
    QWidget::setTabOrder(dbedPEBarc, dbedPEInfo);
    QWidget::setTabOrder(dbedPEInfo, dbedHandbuch21);
    QWidget::setTabOrder(dbedHandbuch21, dbedPEinzelBez);
    QWidget::setTabOrder(dbedPEinzelBez, dbedPEVari);
    QWidget::setTabOrder(dbedPEVari, dbedPEVers);
    QWidget::setTabOrder(dbedPEVers, edBearbeiter);
    QWidget::setTabOrder(edBearbeiter, dbedPEBearb);
    QWidget::setTabOrder(dbedPEBearb, edPruefer);
    QWidget::setTabOrder(edPruefer, dbedPEPruef);
    QWidget::setTabOrder(dbedPEPruef, dbedPEService);
    QWidget::setTabOrder(dbedPEService, dbedPELief);
    QWidget::setTabOrder(dbedPELief, DBMemoPEinzelService);
    QWidget::setTabOrder(DBMemoPEinzelService, DBMemoPEinzel);
    QWidget::setTabOrder(DBMemoPEinzel, grdPGEinzel);
}

// Creates the status filter and barcode menus and adds entries for single units to the project,
// device and parts menus. The pop-ups hang on buttons made in Build, and Wire later connects the
// barcode actions and reads the filter ticks.
void TEinzelPage::BuildMenus()
{
    // The status filter: one checked item per status button.
    popPEFilter = new QMenu(spPEFilter);
    popPEFilter->setObjectName(QStringLiteral("popPEFilter"));
    for (TStatusButton* b : spPE) {
        QAction* a = popPEFilter->addAction(b->toolTip().isEmpty() ? b->text() : b->toolTip());
        a->setCheckable(true);
        // All items start ticked, which stands for "no status filter"; the item's data holds the
        // status number that OnFilterRecord reads.
        a->setChecked(true);
        a->setData(b->Tag);
        connect(a, &QAction::triggered, this, [this](bool) {
            CallGuarded([this] {
                TRACE(QStringLiteral("mnPEFiltClick"));
                // The filter button follows the ticks: with all seven ticked it goes up, and
                // unticking one puts it down. StatusFilterClick gets false here so that it leaves
                // the ticks just made alone.
                bool all = true;
                for (QAction* x : popPEFilter->actions()) all = all && x->isChecked();
                spPEFilter->setChecked(!all);
                StatusFilterClick(false);
            });
        });
    }
    PageServices().Popups.insert(QStringLiteral("popPEFilter"), popPEFilter);
    spPEFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spPEFilter, &QToolButton::customContextMenuRequested, this,
            [this](const QPoint&) { popPEFilter->popup(spPEFilter->mapToGlobal(QPoint(0, spPEFilter->height()))); });

    popPEBarcode = new QMenu(spPEBarFormat);
    popPEBarcode->setObjectName(QStringLiteral("popPEBarcode"));
    mnPEBarcGen = popPEBarcode->addAction(QStringLiteral("Erzeuge Barcode"));
    mnPEBarcGen->setObjectName(QStringLiteral("mnPEBarcGen"));
    mnPEBarcFilter = popPEBarcode->addAction(QStringLiteral("Filter auf Barcode"));
    mnPEBarcFilter->setObjectName(QStringLiteral("mnPEBarcFilter"));
    mnPEBarcFilter->setCheckable(true);

    // The creation and the jump in the project and device menus.
    auto addTo = [this](const char* menu, const char* make, const char* go, bool device) {
        QWidget* ownerTab = MainTabSheet(device ? QStringLiteral("tabPGeraet") : QStringLiteral("tabPProjekt"));
        auto* pop = ownerTab ? ownerTab->findChild<QMenu*>(QLatin1String(menu)) : nullptr;
        if (!pop) return;
        pop->addSeparator();
        QAction* a = pop->addAction(QString::fromUtf8("Einzelgeräte erzeugen"));
        a->setObjectName(QLatin1String(make));
        QAction* b = pop->addAction(QString::fromUtf8("Einzelgeräte zeigen"));
        b->setObjectName(QLatin1String(go));
        connect(a, &QAction::triggered, this, [this] { CallGuarded([this] { mnEinzelgeratClick(); }); });
        connect(b, &QAction::triggered, this, [this, device] {
            CallGuarded([this, device] {
                TRACE(device ? QStringLiteral("TfrmMain.mnPGEinzelgeratGoClick") : QStringLiteral("TfrmMain.mnPEinzelgeratGoClick"));
                // A missing service gives -1 and stops here. An owner of 0 goes on and shows the
                // page with the filters as they stand.
                if (const qint64 owner = OwnerOf(device); owner >= 0) ShowUnitsOf(owner, 0, 0);
            });
        });
        // The states are worked out each time the menu opens, since the owner shown and its units
        // may have changed since. "Zeigen" is offered only when the owner has at least one unit.
        connect(pop, &QMenu::aboutToShow, this, [this, a, b, device] {
            a->setEnabled(!List->q->ReadOnly() && !AppContext().ReadOnlyMode);
            const qint64 owner = OwnerOf(device);
            bool has = false;
            if (owner > 0) {
                // A query of its own answers the question without moving the page's list; one row
                // is enough, hence the limit.
                auto r = CreateROQuery(AppContext().DB);
                r->SQL.SetText(QStringLiteral("SELECT ID FROM projekteinzel WHERE Projekt_ID=:P"));
                r->ParamByName(QStringLiteral("P"))->SetValue(owner);
                SQLAddLimit1RO(*r, AppContext().DB->Kind());
                r->Open();
                has = !r->IsEmpty();
            }
            b->setEnabled(has);
        });
    };
    addTo("popPExp", "mnPEinzelgerat", "mnPEinzelgeratGo", false);
    addTo("popPGExp", "mnPGEinzelgerat", "mnPGEinzelgeratGo", true);
    // The parts tab's menu serves its items through the handlers registered by name.
    PageServices().MenuHandlers.insert(QStringLiteral("mnEinzelgeratClick"), [this](QAction*) { mnEinzelgeratClick(); });
    PageServices().MenuHandlers.insert(QStringLiteral("mnBEinzelgeratGoClick"), [this](QAction*) {
        TRACE(QStringLiteral("TfrmMain.mnBEinzelgeratGoClick"));
        // Both ids may be 0 when the parts page offers no list; ShowUnitsOf then opens the page
        // with the filters as they stand.
        ShowUnitsOf(0, EinzelIntOf(PartsList(), "ID"), EinzelIntOf(PartsVariants(), "ID"));
    });
}

// Connects the query, the buttons, the combos and the other pages. The list itself is not opened
// here; that waits for ShowPage or a jump.
void TEinzelPage::Wire()
{
    TDataSet* q = List->q.get();
    RecordToolbar().Register(QStringLiteral("tabPEinzelgeraet"), q);
    RecordToolbar().Bind(spPENew, TRecordToolbar::acNew);
    RecordToolbar().Bind(spPECopy, TRecordToolbar::acCopy);
    RecordToolbar().Bind(spPESave, TRecordToolbar::acSave);
    RecordToolbar().Bind(spPEAbort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(spPEDelete, TRecordToolbar::acDelete);
    WirePrintButton(spPEPrint, q);

    // Reads the name from the project combo and fills it on first use, so no query per unit is
    // needed. Index 0 is the empty entry, hence the test for i > 0; an unknown id gives an empty
    // text.
    List->ProjektText = [this](qint64 id) {
        if (cboPEProjekt->count() == 0) Fillcbo(QStringLiteral("projekt"), cboPEProjekt, QStringLiteral("ID_ID_Version IS NULL"));
        const int i = cboPEProjekt->findData(id);
        return i > 0 ? cboPEProjekt->itemText(i) : QString();
    };
    // Ties deletion to the button's state, so the rules in ButtonStates hold as well for a delete
    // started by other means that asks the list.
    List->DeleteAllowed = [this] { return spPEDelete->isEnabled() && spPEDelete->isVisible(); };
    List->AfterChange = [this] {
        ButtonStates();
        // The general history page picks its unit from this list.
        if (UnitCombo) Fillcbo(QStringLiteral("projekteinzel"), UnitCombo);
    };
    // The value -1 stands for "nothing remembered" and makes DataChange see a different part, so
    // the variant combo is filled again although the row has not changed.
    List->VariantChanged = [this] {
        lastPart_ = -1;
        DataChange(nullptr);
    };
    dsPEinzel->OnDataChange = [this](TDataSource*, TField* f) { CallGuarded([this, f] { DataChange(f); }); };
    dsPEinzel->OnStateChange = [this](TDataSource*) { ButtonStates(); };
    q->AfterScroll = [this](TDataSet*) { HistoryOfUnit(); };
    q->AfterClose = [this](TDataSet*) {
        ButtonStates();
        if (UnitCombo) UnitCombo->clear();
    };
    // Decides row by row from the ticked statuses. With 1 and 4 ticked, rows of status 1 and 4
    // show; a row whose status is null is hidden as soon as anything is ticked.
    q->OnFilterRecord = [this](TDataSet* d) {
        QList<int> on;
        for (QAction* a : popPEFilter->actions())
            if (a->isChecked()) on << a->data().toInt();
        if (on.isEmpty()) return true;  // nothing checked: every row shows
        TField* s = d->FindField(QStringLiteral("Status"));
        return s && !s->IsNull() && on.contains(int(s->AsInteger()));
    };
    // The handler already set is captured before the assignment replaces it and runs first, so the
    // list's own work on opening is kept.
    List->q->AfterOpen = [this, inner = List->q->AfterOpen](TDataSet* d) {
        if (inner) inner(d);
        // The grid shows the button's hint in place of the stored number. A value outside 0 to 6
        // has no button and appears as the number itself, for example 9 as "9"; null stays blank.
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& text, bool) {
                const qint64 v = fl->AsInteger();
                if (fl->IsNull()) text.clear();
                else text = v >= 0 && v < 7 ? spPE[v]->toolTip() : QString::number(v);
            };
        // The tag kept on these columns is passed to SetLangComboEditor when the grid opens an
        // editor for one of them.
        for (const auto& [n, tag] : std::initializer_list<std::pair<const char*, int>>{{"OptA", 64}, {"OptB", 65}, {"OptC", 66}})
            if (TField* f = d->FindField(QLatin1String(n))) {
                f->Tag = tag;
                f->SetAlignment(TAlignment::taCenter);
            }
        // Forgets the remembered part and variant, so the first row after opening fills the
        // variant combo even if its ids equal those from before.
        lastPart_ = lastVariant_ = -1;
        DataChange(nullptr);
    };

    for (TStatusButton* b : spPE)
        OnClick(b, this, [this, b] {
            TRACE(QStringLiteral("TfrmMain.spPGEinzelStatusClick"));
            TDataSet* d = List->q.get();
            // The click has already put the button down. If nothing may be written, DataChange
            // re-checks the button of the row's own status or, without a row, releases them all.
            if (!d->Active() || d->ReadOnly() || AppContext().ReadOnlyMode || (d->IsEmpty() && !d->IsEditing())) {
                DataChange(nullptr);
                return;
            }
            TField* st = d->FieldByName(QStringLiteral("Status"));
            // Pressing the button of the current status must not put the record into edit state.
            // The null test keeps a missing status apart from a stored 0.
            if (!st->IsNull() && st->AsInteger() == b->Tag) return;
            if (!d->IsEditing()) d->Edit();
            CheckActiveControlToDB();
            // The Status field is kept read-only, so it changes through these buttons and not by
            // typing. The lock is lifted for this one write and set again right after.
            st->SetReadOnly(false);
            st->SetAsInteger(b->Tag);
            st->SetReadOnly(true);
        });
    OnClick(spPEFilter, this, [this] { StatusFilterClick(true); });
    // The toggles change their own state first; the zeros then tell DoOpenPEinzel to read the
    // filters from the buttons.
    for (QToolButton* b : {spFilterPEinzel, spPEFilterProjekt, spPEFilterBauteil})
        OnClick(b, this, [this] { DoOpenPEinzel(0, 0, 0); });
    connect(mnPEBarcFilter, &QAction::triggered, this, [this](bool) { CallGuarded([this] { DoOpenPEinzel(0, 0, 0); }); });
    connect(mnPEBarcGen, &QAction::triggered, this, [this](bool) {
        CallGuarded([this] {
            TBarcodeContext ctx;
            ctx.DB = AppContext().DB;
            ctx.qPEinzel = List->q.get();
            FillSingleDeviceBarcode(List->q.get(), ctx, AppContext().ReadOnlyMode);
        });
    });
    OnClick(spPEBarFormat, this, [this] {
        TDataSet* d = List->q.get();
        // Generating is offered only while the unit has no barcode, so an existing one is not
        // replaced. The test for an open list comes before FieldByName, which needs the fields.
        mnPEBarcGen->setEnabled(!AppContext().ReadOnlyMode && d->Active() && !d->ReadOnly() &&
                                d->FieldByName(QStringLiteral("Barcode"))->AsString().isEmpty());
        popPEBarcode->popup(spPEBarFormat->mapToGlobal(QPoint(0, spPEBarFormat->height())));
    });

    // Quick search: with the filter on a LIKE over the text columns, else a jump by name.
    connect(edSchnellsuchePEinzel, &QLineEdit::textEdited, this, [this](const QString& t) {
        CallGuarded([this, t] {
            // A trailing * switches the filter on while typing: "Netz*" goes from jumping to
            // filtering at the last key. From then on each edit of the text reopens the list.
            if (t.endsWith(QLatin1Char('*')) && !spFilterPEinzel->isChecked()) spFilterPEinzel->setChecked(true);
            if (spFilterPEinzel->isChecked()) {
                DoOpenPEinzel(0, 0, 0);
                return;
            }
            TDataSet* d = List->q.get();
            if (!d->Active()) return;
            if (t.isEmpty()) d->First();
            else if (d->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey)) AppContext().CentreRecord(d);
        });
    });
    connect(edSchnellsuchePEinzel, &QLineEdit::returnPressed, this, [this] {
        CallGuarded([this] {
            const bool was = spFilterPEinzel->isChecked();
            // Return toggles the filter, except that a lone "*" keeps it on. Filter off gives on;
            // filter on with "abc" gives off; filter on with "*" stays on.
            spFilterPEinzel->setChecked(!(was && edSchnellsuchePEinzel->text() != QLatin1String("*")));
            DoOpenPEinzel(0, 0, 0);
        });
    });

    // Detail combos: the grid's copies share these events.
    TComboEvents proj;
    proj.OnChange = [this](QComboBox* c) { cboPEProjektChange(c); };
    SetComboEvents(cboPEProjekt, proj);
    TComboEvents part;
    // The sender may be the grid's copy of the combo. In that case the detail combo follows
    // silently, and the setter runs once with the sender's id.
    part.OnChange = [this](QComboBox* c) {
        if (c != cboPEBauteil) Select(cboPEBauteil, SelectedId(c));
        List->SetBauteil(SelectedId(c));
    };
    SetComboEvents(cboPEBauteil, part);
    TComboEvents var;
    var.OnChange = [this](QComboBox* c) {
        if (c != cboPECase) Select(cboPECase, SelectedId(c));
        List->SetVariante(SelectedId(c));
    };
    SetComboEvents(cboPECase, var);
    TComboEvents adr;
    adr.OnChange = [this](QComboBox* c) { cboPEAdrChange(c); };
    SetComboEvents(cboPEAdr, adr);
    SetComboEvents(cboPEAdrK, adr);
    // Addresses and contacts entered on the address tab can be chosen at once; the row's choice stays.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        CallGuarded([this, contactsOnly] {
            if (!contactsOnly) RefillcboKeep(QStringLiteral("adr"), cboPEAdr, EinzelAdrWhere());
            // No address in use has id 0, so this Tag makes cboPEinzelAdrSelect see another
            // address and read the contacts again. The address list itself is spared when only
            // contacts changed.
            cboPEAdrK->setProperty("Tag", 0);
            if (List->q->Active()) cboPEinzelAdrSelect();
        });
    });
    // Arrow keys only move the list while a row is being edited.
    for (QComboBox* c : {cboPEProjekt, cboPEBauteil, cboPECase, cboPEAdr, cboPEAdrK}) {
        // Starts from the events already set and adds the key handler. A new TComboEvents would
        // drop OnChange, so this loop has to stay below the blocks that set it.
        TComboEvents e = ComboEvents(c);
        e.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers m) {
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
            // True for a plain arrow key while no row is in edit. Keys with Shift, Ctrl or Alt
            // give false, so Alt+Down can still open the drop-down.
            return arrow && !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && !List->q->IsEditing();
        };
        SetComboEvents(c, e);
    }
    OnClick(spPEBauteil, this, [this] {
        TDataSet* d = List->q.get();
        if (!d->Active() || d->ReadOnly() || AppContext().ReadOnlyMode) return;
        TfrmAuswahl dlg(AppContext().MainWindow);
        dlg.SelectMode = 1;
        // The dialog starts at the part and variant of the row; after OK the same two members hold
        // the choice.
        dlg.BauteilID = EinzelIntOf(d, "Bauteil_ID");
        dlg.BauteilVarianteID = EinzelIntOf(d, "BauteilVariante_ID");
        dlg.SetCaption(spPEBauteil->toolTip());
        dlg.move(spPEBauteil->mapToGlobal(QPoint(0, spPEBauteil->height())));
        if (dlg.ShowModal() != mrOK) return;
        // With an empty list there is no record to take the choice, so one is appended first.
        if (d->IsEmpty() && !d->IsEditing()) d->Append();
        List->SetPicked(dlg.BauteilID, dlg.BauteilVarianteID);
    });
    OnClick(spGotoProjekt3, this, [this] {
        if (const qint64 p = EinzelIntOf(List->q.get(), "Projekt_ID"); p >= 1) GotoProjektGerat(p);
    });
    OnClick(spGotoBauteil11, this, [this] {
        if (const qint64 p = EinzelIntOf(List->q.get(), "Bauteil_ID"); p > 0) Navigator().Go(TNavTarget::Part, p);
    });
    OnClick(spGotoBauteilLG11, this, [this] {
        if (const qint64 v = EinzelIntOf(List->q.get(), "BauteilVariante_ID"); v > 0)
            Navigator().Go(TNavTarget::Variant, v, EinzelIntOf(List->q.get(), "Bauteil_ID"));
    });
    OnClick(spGotoAdrPE, this, [this] {
        spGotoAdrPE->parentWidget()->setFocus();
        GotoAdrOf(List->q.get());
    });
    // One handler serves the four date buttons. The field is looked up at the click and not kept,
    // and a closed list is left alone.
    for (const auto& [b, field] : std::initializer_list<std::pair<QToolButton*, const char*>>{
             {spPEBearb, "BearbeiterD"}, {spPELief, "DLief"}, {spPEService, "ServiceD"}, {spPEPruef, "PrueferD"}})
        OnClick(b, this, [this, f = QString::fromLatin1(field)] {
            if (List->q->Active()) CalendarClick(AppContext().MainWindow, List->q->FieldByName(f));
        });
    connect(spPEinzelDet, &QToolButton::toggled, this, [this](bool) { spPEinzelDetClick(true); });
    grdPGEinzel->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdPGEinzelSelectEditor(f, editor); };
    grdPGEinzel->OnDrawColumnCell = SharedDrawWithRule([this](TField* f, TGridDrawState st, TGridCanvas& cv) {
        // The status cell in the status colour (a selected cell keeps the highlight).
        TDataSet* d = List->q.get();
        // Leaves other columns and selected cells as drawn. Of the status cells, 1 to 6 get their
        // colour from kEinzelStatus; 0, null and unknown numbers get the button colour.
        if (st.Selected || !f || d->IsEmpty() || f->FieldName().compare(QLatin1String("Status"), Qt::CaseInsensitive) != 0)
            return;
        const qint64 v = f->IsNull() ? -1 : f->AsInteger();
        cv.BrushColor = v > 0 && v < 7 ? TColor(kEinzelStatus[v].color) : clBtnFace;
    });
    // The history is loaded when its sheet comes to the front, because HistoryOfUnit does nothing
    // while another sheet shows.
    connect(pgProjektEinzel, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { HistoryOfUnit(); }); });

    // The page opens its list the first time it is shown.
    auto shown = [this] {
        if (TabSheetShown(tabPEinzelgeraet)) ShowPage();
    };
    AppContext().AddPageShown(QStringLiteral("tabProjekt"), shown);
    connect(pgProjMain_, &QTabWidget::currentChanged, this, [shown](int) { CallGuarded(shown); });
    // Units made or changed elsewhere (a device's costs or positions) show here.
    connect(&AppEvents(), &TAppEvents::SingleDevicesChanged, this, [this] { CallGuarded([this] { RefreshQuery(List->q.get()); }); });
    // Jumps to a unit from other pages and the console.
    Navigator().Register(TNavTarget::SingleDevice, this, [this](const TNavKey& k) {
        if (k.id <= 0) return false;
        GotoEinzelgerat(k.id);
        TDataSet* d = List->q.get();
        return pgProjMain_->currentWidget() == tabPEinzelgeraet && d->Active() && !d->IsEmpty() &&
               d->FieldByName(QStringLiteral("ID"))->AsLargeInt() == k.id;
    });
    // Sets the buttons for the still closed list; the query's events have not fired yet.
    ButtonStates();
}

// Without a connection nothing is opened; the next time the page is shown tries again. The history
// is brought up to date even when the list was open already.
void TEinzelPage::ShowPage()
{
    if (!AppContext().DB->Connected()) return;
    if (!List->q->Active()) DoOpenPEinzel(0, 0, 0);
    HistoryOfUnit();
}

// Opens the list in one of two ways. A positive id decides the filter and the buttons are set to
// match; with three zeros the buttons decide. For example (17, 0, 0) puts the project button down
// and releases the part, barcode and text filters, while (0, 0, 0) keeps whatever the user has
// set.
void TEinzelPage::DoOpenPEinzel(qint64 P, qint64 B, qint64 V)
{
    // Passed on before each opening, as the program's read-only mode may have changed since the
    // last one.
    List->ReadOnlyMode = AppContext().ReadOnlyMode;
    if (P > 0 || B > 0 || V > 0) {
        spPEFilterProjekt->setChecked(P > 0);
        spPEFilterBauteil->setChecked(B > 0);
        mnPEBarcFilter->setChecked(false);
        spFilterPEinzel->setChecked(false);
        List->DoOpen(P, B, V);
    } else {
        TEinzelFilter& f = List->Filter;
        f.Projekt = spPEFilterProjekt->isChecked();
        f.Bauteil = spPEFilterBauteil->isChecked();
        f.Barcode = mnPEBarcFilter->isChecked();
        f.Text = spFilterPEinzel->isChecked();
        f.Search = edSchnellsuchePEinzel->text();
        List->DoOpen(0, 0, 0);
    }
    // The status filter works on the rows already read, through OnFilterRecord, so it is applied
    // after the opening and not as part of the SQL.
    List->q->SetFiltered(spPEFilter->isChecked());
    if (!List->q->IsEmpty()) AppContext().CentreRecord(List->q.get());
}

// Brings the page to the front and then lists the units of a project or of a part and variant. The
// order matters for the focus: the search field is visible only after the tab has changed.
void TEinzelPage::ShowUnitsOf(qint64 P, qint64 B, qint64 V)
{
    ShowTabSheet(tabPEinzelgeraet);
    DoOpenPEinzel(P, B, V);
    if (edSchnellsuchePEinzel->isVisible()) edSchnellsuchePEinzel->setFocus();
}

// Jumps to one unit. If the id is not in the list, a query tells a deleted unit from one hidden by
// a filter: the first turns back to the tabs shown before, the second clears the filters and
// searches again. Example: unit 55 has status 2 and only status 1 is ticked; Locate fails, the
// query finds 55, the filters go off and the second Locate succeeds.
void TEinzelPage::GotoEinzelgerat(qint64 id)
{
    TRACE(QStringLiteral("GotoEinzelgerat"));
    // Remembered before anything is shown, since opening a closed list switches the tabs and a
    // failed jump has to undo that.
    QWidget* before = pgMain_->currentWidget();
    QWidget* beforeSub = pgProjMain_->currentWidget();
    auto turnBack = [&] {
        pgMain_->setCurrentWidget(before);
        pgProjMain_->setCurrentWidget(beforeSub);
    };
    TDataSet* d = List->q.get();
    if (!d->Active()) {
        // Showing the tab can open the list through ShowPage; the second test covers the case
        // where it did not.
        ShowTabSheet(tabPEinzelgeraet);
        if (!d->Active()) DoOpenPEinzel(0, 0, 0);
    }
    // Runs before Locate, because the search leaves the current row.
    List->CheckPost();
    if (!d->Locate(QStringLiteral("ID"), id)) {
        // A unit that is gone leaves the list as it stands.
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT ID FROM projekteinzel WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        if (q->IsEmpty()) {
            turnBack();
            return;
        }
        // Hidden by a filter: list without them.
        for (QToolButton* b : {spFilterPEinzel, spPEFilterProjekt, spPEFilterBauteil, spPEFilter}) b->setChecked(false);
        mnPEBarcFilter->setChecked(false);
        DoOpenPEinzel(0, 0, 0);
    }
    if (d->Locate(QStringLiteral("ID"), id)) {
        ShowTabSheet(tabPEinzelgeraet);
        AppContext().CentreRecord(d);
    } else {
        turnBack();
    }
}

// Applies the status filter after a click on the button (true) or a change in its menu (false).
// Pressing the button ticks just the current row's status, releasing it ticks all. With a row of
// status 3, pressing leaves item 3 ticked alone. A change in the menu keeps the user's ticks.
void TEinzelPage::StatusFilterClick(bool fromButton)
{
    TRACE(QStringLiteral("TfrmMain.spPEFilterClick"));
    TDataSet* d = List->q.get();
    if (fromButton) {
        const qint64 st = EinzelIntOf(d, "Status");
        for (QAction* a : popPEFilter->actions()) a->setChecked(!spPEFilter->isChecked() || a->data().toInt() == st);
    }
    if (d->Active()) {
        d->SetFiltered(spPEFilter->isChecked());
        // The ticks can change while the filter stays switched on, so setting the flag again is
        // not enough; the rows have to be tested anew.
        if (spPEFilter->isChecked()) d->ApplyFilter();
    }
}

// Derives the tool bar from four facts: open, read-only, editing and rows. A new record in an
// empty list has editing without rows, so Speichern, Abbruch and the status buttons are on while
// Löschen and Kopie are off.
void TEinzelPage::ButtonStates()
{
    TDataSet* d = List->q.get();
    const bool open = d->Active();
    const bool ro = !open || d->ReadOnly() || AppContext().ReadOnlyMode;
    const bool editing = d->IsEditing();
    const bool rows = open && !d->IsEmpty();
    spPENew->setEnabled(!ro);
    spPECopy->setEnabled(!ro && rows);
    spPESave->setEnabled(editing);
    spPEAbort->setEnabled(editing);
    spPEDelete->setEnabled(!ro && rows && !editing);
    spPEPrint->setEnabled(rows);
    spPEBauteil->setEnabled(!ro);
    // The status buttons write the unit's status.
    for (QToolButton* b : spPE)
        if (b) b->setEnabled(!ro && (rows || editing));
    // DataChange normally sets these buttons but returns at once for a closed list, so they have
    // to be switched off here.
    if (!open)
        for (QToolButton* b : {spPELief, spPEBearb, spPEPruef, spPEService, spGotoAdrPE, spPEinzelInfoEtikett, spGotoProjekt3,
                               spGotoBauteil11, spGotoBauteilLG11, spPEBarFormat, spHandbuch21, spHandbuch21Exec})
            b->setEnabled(false);
}

// Brings the widgets in line with the current row. A null field means the whole row changed; a
// given field matters only if it is one of the six shown by combos or status buttons, so typing in
// other fields costs nothing here. Labels and pictures are renewed for a whole row only.
void TEinzelPage::DataChange(TField* field)
{
    TDataSet* d = List->q.get();
    if (!d->Active()) return;
    if (field) {
        // A field of the row: only what follows from it.
        const QString n = field->FieldName();
        if (n.compare(QLatin1String("Status"), Qt::CaseInsensitive) != 0 &&
            n.compare(QLatin1String("Bauteil_ID"), Qt::CaseInsensitive) != 0 &&
            n.compare(QLatin1String("BauteilVariante_ID"), Qt::CaseInsensitive) != 0 &&
            n.compare(QLatin1String("Adr_ID"), Qt::CaseInsensitive) != 0 &&
            n.compare(QLatin1String("AdrK_ID"), Qt::CaseInsensitive) != 0 &&
            n.compare(QLatin1String("Projekt_ID"), Qt::CaseInsensitive) != 0)
            return;
    }
    const bool ro = d->ReadOnly() || AppContext().ReadOnlyMode;
    // A new record in edit counts as a row although the list may still be empty, so its dates and
    // barcode can be filled in.
    const bool rows = !d->IsEmpty() || d->IsEditing();
    for (QToolButton* b : {spPELief, spPEBearb, spPEPruef, spPEService}) b->setEnabled(!ro && rows);
    const qint64 adrId = EinzelIntOf(d, "Adr_ID"), part = EinzelIntOf(d, "Bauteil_ID"), variant = EinzelIntOf(d, "BauteilVariante_ID");
    spGotoAdrPE->setEnabled(adrId > 0);
    if (Handbuch21) Handbuch21->UpdateState();
    cboPEAdr->setEnabled(!ro);
    // Variants belong to a part, so without one there is nothing to choose from.
    cboPECase->setEnabled(!ro && part >= 1);
    cboPEProjekt->setEnabled(!ro);
    cboPEBauteil->setEnabled(!ro);
    spGotoProjekt3->setEnabled(EinzelIntOf(d, "Projekt_ID") > 0);
    spGotoBauteil11->setEnabled(part > 0);
    spGotoBauteilLG11->setEnabled(variant > 0);
    spPEBarFormat->setEnabled(!ro && rows);
    // The status buttons follow the row.
    const bool hasStatus = rows && !d->FieldByName(QStringLiteral("Status"))->IsNull();
    const qint64 st = hasStatus ? d->FieldByName(QStringLiteral("Status"))->AsInteger() : -1;
    if (st >= 0 && st < 7) {
        // Checking the button releases its neighbours in the exclusive group; the blocker keeps
        // this button silent, as the change comes from the data and not from the user.
        const QSignalBlocker block(spPE[st]);
        spPE[st]->setChecked(true);
    } else if (!rows) {
        QButtonGroup* g = spPE[0]->group();
        // An exclusive group does not let its last checked button be released, so the rule is
        // lifted while all are cleared and set again afterwards.
        g->setExclusive(false);
        for (TStatusButton* b : spPE) b->setChecked(false);
        g->setExclusive(true);
    }
    if (cboPEBauteil->count() == 0) Fillcbo(QStringLiteral("bauteil"), cboPEBauteil);
    if (cboPEProjekt->count() == 0) Fillcbo(QStringLiteral("projekt"), cboPEProjekt, QStringLiteral("ID_ID_Version IS NULL"));
    // The variant list needs the database, so it is filled again only when part or variant differ
    // from the last pass. Code that needs a refill resets lastPart_ to -1.
    if (part != lastPart_ || variant != lastVariant_) {
        lastPart_ = part;
        lastVariant_ = variant;
        if (part > 0) FillcboCase(AppContext().DB, part, variant, cboPECase);
        else {
            const QSignalBlocker block(cboPECase);
            cboPECase->clear();
        }
    }
    Select(cboPEBauteil, part);
    if (SelectedId(cboPEProjekt) != EinzelIntOf(d, "Projekt_ID")) Select(cboPEProjekt, EinzelIntOf(d, "Projekt_ID"));
    cboPEinzelAdrSelect();
    if (!field) {
        lbPEinzelID->setText(rows ? QStringLiteral("ID: %1").arg(EinzelIntOf(d, "ID")) : QString());
        TField* ch = d->FindField(QStringLiteral("AendDatum"));
        lbPEinzelAendDatum->setText(rows && ch ? ch->DisplayText() : QString());
        // Pictures: the unit's own, then those of its project, variant and part.
        TBildList* b = BildPGEinzel;
        // The part's own picture is asked for first; when there is none (0 or less), the picture
        // of its type stands in. Without a part neither query runs.
        qint64 partFoto = part > 0 ? b->GetBauteilFotoID(part) : 0;
        if (partFoto <= 0 && part > 0) partFoto = b->GetBauteilTypFotoID(part, 0);
        const qint64 proj = EinzelIntOf(d, "Projekt_ID");
        b->SetFotoID(false, EinzelIntOf(d, "Foto_ID"), 0, 0, proj > 0 ? b->GetProjektFotoID(proj) : 0,
                     variant > 0 ? b->GetBVarianteFotoID(variant) : 0, partFoto, QString());
    }
}

// Selects the row's address and contact. The contact combo's "Tag" property holds the address its
// entries belong to: moving from one unit to another of the same address keeps the entries,
// another address has them read again.
void TEinzelPage::cboPEinzelAdrSelect()
{
    TDataSet* d = List->q.get();
    // Both combos stay silent until the method ends, so neither filling nor selecting can write an
    // address into the record.
    const QSignalBlocker a(cboPEAdr), k(cboPEAdrK);
    if (cboPEAdr->count() == 0) Fillcbo(QStringLiteral("adr"), cboPEAdr, EinzelAdrWhere());
    const qint64 adrId = EinzelIntOf(d, "Adr_ID");
    if (adrId != 0) {
        cboPEAdr->setCurrentIndex(std::max(0, cboPEAdr->findData(adrId)));
        if (cboPEAdrK->property("Tag").toLongLong() != adrId || cboPEAdrK->count() == 0) {
            Fillcbo(QStringLiteral("adr"), cboPEAdrK, QStringLiteral("ID_ID=%1").arg(adrId));
            cboPEAdrK->setProperty("Tag", adrId);
        }
        cboPEAdrK->setCurrentIndex(std::max(0, cboPEAdrK->findData(EinzelIntOf(d, "AdrK_ID"))));
        // Index 0 is the empty entry, so at least two entries are needed before there is a contact
        // to choose.
        cboPEAdrK->setEnabled(!AppContext().ReadOnlyMode && !d->ReadOnly() && cboPEAdrK->count() >= 2);
    } else {
        cboPEAdr->setCurrentIndex(0);
        cboPEAdrK->setEnabled(false);
        cboPEAdrK->setCurrentIndex(cboPEAdrK->count() > 0 ? 0 : -1);
    }
}

// Handles the detail combo and its copy in the grid. The detail combo follows the copy silently
// before the id goes to the list.
void TEinzelPage::cboPEProjektChange(QComboBox* sender)
{
    const qint64 id = SelectedId(sender);
    if (sender != cboPEProjekt) Select(cboPEProjekt, id);
    List->SetProjekt(id);
}

void TEinzelPage::cboPEAdrChange(QComboBox* sender)
{
    // Tags -1 and -2 mark the grid's copies of the address and contact combo, set in
    // grdPGEinzelSelectEditor. The choice is first carried over to the detail combos, so that both
    // ids can be read from them below.
    if (sender->property("Tag").toInt() == -1) Select(cboPEAdr, SelectedId(sender));
    if (sender->property("Tag").toInt() == -2) {
        const QSignalBlocker block(cboPEAdrK);
        // The contact is carried over by position, which relies on the copy holding the same
        // entries in the same order.
        cboPEAdrK->setCurrentIndex(sender->currentIndex());
    }
    const qint64 a = cboPEAdr->currentIndex() > 0 ? SelectedId(cboPEAdr) : 0;
    const qint64 k = cboPEAdrK->currentIndex() > 0 ? SelectedId(cboPEAdrK) : 0;
    List->SetAdresse(a, k);
}

// Picks the editor for the grid cell being entered. The shared grdSelectEditor has the first say;
// after it come copies of the detail combos, the two cost combos filled for the row, the box
// editor and the language combos. For other columns editor stays as it was passed in.
void TEinzelPage::grdPGEinzelSelectEditor(TField* field, QWidget*& editor)
{
    TRACE(QStringLiteral("TfrmMain.grdPGEinzelSelectEditor"));
    TDataSet* d = List->q.get();
    if (!field || AppContext().ReadOnlyMode || d->ReadOnly()) return;
    if (grdSelectEditor(grdPGEinzel, field, editor)) return;
    const QString n = field->FieldName();
    auto is = [&n](std::initializer_list<const char*> names) {
        for (const char* x : names)
            if (n.compare(QLatin1String(x), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const QRect cell = grdPGEinzel->visualRect(grdPGEinzel->currentIndex());
    // Turns the shared grid combo into a copy of a detail combo. Editor is set only if the copy
    // succeeded, and the tag tells cboPEAdrChange which copy reports.
    auto copyOf = [&](QComboBox* templ, int tag) {
        QComboBox* c = GetGridComboBox();
        if (CopyObject(templ, c, cell)) {
            c->setProperty("Tag", tag);
            editor = c;
        }
    };
    // Both names are accepted because a column may show the key or the text that belongs to it.
    if (is({"Projekt_ID", "Projekt"})) copyOf(cboPEProjekt, 0);
    else if (is({"Bauteil_ID", "Bauteil"})) copyOf(cboPEBauteil, 0);
    else if (is({"BauteilVariante_ID", "BauteilVariante"})) copyOf(cboPECase, 0);
    else if (is({"Adr_ID", "Adr"})) copyOf(cboPEAdr, -1);
    else if (is({"AdrK_ID", "AdrK"})) copyOf(cboPEAdrK, -2);
    else if (is({"Kosten_ID", "Kosten", "KostenPos_ID", "KostenPos"})) {
        const bool pos = is({"KostenPos_ID", "KostenPos"});
        // A reference to the member, so the combo created below is kept and used again the next
        // time one of these columns is entered.
        QComboBox*& c = pos ? kostenPosEditor_ : kostenEditor_;
        if (!c) {
            c = new QComboBox(grdPGEinzel->viewport());
            c->setObjectName(pos ? QStringLiteral("PEinzelKostenPosEditor") : QStringLiteral("PEinzelKostenEditor"));
        }
        const QSignalBlocker block(c);
        c->clear();
        // Cost positions hang on the row's cost entry, cost entries on its project. Without that
        // owner the combo stays empty and disabled.
        const qint64 owner = pos ? EinzelIntOf(d, "Kosten_ID") : EinzelIntOf(d, "Projekt_ID");
        if (d->IsEmpty() || owner < 1) {
            c->setEnabled(false);
        } else {
            c->setEnabled(true);
            c->addItem(QString(), qint64(0));
            auto r = CreateROQuery(AppContext().DB);
            r->SQL.SetText(pos ? QStringLiteral("SELECT ID, Bezeichnung\nFROM kostenpos\nWHERE Kosten_ID = :O\nORDER BY Bezeichnung")
                               : QStringLiteral("SELECT ID, Bezeichnung\nFROM kosten\nWHERE Projekt_ID = :O\nORDER BY Bezeichnung"));
            r->ParamByName(QStringLiteral("O"))->SetValue(owner);
            r->Open();
            // Entries without a name are left out, as they could not be told from the empty first
            // item.
            for (; !r->Eof(); r->Next())
                if (!r->Fields(1)->AsString().isEmpty()) c->addItem(r->Fields(1)->AsString(), r->Fields(0)->AsLargeInt());
            c->setCurrentIndex(std::max(0, c->findData(EinzelIntOf(d, pos ? "KostenPos_ID" : "Kosten_ID"))));
        }
        TComboEvents e;
        e.OnChange = [this, pos](QComboBox* cb) {
            TDataSet* q = List->q.get();
            const qint64 v = SelectedId(cb);
            TField* f = q->FieldByName(pos ? QStringLiteral("KostenPos_ID") : QStringLiteral("Kosten_ID"));
            // Choosing the value already stored must not put the record into edit state; null and
            // 0 count as the same.
            if ((f->IsNull() ? 0 : f->AsLargeInt()) == v) return;
            if (!q->IsEditing()) q->Edit();
            // The empty item stands for "no cost entry" and is stored as null, not as 0.
            if (v != 0) f->SetAsInteger(v);
            else f->Clear();
        };
        SetComboEvents(c, e);
        c->setGeometry(cell);
        editor = c;
    } else if (is({"Kiste_ID"})) {
        SetGridBoxEditor(field, cell, editor);
    } else if (is({"OptA", "OptB", "OptC"})) {
        static QComboBox* holder = nullptr;
        if (SetLangComboEditor(holder, editor, field, field->Tag, true)) {
            // Keeps the events already set on the combo and replaces just OnChange, so the choice
            // goes through qOptABCEdit.
            TComboEvents e = ComboEvents(holder);
            e.OnChange = qOptABCEdit;
            SetComboEvents(holder, e);
        }
    }
}

// Shows or hides the second panel and moves the splitter to the height the upper half now asks
// for, leaving at least 120 pixels for the lower one. With 630 in total, a wish of 300 gives 300
// and 330; a wish of 600 gives 510 and 120. Before the first layout the total is 0 and the sizes
// are left alone.
void TEinzelPage::spPEinzelDetClick(bool)
{
    TRACE(QStringLiteral("TfrmMain.spPEinzelDetClick"));
    const bool down = spPEinzelDet->isChecked();
    spPEinzelDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
    panPEDet2->setVisible(down);
    if (auto* split = qobject_cast<QSplitter*>(panPEMain->parentWidget())) {
        QList<int> sizes = split->sizes();
        if (sizes.size() == 2) {
            const int want = panPEMain->sizeHint().height();
            const int total = sizes[0] + sizes[1];
            if (total > 0) split->setSizes({std::min(want, total - 120), std::max(120, total - want)});
        }
    }
}

// Loads the history of the current unit, but only while its sheet is in front, so scrolling
// through the list costs no queries otherwise. Sheet 3 is the single unit's history in the service
// that TDevicesPage offers.
void TEinzelPage::HistoryOfUnit()
{
    if (pgProjektEinzel->currentWidget() != MainTabSheet(QStringLiteral("tabPEHistorie"))) return;
    const qint64 id = List->ID();
    const THistoryService& history = PageServices().History;
    if (!history.HistoryList || !history.OpenSingle) return ReportMissingService(QStringLiteral("History"), QStringLiteral("OpenSingle"));
    TDataSet* h = history.HistoryList(3);
    if (h && h->Active()) {
        TField* f = h->FindField(QStringLiteral("Projekteinzel_ID"));
        // The history already belongs to this unit. An empty history has no row to compare, so it
        // is opened again.
        if (f && !h->IsEmpty() && f->AsLargeInt() == id) return;
    }
    history.OpenSingle(id);
}

bool TEinzelPage::StampHistoryVersion(const QString& field)
{
    // The unit's history gets the stamp when the unit is this program (its
    // own name, else its project's or device's).
    TDataSet* d = List->q.get();
    QString name = d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("Bezeichnung"))->AsString() : QString();
    // The project's name is used only when the unit has none of its own.
    if (name.isEmpty() && d->Active() && !d->IsEmpty()) name = d->FieldByName(QStringLiteral("Projekt"))->AsString();
    const THistoryService& history = PageServices().History;
    if (!history.HistoryList) ReportMissingService(QStringLiteral("History"), QStringLiteral("HistoryList"));
    // The leading :: calls the free function of the same name; inside the class the plain name
    // would find this method.
    return ::StampHistoryVersion(history.HistoryList ? history.HistoryList(3) : nullptr, field, name);
}

// Creates a batch of units from what is in front: a variant on the parts tab, else the project or
// device shown. The source fills the dialog, its answers fill a TEinzelBatch, and
// CreateEinzelBatch adds the units to this page's list. Every other tab ends the call without a
// message.
void TEinzelPage::mnEinzelgeratClick()
{
    TDataSet* d = List->q.get();
    if (d->ReadOnly() || AppContext().ReadOnlyMode) return;
    TRACE(QStringLiteral("TfrmMain.mnEinzelgeratClick"));
    TEinzelSource src;
    QWidget* sub = pgProjMain_->currentWidget();
    const bool device = sub && sub == MainTabSheet(QStringLiteral("tabPGeraet"));
    const TOwnerPageService& ownerPage = device ? PageServices().DevicePage : PageServices().ProjectPage;
    if (MainTabShown(QStringLiteral("tabBauteil"))) {
        TDataSet* v = PartsVariants();
        if (EinzelIntOf(v, "ID") <= 0) return;
        src = EinzelSourceOfVariant(AppContext().DB, EinzelIntOf(v, "ID"));
    } else if (MainTabShown(QStringLiteral("tabProjekt")) && OwnerOf(device) >= 0 &&
               (device || (sub && sub == MainTabSheet(QStringLiteral("tabPProjekt"))))) {
        if (ownerPage.CurrentOwner() <= 0) return;
        // Posted before the source is read, because EinzelSourceOfOwner takes its data from the
        // database and not from the form.
        ownerPage.PostRecord();
        src = EinzelSourceOfOwner(AppContext().DB, ownerPage.CurrentOwner());
        src.ProjektText = ownerPage.CurrentName();
    } else {
        return;
    }
    TfrmEinzelgeratErz dlg(AppContext().MainWindow);
    dlg.ProjektID = src.Projekt;
    dlg.BauteilID = src.Bauteil;
    dlg.VarianteID = src.Variante;
    dlg.edProj->setText(src.ProjektText);
    dlg.edBauteil->setText(src.BauteilText);
    dlg.edBVariante->setText(src.VarianteText);
    if (dlg.ShowModal() != mrOK) return;
    TEinzelBatch b;
    b.Count = int(dlg.edAnzahl->text().toInt());
    b.Serial = dlg.edSeriennummer->text();
    b.Version = dlg.edVersion->text();
    b.Variante = dlg.edVariante->text();
    // The date field's minimum stands for "no date" and becomes an invalid QDate.
    b.Bearbeitet = dlg.dtBearbeitet->date() > dlg.dtBearbeitet->minimumDate() ? dlg.dtBearbeitet->date() : QDate();
    b.Bearbeiter = dlg.edBearbeitet->text();
    b.Barcode = dlg.chkGenBarcode->isChecked();
    // Text that is not a number converts to 0, so it ends here as well, before any tab changes.
    if (b.Count <= 0) return;
    ShowTabSheet(tabPEinzelgeraet);
    if (!d->Active()) DoOpenPEinzel(0, 0, 0);
    // New units start at status 0: a status filter would hide them.
    if (d->Filtered() || spPEFilter->isChecked()) {
        // Released first, because StatusFilterClick(true) reads the button: with it up, all items
        // are ticked and the filter is taken off.
        spPEFilter->setChecked(false);
        StatusFilterClick(true);
    }
    CreateEinzelBatch(*List, src, b);
    AppContext().CentreRecord(d);
}
