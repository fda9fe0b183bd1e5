/*
 * Shows where one part is used: the project positions holding it, in a grid with a variant choice
 * and a tick box as filters. The constructor creates the dataset first, then the controls, and
 * last offers the list to the other pages through PageServices().PartProjects. Reads run through
 * DoOpenBProjekt, which asks the Parts service for the current part, refills the variant choice,
 * takes its statement from BProjektSQL and returns to the former row. BProjektVarianteID carries a
 * wanted variant into the next read and is used up there. Row changes arrive in DataChange, which
 * sets the states of the controls.
 */
#include "projects/BProjektList.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Returns 0 for a null, closed or empty dataset, a missing column and a NULL value alike, so
// callers need no other test than "> 0".
qint64 IdOf(TDataSet* d, const char* field)
{
    if (!d || !d->Active() || d->IsEmpty()) return 0;
    TField* f = d->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}
}  // namespace

// The parameter :VariantID exists in the text only when variant > 0, so the caller must set it
// under the same condition. Variant 7 with current gives "Bauteil_ID = :BauteilID AND
// BauteilVariante_ID = :VariantID AND ID_ID_Version IS NULL". The left joins keep positions that
// have no version or no project row.
QString BProjektSQL(qint64 variant, bool current)
{
    QStringList l{QStringLiteral("SELECT p.*, v.Bezeichnung AS PVBezeichnung, v.Version AS PVVersion, t.MengeOffen,"),
                  QStringLiteral(" t.Bezeichnung AS Projekt"), QStringLiteral(" FROM projektpos p "),
                  QStringLiteral(" LEFT JOIN projektversion v ON (v.ID = p.Projektversion_ID)"),
                  QStringLiteral(" LEFT JOIN projekt t ON (t.ID = p.Projekt_ID)"), QStringLiteral(" WHERE p.Bauteil_ID = :BauteilID")};
    if (variant > 0) l << QStringLiteral(" AND p.BauteilVariante_ID = :VariantID");
    if (current) l << QStringLiteral(" AND p.ID_ID_Version IS NULL");
    l << QStringLiteral(" ORDER BY t.Bezeichnung, p.ID");
    return l.join(QLatin1Char('\n'));
}

// With a null sheet the object ends up with its dataset alone. The control pointers stay null, and
// DoOpenBProjekt and DataChange return early because tab_ is null too.
TBProjektList::TBProjektList(QWidget* tabBProjekt, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BProjektList"));
    CreateDataset();
    QWidget* tab = tabBProjekt;
    TZReadOnlyQuery* q = qBProjekt.get();
    if (!tab) return;
    tab_ = tab;
    auto* lay = new QVBoxLayout(tab);
    lay->setContentsMargins(4, 4, 4, 4);
    grdBProjekt = new TDBGrid(tab, QStringLiteral("grdBProjekt"));
    grdBProjekt->SetDataSource(dsBProjekt.get());
    grdBProjekt->SetReadOnly(true);
    grdBProjekt->SetOptions(grdBProjekt->Options() | dgRowSelect);
    lay->addWidget(grdBProjekt);
    auto* bar = new QHBoxLayout;
    spGotoProjekt1 = formbuild::Button(tab, "spGotoProjekt1", QStringLiteral("Gehe zu Projekt"));
    bar->addWidget(spGotoProjekt1);
    bar->addStretch(1);
    lay->insertLayout(0, bar);
    connect(spGotoProjekt1, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoProjekt(); }); });
    grdBProjekt->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { GotoProjekt(); }); };
    cboBProjektCase = new QComboBox(tab);
    cboBProjektCase->setObjectName(QStringLiteral("cboBProjektCase"));
    cboBProjektCase->setMinimumContentsLength(20);
    cboBProjektCase->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chkBProjektAkt = new QCheckBox(QStringLiteral("Nur aktuelle Projekte"), tab);
    chkBProjektAkt->setObjectName(QStringLiteral("chkBProjektAkt"));
    spGotoLager2 = new QToolButton(tab);
    spGotoLager2->setObjectName(QStringLiteral("spGotoLager2"));
    spGotoLager2->setText(QStringLiteral("Gehe zu Gehäuse/Variante"));
    spGotoLager2->setToolTip(QStringLiteral("Gehe zu Gehäuse/Variante"));
    if (bar) {
        // The bar holds the jump button and the stretch, so count is 2 and at is 1. Button,
        // spacing, label, choice and tick box then take the places 1 to 5 and push the stretch to
        // the end.
        const int at = bar->count() > 0 ? bar->count() - 1 : 0;  // before the stretch
        bar->insertWidget(at, spGotoLager2);
        bar->insertSpacing(at + 1, 12);
        auto* label = new QLabel(QStringLiteral("Gehäuse/Variante"), tab);
        label->setBuddy(cboBProjektCase);
        bar->insertWidget(at + 2, label);
        bar->insertWidget(at + 3, cboBProjektCase);
        bar->insertWidget(at + 4, chkBProjektAkt);
    }
    // Before the first read a tick changes nothing by itself; DoOpenBProjekt reads the box when
    // the list is opened.
    connect(chkBProjektAkt, &QCheckBox::toggled, this, [this](bool) {
        CallGuarded([this] {
            if (qBProjekt->Active()) DoOpenBProjekt();
        });
    });
    // The signal activated comes from a user's choice and not from setCurrentIndex, so the refill
    // in DoOpenBProjekt does not lead back into CaseChange.
    connect(cboBProjektCase, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { CaseChange(); }); });
    connect(spGotoLager2, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoLager(); }); });
    dsBProjekt->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DataChange();
    };
    // The parts page asks for the list through the service and sets the variant to preselect.
    QObject* main = AppContext().MainWindow;
    // The service is offered and the query registered only for an instance that hangs under the
    // main window, directly or one level down. Another instance must not take over the list of the
    // parts page.
    if (main && parent && (parent == main || parent->parent() == main)) {
        TPartSheetService& offer = PageServices().PartProjects;
        offer.Owner = this;
        offer.List = [this]() -> TDataSet* { return qBProjekt.get(); };
        offer.Open = [this](qint64 variant) {
            BProjektVarianteID = variant;
            DoOpenBProjekt();
        };
        AppContext().RegisterQuery(q);
    }
    DataChange();
}

