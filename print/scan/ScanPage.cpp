#include "print/scan/ScanPage.h"
#include "db/Navigate.h"

#include "app/Globals.h"
#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "contacts/ContactsPage.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/uEinzel.h"
#include "orders/OrdersPage.h"
#include "parts/CasePage.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "parts/TypTab.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "print/codes/Code2D.h"
#include "print/scan/fScanList.h"
#include "print/scan/uScanLookup.h"
#include "print/scan/uZBar.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"
#include "projects/ProjectsPage.h"
#include "projects/uProjMenge.h"
#include "stock/StockPage.h"
#include "stock/fKisteTausch.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

TScanPrintHooks& ScanPrintHooks()
{
    static TScanPrintHooks hooks;
    return hooks;
}

namespace {
TfrmAuswahl* OpenAuswahl()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<TfrmAuswahl*>(w); a && a->isVisible()) return a;
    return nullptr;
}

QVariant FirstValue(TZConnection* db, const QString& sql)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql);
    q->Open();
    return q->IsEmpty() ? QVariant() : q->Fields(0)->Value();
}

const TScanValues kNoValues = EmptyScanValues();
}  // namespace

TScanPage* ScanPageOf(QObject* main)
{
    return main ? dynamic_cast<TScanPage*>(main->findChild<QObject*>(QStringLiteral("ScanPage"), Qt::FindDirectChildrenOnly))
                : nullptr;
}

TScanPage::TScanPage(TfrmMain* main) : QObject(main), Main(main)
{
    setObjectName(QStringLiteral("ScanPage"));
    TmeHost = QLatin1String(TmeShopHost);
    if (main->Parts && main->Parts->Search) {
        main->Parts->Search->Calc2DScan = [this] { return Calc2DScan(); };
        main->Parts->Search->Calc1DScan = [this] { Calc1DScan(); };
    }
    main->MenuHandlers.insert(QStringLiteral("mnScanerAnalyseClick"), [this](QAction*) { mnScanerAnalyseClick(); });
    main->MenuHandlers.insert(QStringLiteral("mnBBarcodeWebcamClick"), [this](QAction*) { mnBBarcodeWebcamClick(); });
}

TScanPage::~TScanPage()
{
    if (ThreadZBar) {
        ThreadZBar->Stop();
        delete ThreadZBar;
        ThreadZBar = nullptr;
    }
    // The window and its pages go after this page: nothing of them may call back.
    if (frmScanList) {
        frmScanList->OnMarksClear = nullptr;
        frmScanList->MainKeyDown = nullptr;
        frmScanList->MainKeyPress = nullptr;
        frmScanList->ScanRunning = nullptr;
    }
}

QString TScanPage::ScanSuffix() { return Settings.ScannerSuffix; }

const TScanValues& TScanPage::Values() const { return frmScanList ? frmScanList->ScanValues : kNoValues; }

void TScanPage::Log(const QString& text, bool found) { AppContext().AddLogMsg(text, 0, found ? clScanFound : clScanNotFound); }

void TScanPage::MarkNotFound()
{
    if (frmScanList) frmScanList->SetColor(clScanNotFound);
}

void TScanPage::EnsureScanList()
{
    if (frmScanList) return;
    frmScanList = new TfrmScanList(Main);
    frmScanList->OnMarksClear = [this] { ScanVarianteID = ScanKisteID = 0; };
    frmScanList->MainKeyDown = [this](int key, Qt::KeyboardModifiers mods) { return Main->FormKeyDown(key, mods); };
    frmScanList->MainKeyPress = [this](QChar c) { return Main->FormUTF8KeyPress(c); };
    frmScanList->ScanRunning = [this] { return !Main->ScanBuffer.isEmpty(); };
}

void TScanPage::ShowScanList()
{
    if (!frmScanList->isVisible()) frmScanList->show();
    frmScanList->raise();
    frmScanList->SetHeight();
}

// ---- parsing ------------------------------------------------------------------