TBProjektList::~TBProjektList()
{
    // The offer holds functions that capture this object, so it has to go with it. The owner test
    // keeps the offer of another instance intact.
    if (PageServices().PartProjects.Owner == this) PageServices().PartProjects = TPartSheetService();
    if (dsBProjekt) dsBProjekt->OnDataChange = nullptr;
    // The grid is a child of the sheet and is deleted with it. tab_ becomes null by itself at that
    // moment, which tells whether the grid pointer may still be used.
    if (grdBProjekt && tab_) grdBProjekt->OnDblClick = nullptr;
}

// Creates the fields before the first open, so captions, widths and text handlers are in place
// when rows arrive. The statement set here is a starting one; DoOpenBProjekt replaces it with
// BProjektSQL before it opens.
void TBProjektList::CreateDataset()
{
    using FT = TFieldType;
    qBProjekt = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qBProjekt"));
    dsBProjekt = std::make_unique<TDataSource>(qBProjekt.get(), QStringLiteral("dsBProjekt"));
    TZReadOnlyQuery* p = qBProjekt.get();
    p->Connection = AppContext().DB;
    p->SQL.SetText(QStringLiteral(
        "SELECT p.*, m.Bezeichnung AS Projekt, m.MengeOffen FROM projektpos p\n"
        "LEFT JOIN projekt m ON (m.ID = p.Projekt_ID)\nWHERE p.Bauteil_ID = :BauteilID\nORDER BY m.Bezeichnung, p.ID"));
    p->BeforeOpen = qryBeforeOpen;
    // A null label or a width of 0 leaves the field's own default. The field is returned so that a
    // display format or a text handler can be hung on in the same line.
    auto def = [p](const char* name, FT type, int size, const char* label, int width, bool visible = true) {
        TField* f = p->AddField(QLatin1String(name), type, size);
        if (label) f->SetDisplayLabel(QString::fromUtf8(label));
        if (width > 0) f->SetDisplayWidth(width);
        f->SetVisible(visible);
        f->SetReadOnly(false);
        return f;
    };
    def("ID", FT::ftInteger, 0, nullptr, 0, false);
    def("Projekt_ID", FT::ftInteger, 0, nullptr, 0, false);
    def("Projekt", FT::ftString, 100, nullptr, 20);
    def("BauteilVariante_ID", FT::ftInteger, 0, "Variante", 18)->OnGetText = PartsKeyText(&TPartsService::VariantText);
    def("Symbol", FT::ftString, 50, nullptr, 10);
    def("Wert", FT::ftString, 50, nullptr, 10);
    def("Menge", FT::ftFloat, 0, nullptr, 7)->DisplayFormat = QStringLiteral("0.####");
    def("MengeOffen", FT::ftInteger, 0, "Offen", 6);
    def("Status", FT::ftInteger, 0, nullptr, 6);
    def("Bauteil_ID", FT::ftInteger, 0, "Bauteil", 0, false)->OnGetText = PartsKeyText(&TPartsService::PartText);
    def("PVBezeichnung", FT::ftString, 100, "Version", 14);
    def("PVVersion", FT::ftString, 50, "Vers.Nr.", 8);
}

// Does nothing when the list is closed or empty, or when the position names no project, that is, a
// Projekt_ID not above 0.
void TBProjektList::GotoProjekt()
{
    TDataSet* q = qBProjekt.get();
    if (!q->Active() || q->IsEmpty()) return;
    const qint64 project = q->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt();
    if (project <= 0) return;
    Navigator().Go(TNavTarget::Project, project);
}

void TBProjektList::DoOpenBProjekt()
{
    if (!tab_) return;
    TRACE(QStringLiteral("DoOpenBProjekt"));
    TZReadOnlyQuery* q = qBProjekt.get();
    // The row and the index of the choice are noted before Close and the refill, because both are
    // lost there.
    const qint64 keep = IdOf(q, "ID");
    int index = cboBProjektCase->currentIndex();
    const auto& partList = PageServices().Parts.PartList;
    const qint64 part = partList ? IdOf(partList(), "ID") : 0;
    q->DisableControls();
    // The destructor switches the controls on again on every way out, also when Open raises;
    // otherwise the grid would stay frozen.
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{q};
    q->Close();
    {
        const QSignalBlocker block(cboBProjektCase);
        // The variants as the stock and supplier pages name them, "*" (all) first.
        if (const auto& fill = PageServices().Parts.FillVariantChoice) fill(cboBProjektCase, QStringLiteral("*"));
        else ReportMissingService(QStringLiteral("Parts"), QStringLiteral("FillVariantChoice"));
        // Another part, or a variant asked for: that variant (else "*").
        if (part != q->Tag || BProjektVarianteID > 0) index = std::max(0, cboBProjektCase->findData(BProjektVarianteID));
        // The wish holds for one read. A later read of the same part keeps the index the user has
        // chosen.
        BProjektVarianteID = 0;
        // The index may come from before the refill. An index of 5 in a choice that now has 3
        // entries falls back to 0, the entry for all variants.
        cboBProjektCase->setCurrentIndex(index >= 0 && index < cboBProjektCase->count() ? index : 0);
    }
    const qint64 variant = cboBProjektCase->currentIndex() > 0 ? cboBProjektCase->currentData().toLongLong() : 0;
    q->SQL.SetText(BProjektSQL(variant, chkBProjektAkt->isChecked()));
    q->ParamByName(QStringLiteral("BauteilID"))->SetValue(part);
    if (variant > 0) q->ParamByName(QStringLiteral("VariantID"))->SetValue(variant);
    q->Open();
    if (keep > 0 && q->Locate(QStringLiteral("ID"), keep)) AppContext().CentreRecord(q);
    // Set after Open, so the part counts as read only when the read went through. The next call
    // compares it with the current part to decide whether the old index still applies.
    q->Tag = int(part);
    DataChange();
}

// Hands the choice over as a variant ID, so that DoOpenBProjekt finds it by value after the refill
// instead of trusting its position.
void TBProjektList::CaseChange()
{
    TZReadOnlyQuery* q = qBProjekt.get();
    if (!q->Active()) return;
    if (cboBProjektCase->currentIndex() >= 0) BProjektVarianteID = cboBProjektCase->currentData().toLongLong();
    DoOpenBProjekt();
}

void TBProjektList::DataChange()
{
    if (!tab_) return;  // the tab is gone while the window closes
    TZReadOnlyQuery* q = qBProjekt.get();
    spGotoLager2->setEnabled(IdOf(q, "BauteilVariante_ID") > 0);
    if (spGotoProjekt1) spGotoProjekt1->setEnabled(IdOf(q, "ID") > 0);
    // Disabled only when the choice has no entries and no rows are shown. A filter that finds
    // nothing must leave it usable, or the user could not go back to all variants.
    cboBProjektCase->setEnabled(!(cboBProjektCase->count() == 0 && (!q->Active() || q->IsEmpty())));
}

// Takes the variant and its part from the same row and hands both to the navigator; a row without
// a variant leads nowhere.
void TBProjektList::GotoLager()
{
    const qint64 v = IdOf(qBProjekt.get(), "BauteilVariante_ID");
    if (v <= 0) return;
    TRACE(QStringLiteral("TfrmMain.spGotoLager2Click"));
    spGotoLager2->parentWidget()->setFocus();
    Navigator().Go(TNavTarget::Variant, v, IdOf(qBProjekt.get(), "Bauteil_ID"));
}