bool TScanPage::Calc2DScan()
{
    TRACE(QStringLiteral("Calc2DScan"));
    ScanVarianteID = ScanKisteID = 0;
    // A start character given back to the edit, or alone, is no scan.
    if (StripScanSuffix(Main->ScanBuffer, ScanSuffix()).remove(QChar(1)).isEmpty()) {
        Main->ScanBuffer.clear();
        return true;
    }
    const TScanParse p = Parse2DScan(Main->ScanBuffer, ScanSuffix());
    if (p.kind == TScanParse::Control) {
        Log(QStringLiteral("Vanto 2D Control: ") + ScanDisplayText(QLatin1String(ControlCodePrefix) + p.control), true);
        Main->ScanBuffer.clear();
        return Vanto2DControl(p.control);
    }
    if (p.kind != TScanParse::Envelope) return false;
    Log(QStringLiteral("Scan 2D: ") + p.display, true);
    EnsureScanList();
    frmScanList->ClearAll();
    Main->ScanBuffer.clear();
    for (const QString& e : p.elements) frmScanList->AddElem(e, false);
    ShowScanList();
    Dispatch();
    return true;
}

void TScanPage::Calc1DScan()
{
    TRACE(QStringLiteral("Calc1DScan"));
    const QString text = Scan1DSearchText(Main->ScanBuffer, ScanSuffix());
    const QString display = ScanDisplayText(GuessScanEncoding(StripScanSuffix(Main->ScanBuffer, ScanSuffix())));
    if (!text.isEmpty()) {
        EnsureScanList();
        frmScanList->ClearAll();
        frmScanList->AddElem(QLatin1Char('?') + text, true);
        ShowScanList();
    }
    const TScanHit h = ScanLookup1D(AppContext().DB, text);
    QWidget* page = Main->pgMain->currentWidget();
    auto is = [&](const char* tab) { return page == Main->Tab(QLatin1String(tab)); };
    bool found = false;
    if (is("tabBauteil")) {
        if (h.part > 0) {
            // A compartment's own number shows that compartment.
            Calc2DScanBauteilGoto(1, h.part, h.variant, h.compartment, 0, 0, 0);
            found = true;
        }
    } else if (is("tabProjekt")) {
        const QWidget* p = Main->pgProjMain->currentWidget();
        if (h.part > 0) {
            if (p == Main->Tab(QStringLiteral("tabPProjekt"))) Calc2DScanBauteilGoto(2, h.part, h.variant, 0, 0, 0, 0);
            else if (p == Main->Tab(QStringLiteral("tabPGeraet"))) Calc2DScanBauteilGoto(3, h.part, h.variant, 0, 0, 0, 0);
            else if (p == Main->Tab(QStringLiteral("tabPEinzelgeraet"))) Calc2DScanBauteilGoto(8, h.part, h.variant, 0, 0, 0, 0);
            found = true;
        }
    } else if (is("tabSuche")) {
        TSearchPage* s = Main->Parts->Search;
        s->rbSuchBaut->setChecked(true);
        const bool same = s->edSuch->text() == text;
        s->edSuch->setText(text);
        if (same) s->edSuchChange(nullptr);
        found = true;
    } else if (is("tabBestell")) {
        TOrdersPage* o = Main->Orders;
        if (!o->spBestelltFilterSuch->isChecked()) o->spBestelltFilterSuch->setChecked(true);
        const bool same = o->edSchnellsucheBest->text() == text;
        o->edSchnellsucheBest->setText(text);
        if (same) o->spBestelltFilterSQLClick(o->edSchnellsucheBest);
        found = true;
    } else if (is("tabCase") || is("tabTyp") || is("tabAdr")) {
        if (h.part > 0) {
            Calc2DScanBauteilGoto(is("tabCase") ? 5 : is("tabTyp") ? 6 : 7, h.part, h.variant, 0, 0, 0, 0);
            found = true;
        }
    } else if (is("tabKiste")) {
        TStockPage* k = Main->Stock;
        if (h.variant > 0) {
            const qint64 box = h.compartment > 0
                                   ? FirstValue(AppContext().DB, QStringLiteral("SELECT Kiste_ID FROM bauteilkiste WHERE ID=") +
                                                              QString::number(h.compartment)).toLongLong()
                                   : ScanBoxOfVariant(AppContext().DB, h.variant);
            if (box > 0 && k->qKiste.Active() && k->qKiste.Locate(QStringLiteral("ID"), box)) {
                AppContext().CentreRecord(&k->qKiste);
                if (k->qKisteB.Active() && k->qKisteB.Locate(QStringLiteral("BauteilVariante_ID"), h.variant))
                    AppContext().CentreRecord(&k->qKisteB);
            }
            found = true;
        } else if (k->qKiste.Active() && !text.isEmpty() && k->qKiste.Locate(QStringLiteral("Barcode"), text)) {
            AppContext().CentreRecord(&k->qKiste);
            found = true;
        }
    }
    Log(QStringLiteral("Scan 1D: ") + display, found);
    if (!found) {
        MarkNotFound();
        // Said in words: a red log line alone does not tell a user what the scanner read.
        const QString shown = ScanDisplayText(text);
        const QString note = QStringLiteral("Kein Datensatz gefunden: Der gelesene Code \u201E%1\u201C hat kein bekanntes Format "
                                            "und passt zu keinem Barcode, keiner Artikel- oder Bestellnummer.")
                                 .arg(shown);
        if (frmScanList) {
            frmScanList->SetNote(note);
            ShowScanList();
        }
        Log(note, false);
    }
    Main->ScanBuffer.clear();
}

// ---- dispatch by the page in view ------------------------------------------------

void TScanPage::Dispatch()
{
    TRACE(QStringLiteral("Calc2DScanDispatch"));
    if (frmKisteTausch) Calc2DScanBauteil(10);
    QWidget* page = Main->pgMain->currentWidget();
    auto is = [&](const char* tab) { return page == Main->Tab(QLatin1String(tab)); };
    auto shows = [&](QTabWidget* pg, const char* tab) { return pg && pg->currentWidget() == Main->Tab(QLatin1String(tab)); };
    if (is("tabBestell")) {
        Calc2DScanBestellung();
    } else if (is("tabBauteil")) {
        Calc2DScanBauteil(1);
    } else if (is("tabProjekt")) {
        if (OpenAuswahl()) Calc2DScanBauteil(12);
        else if (shows(Main->pgProjMain, "tabPProjekt") && shows(Main->pgProjekt, "tabPPos")) Calc2DScanBauteil(2);
        else if (shows(Main->pgProjMain, "tabPProjekt") && shows(Main->pgProjekt, "tabPKost") && shows(Main->pgPKost, "tabPKPos") &&
                 CostPosInserting())
            Calc2DScanBauteil(11);
        else if (shows(Main->pgProjMain, "tabPGeraet") && shows(Main->pgGeraet, "tabPGPos") && shows(Main->pgGeraetPos, "tabPGPPos"))
            Calc2DScanBauteil(3);
        else if (shows(Main->pgProjMain, "tabPEinzelgeraet")) Calc2DScanBauteil(8);
    } else if (is("tabSuche")) {
        Calc2DScanSuche();
    } else if (is("tabCase")) {
        Calc2DScanBauteil(5);
    } else if (is("tabKiste")) {
        Calc2DScanKiste();
    } else if (is("tabTyp")) {
        Calc2DScanBauteil(6);
    } else if (is("tabAdr")) {
        Calc2DScanBauteil(7);
    }
}

qint64 TScanPage::Calc2DScanBauteil(int mode)
{
    TRACE(QStringLiteral("Calc2DScanBauteil"));
    const TScanHit h = ScanLookupBauteil(AppContext().DB, Values());
    Calc2DScanBauteilGoto(mode, h.part, h.variant, h.compartment, h.project, h.position, h.single);
    return h.variant;
}

void TScanPage::Calc2DScanBauteilGoto(int mode, qint64 part, qint64 variant, qint64 compartment, qint64 project,
                                      qint64 position, qint64 single)
{
    TRACE(QStringLiteral("Calc2DScanBauteilGoto(%1,%2,%3,%4,%5,%6)")
              .arg(mode).arg(part).arg(variant).arg(project).arg(position).arg(single));
    if (part == 0 && position == 0 && single == 0) {
        MarkNotFound();
        return;
    }
    bool found = true;
    TZConnection* db = AppContext().DB;
    switch (mode) {
    case 1: {
        // The scanned compartment's stock row, else the variant's stock page, else the variant or the part;
        // the part filters stay unless they hide the part.
        TNavigator& nav = Navigator();
        if (compartment > 0 && (nav.Go(TNavTarget::StockRow, compartment) || (variant > 0 && nav.Go(TNavTarget::StockRow, 0, variant))))
            break;
        if (variant > 0) nav.Go(TNavTarget::Variant, variant, part);
        else nav.Go(TNavTarget::Part, part, 0, kNavKeepPartFilters);
        break;
    }
    case 2:
    case 3:
        found = PositionsGoto(mode == 3, part, variant, project, position);
        break;
    // The tab in view shows the scanned record through the navigation service;
    // the filters the user set stay unless they hide it.
    case 5:
        if (variant > 0) {
            const QVariant id = FirstValue(db, QStringLiteral("SELECT Gehause_ID FROM bauteilvariante WHERE ID=") + QString::number(variant));
            if (!id.isNull()) Navigator().Go(TNavTarget::Case, id.toLongLong(), variant, kNavKeepFilters);
        }
        break;
    case 6:
        if (part > 0) {
            const QVariant typ = FirstValue(db, QStringLiteral("SELECT Tree_Typ_ID FROM bauteil WHERE ID=") + QString::number(part));
            if (!typ.isNull()) Navigator().Go(TNavTarget::Type, typ.toLongLong(), variant, kNavKeepFilters);
        }
        break;
    case 7:
        if (variant > 0) {
            const QVariant adr = FirstValue(db, QStringLiteral("SELECT Adr_ID FROM bauteilvariante WHERE ID=") + QString::number(variant));
            if (!adr.isNull()) Navigator().Go(TNavTarget::Address, adr.toLongLong(), variant, kNavKeepFilters);
        }
        break;
    case 8:
        if (single > 0) Navigator().Go(TNavTarget::SingleDevice, single, 0, kNavKeepFilters);
        break;
    case 10:
        if (frmKisteTausch) {
            frmKisteTausch->grdBauteil->clearSelection();
            if (frmKisteTausch->qBauteil.Active() && frmKisteTausch->qBauteil.Locate(QStringLiteral("VID"), variant))
                AppContext().CentreRecord(&frmKisteTausch->qBauteil);
        }
        break;
    case 11:
        // The new cost position takes the scanned part; its combos follow the fields.
        if (CostPosInserting()) {
            TDataSet* k = AppContext().Query(QStringLiteral("qPKostPos"));
            k->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(part);
            k->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetValue(variant);
        }
        break;
    case 12:
        if (TfrmAuswahl* a = OpenAuswahl()) a->SetScanFilter(part, variant, project, position, single);
        break;
    default:  // 4 (boxes page), 9 and above: nothing shown
        break;
    }
    if (!found) MarkNotFound();
}

bool TScanPage::PositionsGoto(bool device, qint64 part, qint64 variant, qint64 project, qint64 position)
{
    Q_UNUSED(part);
    TProjPage* page = device ? (Main->Devices ? Main->Devices->Page : nullptr) : (Main->Projects ? Main->Projects->Page : nullptr);
    if (!page || !page->Pos) return false;
    // Done positions (5, 6) would hide the scanned one: the status filter shows the others.
    bool t = !page->spFilterStatus->isChecked();
    for (QAction* a : page->statItems) {
        const int st = a->data().toInt();
        if ((st == 5 || st == 6) && a->isChecked()) {
            a->setChecked(false);
            t = true;
        }
    }
    page->spFilterStatus->setChecked(true);
    if (t || page->spFilterGeh->isChecked()) {
        page->spFilterGeh->setChecked(false);
        page->FilterClicked();
    }
    bool found = false;
    if (project > 0 && position > 0) {
        // The label names its owner; the owner's kind decides which page shows the position.
        const QVariant typ = FirstValue(AppContext().DB, QStringLiteral("SELECT Typ FROM projekt WHERE ID=") + QString::number(project));
        if (!typ.isNull())
            found = Navigator().Go(typ.toInt() != 0 ? TNavTarget::DevicePos : TNavTarget::ProjectPos, position, project);
        AppContext().FormNeuberechnung();
    }
    TDataSet* pos = page->Pos->q.get();
    auto filterOn = [&](qint64 v) {
        page->spFilterGeh->setChecked(true);
        page->Pos->Filter.RelatedVariant = v;
        page->FilterClicked();
        pos->Locate(QStringLiteral("BauteilVariante_ID"), v);
        MarkStockRow(page, variant);
    };
    if (!found && variant > 0 && pos->Active() && pos->Locate(QStringLiteral("BauteilVariante_ID"), variant)) {
        filterOn(variant);
        found = true;
    }
    if (!found && variant > 0 && pos->Active())
        for (qint64 other : ScanRelatedVariants(AppContext().DB, variant))
            if (pos->Locate(QStringLiteral("BauteilVariante_ID"), other)) {
                filterOn(other);
                found = true;
                break;
            }
    return found;
}

bool TScanPage::CostPosInserting() const
{
    TDataSet* k = AppContext().Query(QStringLiteral("qPKostPos"));
    return k && k->State() == TDataSetState::dsInsert;
}

void TScanPage::MarkStockRow(TProjPage* page, qint64 variant)
{
    // The page's own stock list knows the owner's box and repaints its marks.
    qint64 box = 0;
    if (page->Lager) {
        if (page->Lager->ScanMark(variant, box)) {
            ScanVarianteID = variant;
            ScanKisteID = box;
        }
        return;
    }
    // The stock list beside the positions (qLagerPPos / qLagerPGPos), once the stock side has it.
    TDataSet* lager = AppContext().Query(page->Twin.Typ == 1 ? QStringLiteral("qLagerPGPos") : QStringLiteral("qLagerPPos"));
    if (!lager || !lager->Active()) return;
    ScanVarianteID = variant;
    // The owner's own box first when the owner prefers it.
    box = PreferredBox(ReadProjRow(AppContext().DB, page->List->ID()));
    ScanKisteID = box;
    if (box > 0 && lager->Locate(QStringLiteral("Kiste_ID;BauteilVariante_ID"), QVariantList{box, variant})) return;
    ScanKisteID = 0;
    if (lager->Locate(QStringLiteral("BauteilVariante_ID"), variant)) AppContext().CentreRecord(lager);
}

// ---- orders page -------------------------------------------------------------------

bool TScanPage::LocateBestellList(const QList<qint64>& ids, bool archive)
{
    if (ids.isEmpty()) return false;
    TOrdersPage* o = Main->Orders;
    TDataSet* q = o->qBestell.get();
    auto setArchive = [&] {
        o->BestellNoFilter(false);
        if (o->spBestelltArchiv->isChecked() != archive) o->spBestelltArchiv->click();
    };
    if (ids.size() == 1) {
        if (q->Active() && q->Locate(QStringLiteral("ID"), ids[0])) {
            if (q->IsEditing()) q->Post();
            AppContext().CentreRecord(q);
            return true;
        }
        setArchive();
        const bool ok = q->Active() && q->Locate(QStringLiteral("ID"), ids[0]);
        if (ok) AppContext().CentreRecord(q);
        return ok;
    }
    setArchive();
    o->BestellScanFilter = false;
    o->BestellScanIDs = ids;
    o->BestellScanFilter = true;
    o->spBestelltFilterSQLClick(nullptr);
    o->BestellScanIDs.clear();
    for (qint64 id : ids)
        if (q->Active() && q->Locate(QStringLiteral("ID"), id)) {
            AppContext().CentreRecord(q);
            return true;
        }
    return false;
}

void TScanPage::Calc2DScanBestellung()
{
    TRACE(QStringLiteral("Calc2DScanBestellung"));
    const TScanValues& v = Values();
    const TScanOrders found = ScanLookupBestellung(AppContext().DB, v);
    TOrdersPage* o = Main->Orders;
    if (found.Any()) {
        for (int i = 0; i < 6; ++i)
            if (LocateBestellList(found.lists[i], i == 3 || i == 5)) return;
        MarkNotFound();
        return;
    }
    // A box label scanned onto an order line whose stock row has no box yet: the delivered stock moves into it.
    TDataSet* lager = AppContext().Query(QStringLiteral("qLagerBestell"));
    TDataSet* bestell = o->qBestell.get();
    const qint64 box = ScanInt(v.value(5));
    if (!v.value(5).isEmpty() && lager && lager->Active() && !lager->IsEmpty() &&
        lager->FieldByName(QStringLiteral("Kiste_ID"))->IsNull() && lager->FieldByName(QStringLiteral("ID"))->AsLargeInt() > 0 &&
        bestell->Active() && !bestell->IsEmpty() && bestell->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() > 0) {
        if (box > 0 && !AppContext().ReadOnlyMode) {
            auto q = CreateQuery(AppContext().DB);
            q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Kiste_ID= :K\n WHERE ID= :ID"));
            q->ParamByName(QStringLiteral("K"))->SetValue(box);
            q->ParamByName(QStringLiteral("ID"))->SetValue(lager->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            SQLExecute(*q);
            RefreshQuery(lager);
            lager->Locate(QStringLiteral("Kiste_ID"), box);
        }
    } else if (found.box > 0 && lager && lager->Active()) {
        lager->Locate(QStringLiteral("Kiste_ID"), found.box);
    } else {
        MarkNotFound();
    }
}

// ---- search page ---------------------------------------------------------------------

void TScanPage::Calc2DScanSuche()
{
    TRACE(QStringLiteral("Calc2DScanSuche"));
    TSearchPage* s = Main->Parts->Search;
    const TScanValues& v = Values();
    s->SuchBauteilVarianteID = s->SuchBauteilKisteID = s->SuchKisteID = 0;
    s->edSuch->setStyleSheet(QString());
    QString text;
    for (int row : {11, 2, 4, 15})
        if (!v.value(row).isEmpty()) {
            text = v.value(row);
            break;
        }
    s->rbSuchBaut->setChecked(true);
    bool unchanged;
    if (!text.isEmpty()) {
        unchanged = s->edSuch->text() == text;
        s->edSuch->setText(text);
    } else {
        s->SuchBauteilVarianteID = qint32(ScanInt(v.value(1)));
        s->SuchBauteilKisteID = qint32(ScanInt(v.value(3)));
        s->SuchKisteID = qint32(ScanInt(v.value(5)));
        unchanged = s->edSuch->text() == QLatin1String("*");
        s->edSuch->setText(QStringLiteral("*"));
    }
    auto runNow = [&](bool same) {
        if (s->Timer()->isActive()) {
            s->Timer()->stop();
            s->Tag &= ~TSearchPage::rqSearch;
            s->edSuchChange(nullptr);
            if (s->Tag) s->tmrSuche(0);  // other requests still wait for the timer
        } else if (same) {
            s->edSuchChange(nullptr);
        }
    };
    runNow(unchanged);
    TDataSet* hits = s->qSuch.get();
    if (!hits->Active() || text.size() <= 3) return;
    QString t = text;
    while (hits->IsEmpty() && t.size() > 3) {
        t.chop(1);
        s->edSuch->setText(t);
        runNow(false);
    }
    QString colour;
    if (t.size() == 3 && hits->IsEmpty()) {
        s->edSuch->setText(text);
        runNow(false);
        colour = ToQColor(clScanNotFound).name();
    } else {
        colour = ToQColor(t == text ? clScanFound : TColor(0xD0FFFF)).name();
    }
    s->edSuch->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(colour));
}

// ---- boxes page ----------------------------------------------------------------------

void TScanPage::Calc2DScanKiste()
{
    TRACE(QStringLiteral("Calc2DScanKiste"));
    TStockPage* k = Main->Stock;
    if (!k->qKiste.Active()) return;
    const TScanValues& v = Values();
    if (const qint64 box = ScanInt(v.value(5)); box > 0) {
        if (k->qKiste.Locate(QStringLiteral("ID"), box)) AppContext().CentreRecord(&k->qKiste);
        return;
    }
    if (const qint64 row = ScanInt(v.value(3)); row > 0) {
        const QVariant box = FirstValue(AppContext().DB, QStringLiteral("SELECT Kiste_ID FROM bauteilkiste WHERE NOT(Kiste_ID IS NULL) AND ID=") +
                                                       QString::number(row));
        if (!box.isNull()) {
            if (k->qKiste.Locate(QStringLiteral("ID"), box)) AppContext().CentreRecord(&k->qKiste);
            return;
        }
    }
    const qint64 variant = Calc2DScanBauteil(4);
    if (variant <= 0) return;
    if (const qint64 box = ScanBoxOfVariant(AppContext().DB, variant); box > 0 && k->qKiste.Locate(QStringLiteral("ID"), box)) {
        AppContext().CentreRecord(&k->qKiste);
        if (k->qKisteB.Active() && k->qKisteB.Locate(QStringLiteral("BauteilVariante_ID"), variant)) AppContext().CentreRecord(&k->qKisteB);
    }
}
