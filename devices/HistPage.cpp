#include "devices/HistPage.h"
#include "print/templates/PrintButton.h"
#include "devices/uEinzel.h"

#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"

#include "common/ExtLib.h"
#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridContext.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/labels/InfoLabel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;
using formbuild::Def;
using formbuild::OnClick;
using FT = TFieldType;

namespace {

const char* const kStatusNames[7] = {"Hist", "Offen", "Aktiv", "Fertig", "Nicht", "Spaeter", "Testen"};
const char* const kStatusCaptions[7] = {"H", "O", "A", "F", "N", "S", "T"};
const char* const kStatusHints[7] = {"Historie", "offen", "aktiv", "fertig", "nicht bearbeiten", "später", "testen"};
const char* const kBFNames[4] = {"BugN", "Bug", "BugF", "BugO"};
const char* const kBFCaptions[4] = {"N", "B", "F", "OPL"};
const char* const kBFHints[4] = {"n.v.", "Bug", "Feature", "Offene Posten Liste"};
const int kBFValues[4] = {0, 1, 3, 4};

QString Suffix(THistKind k)
{
    switch (k) {
    case THistKind::General: return {};
    case THistKind::Project: return QStringLiteral("1");
    case THistKind::Device: return QStringLiteral("2");
    case THistKind::Single: return QStringLiteral("3");
    }
    return {};
}

// The names that follow no common pattern, by list.
struct TPageNames {
    const char *search, *searchFilter, *panTop, *panDet, *panDet2, *sumLabel, *rma, *handbuch;
};
const TPageNames& NamesOf(THistKind k)
{
    static const TPageNames n[4] = {
        {"edSchnellsucheHist", "spFilterHist", "panTopExtraHist", "panHistDet", "panHistDet3", nullptr, "spGetRMACode1", "spHandbuch4"},
        {"edSchnellsuchePHist", "spFilterPHist", "panTopProjektHist", "panPHistDet", "panPHistDet2", "lbAufwandSum", "spGetRMACode",
         "spHandbuch3"},
        {"edSchnellsuchePGHist", "spFilterPGHist", "panTopProjektGHist", "panPGHistDet", "panPGHistDet2", "lbAufwandSum2",
         "spGetRMACode2", "spHandbuch19"},
        {"edSchnellsuchePEHist", "spFilterPEHist", "panTopProjektEHist", "panPEHistDet", "panPEHistDet2", "lbAufwandSum3",
         "spGetRMACode3", "spHandbuch27"}};
    return n[int(k)];
}

QByteArray Name(const char* a, const QString& n, const char* b = "")
{
    return QByteArray(a) + n.toLatin1() + QByteArray(b);
}

void WriteReadOnly(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

qint64 IdOf(TDataSet* d, const char* field)
{
    TField* f = d->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

QComboBox* Combo(QWidget* parent, const QByteArray& name, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setMaxVisibleItems(16);
    c->setMinimumWidth(120);
    return c;
}

int IndexOfObject(const QComboBox* c, qint64 id, int from = 0)
{
    for (int i = from; i < c->count(); ++i)
        if (c->itemData(i).toLongLong() == id) return i;
    return -1;
}

QString ItemTextOf(const QComboBox* c, const QVariant& v, int from)
{
    if (!c || v.isNull()) return {};
    const int i = IndexOfObject(c, v.toLongLong(), from);
    return i >= from ? c->itemText(i) : QString();
}

void SetIndexQuiet(QComboBox* c, int i)
{
    if (!c) return;
    const bool b = c->blockSignals(true);
    c->setCurrentIndex(i);
    c->blockSignals(b);
}

}  // namespace

THistPage::THistPage(THistKind kind, QWidget* tab_, QObject* parent)
    : QObject(parent), Kind(kind), N(Suffix(kind)), tab(tab_), q(std::make_unique<TZQuery>(QStringLiteral("qHist") + Suffix(kind)))
{
    setObjectName(QStringLiteral("HistPage") + N);
    q->Connection = AppContext().DB;
    ds = new TDataSource(q.get(), QStringLiteral("dsHist") + N);
    CreateFields();
    BuildControls();
    BindEvents();
    AppContext().RegisterQuery(q.get());
    RecordToolbar().Register(panHist->objectName(), q.get());
    // On the extras pages the toolbar looks from the shown extras tab, not from the button.
    if (Kind == THistKind::General && tab) RecordToolbar().Register(tab->objectName(), q.get());
    ButtonsAfterClose();
}

THistPage::~THistPage()
{
    ds->OnDataChange = nullptr;
    ds->OnStateChange = nullptr;
    q->AfterOpen = q->AfterClose = q->AfterEdit = q->AfterInsert = q->AfterPost = q->AfterCancel = q->AfterDelete =
        q->BeforeClose = q->BeforeCancel = q->BeforePost = q->OnNewRecord = nullptr;
    AppContext().UnregisterQuery(q.get());
    // A grid that outlives the page lets go of the source first.
    if (gridGuard_) gridGuard_->SetDataSource(nullptr);
    delete ds;
}

bool THistPage::ReadOnly() const { return AppContext().ReadOnlyMode; }

qint64 THistPage::CurrentID() const
{
    return q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

QStringList THistPage::StatusHints() const
{
    QStringList out;
    for (QToolButton* b : spStatus) out << b->toolTip();
    return out;
}

QStringList THistPage::BFTexts() const
{
    return {spBF[0]->toolTip(), spBF[1]->toolTip(), spBF[2]->toolTip(), spBF[3]->text()};
}

// ---- fields ---------------------------------------------------------------------

void THistPage::CreateFields()
{
    TZQuery* d = q.get();
    const bool general = Kind == THistKind::General, single = Kind == THistKind::Single;
    Def(d, "ID", FT::ftInteger, 0, 10, false, true);
    if (!single) {
        TField* p = Def(d, "Projekt_ID", FT::ftInteger, 0, general ? 20 : 10, general, false, "Projekt");
        if (general)
            p->OnGetText = [this](TField* f, QString& t, bool) {
                t = f->IsNull() || f->AsLargeInt() <= 0 ? QString() : ItemTextOf(cboProjekt, f->Value(), 0);
            };
    }
    if (general || single) {
        TField* e = Def(d, "Projekteinzel_ID", FT::ftLargeint, 0, single ? 5 : 0, general, single, "Einzelgerät");
        if (single) e->SetRequired(true);
        if (general)
            e->OnGetText = [this](TField* f, QString& t, bool) {
                t = f->IsNull() || f->AsLargeInt() <= 0 ? QString() : ItemTextOf(cboProjektEinzel, f->Value(), 0);
            };
    }
    if (!single) {
        TField* p = Def(d, "ProjektPos_ID", FT::ftInteger, 0, 10, true, false, "ProjektPos");
        p->OnGetText = [this, general](TField* f, QString& t, bool) {
            const int i = f->IsNull() ? -1 : IndexOfObject(cboPos, f->AsLargeInt(), 1);
            if (i >= 1) t = cboPos->itemText(i);
            else t = general ? QString::number(f->IsNull() ? 0 : f->AsLargeInt()) : QString();
        };
    }
    Def(d, "Foto_ID", FT::ftInteger, 0, 10, false, true);
    TField* datum = Def(d, "Datum", FT::ftDate, 0, 10);
    datum->OnGetText = qDatumGetText;
    datum->OnSetText = qDatumSetText;
    TField* st = Def(d, "Status", FT::ftInteger, 0, 12, true, true);
    if (!single) st->SetAlignment(TAlignment::taCenter);
    st->OnGetText = [this](TField* f, QString& t, bool) {
        TField* p = f->DataSet()->FindField(QStringLiteral("Projekt_ID"));
        const bool free = !p || p->IsNull();
        t = HistStatusText(f->Value(), free && FreeStatusHints ? FreeStatusHints() : StatusHints());
    };
    TField* fst = Def(d, "FStatus", FT::ftInteger, 0, 7, true, true, "B/F");
    fst->SetAlignment(TAlignment::taCenter);
    fst->OnGetText = [this](TField* f, QString& t, bool) {
        TField* p = f->DataSet()->FindField(QStringLiteral("Projekt_ID"));
        const bool free = !p || p->IsNull();
        t = HistFStatusText(f->Value(), f->DataSet()->IsEmpty(), free && FreeBFTexts ? FreeBFTexts() : BFTexts());
    };
    Def(d, "Projekt", FT::ftString, 100, 20, true, false, "Projekt Bez.");
    Def(d, "Bezeichnung", FT::ftString, 100, 20);
    Def(d, "Beschreibung", FT::ftMemo, 0, 30)->OnGetText = qBeschreibungGetText;
    Def(d, "Version", FT::ftString, 30, 10);
    Def(d, "SNr", FT::ftString, 40, 15, true, false, "Seriennummer");
    Def(d, "GNr", FT::ftString, 40, 15, true, false, "Gerätenummer");
    TField* fd = Def(d, "FDatum", FT::ftDate, 0, 10, true, false, "Datum fertig");
    fd->OnGetText = qDatumGetText;
    fd->OnSetText = qDatumSetText;
    Def(d, "FVersion", FT::ftString, 30, 10, true, false, "Version fertig");
    TField* auf = Def(d, "Aufwand", FT::ftFloat, 0, 8);
    auf->SetAlignment(TAlignment::taCenter);
    auf->DisplayFormat = QStringLiteral("0.00###");
    Def(d, "Kennz", FT::ftInteger, 0, 10)->SetAlignment(TAlignment::taCenter);
    TField* hb = Def(d, "Handbuch", FT::ftString, 250, 30);
    hb->OnGetText = [](TField* f, QString& t, bool disp) {
        if (SharedTextHandlers().HandbuchGetText) SharedTextHandlers().HandbuchGetText(f, t, disp);
        else t = f->AsString();
    };
    hb->OnSetText = [](TField* f, const QString& t) {
        if (SharedTextHandlers().HandbuchSetText) SharedTextHandlers().HandbuchSetText(f, t);
        else f->SetAsString(t);
    };
    Def(d, "Info", FT::ftString, 255, 20);
    if (!single) {
        TField* k = Def(d, "Kosten_ID", FT::ftInteger, 0, 10, true, false, "Kostenv.");
        if (general)
            k->OnGetText = [this](TField* f, QString& t, bool) {
                t = KostenNames ? KostenNames->Name(AppContext().DB, f->Value()) : QString();
            };
        else
            k->OnGetText = [this](TField* f, QString& t, bool) { t = ItemTextOf(cboKost, f->Value(), 1); };
    }
    Def(d, "Vorgehen", FT::ftInteger, 0, 10)->OnGetText = [this](TField* f, QString& t, bool) {
        QStringList items;
        for (int i = 0; i < cboVorg->count(); ++i) items << cboVorg->itemText(i);
        t = HistItemText(f->Value(), items);
    };
    Def(d, "Abrechnung", FT::ftInteger, 0, 10)->OnGetText = [this](TField* f, QString& t, bool) {
        QStringList items;
        for (int i = 0; i < cboAbrech->count(); ++i) items << cboAbrech->itemText(i);
        t = HistItemText(f->Value(), items);
    };
    Def(d, "GPreis", FT::ftFloat, 0, 8, false)->DisplayFormat = QStringLiteral("0.00###");
    Def(d, "KundeBes", FT::ftMemo, 0, 10, true, false, "Fehlerreport Kunde")->OnGetText = qBeschreibungGetText;
    Def(d, "RepNr", FT::ftString, 50, 10, true, false, "RMA");
    Def(d, "RepFehler", FT::ftString, 50, 10, true, Kind == THistKind::Device || single, "Fehlercode");
    Def(d, "RepBes", FT::ftMemo, 0, 10, true, false, "Reparaturreport")->OnGetText = qBeschreibungGetText;
    Def(d, "Adr_ID", FT::ftInteger, 0, 10, false, false, "Adresse")->OnGetText = [this](TField* f, QString& t, bool) {
        t = ItemTextOf(cboAdr, f->Value(), 1);
    };
    Def(d, "AdrK_ID", FT::ftInteger, 0, 10, true, false, "Kontakt")->OnGetText = [this](TField* f, QString& t, bool) {
        t = ItemTextOf(cboAdr1, f->Value(), 1);
    };
    Def(d, "AendDatum", FT::ftDateTime, 0, 10, false, true)->OnGetText = qAendDatumGetText;
    Def(d, "IDGUID", FT::ftString, 38, 0, false, true);
    Def(d, "IDGUIDT", FT::ftFloat, 0, 0, false, true);
}

// ---- controls -------------------------------------------------------------------

void THistPage::BuildControls()
{
    const bool general = Kind == THistKind::General, single = Kind == THistKind::Single;
    const TPageNames& pn = NamesOf(Kind);
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    panHist = new QWidget(tab);
    panHist->setObjectName(QStringLiteral("panHist") + N);
    auto* hl = new QVBoxLayout(panHist);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(2);

    // The top bar: record buttons, status and kind, filters, quick search.
    panTop = new QWidget(panHist);
    panTop->setObjectName(QLatin1String(pn.panTop));
    // The long button row must not hold the main window wider than the screen.
    panTop->setSizePolicy(QSizePolicy::Ignored, panTop->sizePolicy().verticalPolicy());
    auto* bar = new QHBoxLayout(panTop);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    spNew = Button(panTop, Name("spHNew", N), QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spSave = Button(panTop, Name("spHSave", N), QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spAbort = Button(panTop, Name("spHAbort", N), QStringLiteral("Abbruch"), QStringLiteral("Eingabe abbrechen"));
    spCopy = Button(panTop, Name("spHCopy", N), QStringLiteral("Kopie"), QStringLiteral("Kopiere Datensatz"));
    spDelete = Button(panTop, Name("spHDelete", N), QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    spPrint = Button(panTop, Name("spHPrint", N), QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spExp = Button(panTop, Name("spHExp", N), QStringLiteral("Import/Export"), QStringLiteral("Import/Export"));
    for (QToolButton* b : {spNew, spSave, spAbort, spCopy, spDelete, spPrint, spExp}) bar->addWidget(b);
    bar->addSpacing(10);
    auto* grp = new QButtonGroup(panTop);
    for (int i = 0; i < 7; ++i) {
        spStatus[i] = Button(panTop, Name("spHist", N, kStatusNames[i]), QLatin1String(kStatusCaptions[i]),
                             QString::fromUtf8(kStatusHints[i]), true);
        spStatus[i]->setProperty("Tag", i);
        spStatus[i]->setFixedWidth(24);
        grp->addButton(spStatus[i]);
        bar->addWidget(spStatus[i]);
    }
    bar->addSpacing(6);
    auto* grpBF = new QButtonGroup(panTop);
    for (int i = 0; i < 4; ++i) {
        spBF[i] = Button(panTop, Name("spHist", N, kBFNames[i]), QLatin1String(kBFCaptions[i]), QString::fromUtf8(kBFHints[i]), true);
        spBF[i]->setProperty("Tag", kBFValues[i]);
        spBF[i]->setMinimumWidth(24);
        grpBF->addButton(spBF[i]);
        bar->addWidget(spBF[i]);
    }
    bar->addSpacing(10);
    spFilter = Button(panTop, Name("spHist", N, "Filter"), QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    spFilterBF = Button(panTop, Name("spHist", N, "FilterBF"), QStringLiteral("Y"), QStringLiteral("Filter auf B/F"), true);
    bar->addWidget(spFilter);
    bar->addWidget(spFilterBF);
    if (!general) {
        spFilterDatumF = Button(panTop, Name("spHist", N, "FilterDatumF"), QStringLiteral("D"), QStringLiteral("Filter auf Datum fertig"), true);
        spFilterVersionF = Button(panTop, Name("spHist", N, "FilterVersionF"), QStringLiteral("V"),
                                  QStringLiteral("Filter auf Version fertig"), true);
        bar->addWidget(spFilterDatumF);
        bar->addWidget(spFilterVersionF);
    }
    bar->addSpacing(10);
    edSearch = new QLineEdit(panTop);
    edSearch->setObjectName(QLatin1String(pn.search));
    edSearch->setToolTip(QStringLiteral("Schnellsuche"));
    edSearch->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSearch->setMinimumWidth(140);
    edSearch->installEventFilter(this);
    spFilterSearch = Button(panTop, pn.searchFilter, QStringLiteral("Y"), QStringLiteral("Filter auf Projekt"), true);
    bar->addWidget(edSearch);
    bar->addWidget(spFilterSearch);
    bar->addStretch(1);
    spDet = Button(panTop, general ? QByteArray("spHistDet") : Name("spHist", N, "Det"), QStringLiteral("▼"), QString(), true);
    bar->addWidget(spDet);
    hl->addWidget(panTop);

    // The first detail area.
    panDet = new QWidget(panHist);
    panDet->setObjectName(QLatin1String(pn.panDet));
    auto* g = new QGridLayout(panDet);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    auto edit = [&](int row, int col, const QString& caption, const QByteArray& name, const char* field, int span = 1) {
        auto* l = new QLabel(caption, panDet);
        auto* e = new TDBEdit(panDet, QString::fromLatin1(name));
        e->SetDataSource(ds);
        e->SetDataField(QLatin1String(field));
        l->setBuddy(e);
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1, 1, span);
        return e;
    };
    edit(0, 0, QStringLiteral("Datum"), Name("dbedH", N, "Datum"), "Datum");
    edit(0, 2, QStringLiteral("&Bezeichnung"), Name("dbedH", N, "Bez"), "Bezeichnung", 3);
    // The version edits of the owners' histories: a double click stamps the program's version.
    static const char* const kVersionEdits[4][2] = {
        {nullptr, nullptr}, {"DBEdit54", "DBEdit76"}, {"DBEdit109", "DBEdit153"}, {"DBEdit70", "DBEdit182"}};
    const auto* versionNames = kVersionEdits[int(Kind)];
    versionEdit_ = edit(1, 0, QStringLiteral("Version"), versionNames[0] ? QByteArray(versionNames[0]) : Name("dbedH", N, "Version"),
                        "Version");
    {
        auto* l = new QLabel(QStringLiteral("Datum fertig"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        auto* e = new TDBEdit(w, QString::fromLatin1(Name("dbedH", N, "FDatum")));
        e->SetDataSource(ds);
        e->SetDataField(QStringLiteral("FDatum"));
        spFDatum = Button(w, Name("spHist", N, "FDatum"), QStringLiteral("..."), QStringLiteral("Datum fertig"));
        wl->addWidget(e, 1);
        wl->addWidget(spFDatum);
        l->setBuddy(e);
        g->addWidget(l, 1, 2);
        g->addWidget(w, 1, 3);
    }
    fVersionEdit_ = edit(1, 4, QStringLiteral("Version fertig"),
                         versionNames[1] ? QByteArray(versionNames[1]) : Name("dbedH", N, "FVersion"), "FVersion");
    if (Kind != THistKind::General)
        for (TDBEdit* e : {versionEdit_, fVersionEdit_}) e->installEventFilter(this);
    {
        auto* l = new QLabel(QStringLiteral("Aufwand"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(6);
        edAufwand = new QLineEdit(w);
        edAufwand->setObjectName(QStringLiteral("edPHist") + N + QStringLiteral("Aufwand"));
        edAufwand->setToolTip(QStringLiteral("Aufwand in Stunden (1,5 oder 1:30)"));
        edAufwand->setMaximumWidth(90);
        edAufwand->installEventFilter(this);
        wl->addWidget(edAufwand);
        if (pn.sumLabel) {
            lbAufwandSum = new QLabel(QStringLiteral("(...)"), w);
            lbAufwandSum->setObjectName(QLatin1String(pn.sumLabel));
            wl->addWidget(lbAufwandSum);
        }
        wl->addStretch(1);
        l->setBuddy(edAufwand);
        g->addWidget(l, 0, 6);
        g->addWidget(w, 0, 7);
    }
    edit(2, 0, QStringLiteral("Seriennummer"), Name("dbedH", N, "SerNr"), "SNr");
    edit(2, 2, QStringLiteral("Gerätenummer"), Name("dbedH", N, "GerNr"), "GNr");
    {
        auto* l = new QLabel(QStringLiteral("RMA"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        auto* e = new TDBEdit(w, QString::fromLatin1(Name("dbedH", N, "RMA")));
        e->SetDataSource(ds);
        e->SetDataField(QStringLiteral("RepNr"));
        spGetRMACode = Button(w, pn.rma, QStringLiteral("#"), QStringLiteral("Nächste RMA Nummer"));
        wl->addWidget(e, 1);
        wl->addWidget(spGetRMACode);
        l->setBuddy(e);
        g->addWidget(l, 2, 4);
        g->addWidget(w, 2, 5);
    }
    {
        // The fault code from the extension library: the button shows when it offers "HistErrorCode".
        TDBEdit* e = edit(1, 6, QStringLiteral("Fehlercode"), Name("dbedH", N, "ErrCode"), "RepFehler");
        static const char* const kErrorCodeButtons[4] = {"spGetErrorCode1", "spGetErrorCode", "spGetErrorCode2", "spGetErrorCode3"};
        spGetErrorCode = Button(panDet, kErrorCodeButtons[int(Kind)], QStringLiteral("?"), QStringLiteral("Fehlercode ermitteln"));
        spGetErrorCode->setVisible(false);
        g->removeWidget(e);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        e->setParent(w);
        spGetErrorCode->setParent(w);
        wl->addWidget(e, 1);
        wl->addWidget(spGetErrorCode);
        g->addWidget(w, 1, 7);
        connect(spGetErrorCode, &QToolButton::clicked, this, [this] {
            CallGuarded([this] {
                TRACE(QStringLiteral("TfrmMain.") + spGetErrorCode->objectName() + QStringLiteral("Click"));
                spGetErrorCodeClick(q.get());
            });
        });
    }
    edit(2, 6, QStringLiteral("Info"), Name("dbedH", N, "Info"), "Info");
    {
        // The manual with its choose and open buttons (spHandbuch4, 3, 19, 27 by page).
        const QString base = QLatin1String(pn.handbuch);
        auto* l = new QLabel(QStringLiteral("Handbuch"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        dbedHandbuch = new TDBEdit(w, QStringLiteral("dbedHandbuch") + base.mid(QStringLiteral("spHandbuch").size()));
        dbedHandbuch->SetDataSource(ds);
        dbedHandbuch->SetDataField(QStringLiteral("Handbuch"));
        wl->addWidget(dbedHandbuch, 1);
        THandbuchButtons* hb = AddHandbuchButtons(w, q.get(), QStringLiteral("Handbuch"), base,
                                                  Kind == THistKind::Device || single ? TManualFolder::Geraet : TManualFolder::Projekt, dbedHandbuch,
                                                  !single);
        hb->UpdateState();  // by the rule until the list's first data change, not as built
        spHandbuch = hb->spChoose;
        spHandbuchExec = hb->spExec;
        spHandbuch->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
        spHandbuchExec->setToolTip(QStringLiteral("Öffne Handbuch"));
        w->setFocusProxy(dbedHandbuch);
        l->setBuddy(dbedHandbuch);
        g->addWidget(l, 3, 0);
        g->addWidget(w, 3, 1, 1, 3);
    }
    if (general) {
        auto* l = new QLabel(QStringLiteral("Projekt Bez."), panDet);
        auto* e = new TDBEdit(panDet, QStringLiteral("dbedHProjekt"));
        e->SetDataSource(ds);
        e->SetDataField(QStringLiteral("Projekt"));
        g->addWidget(l, 3, 4);
        g->addWidget(e, 3, 5);
        cboProjekt = Combo(panDet, "cboProjekt", true);
        cboProjektEinzel = Combo(panDet, "cboProjektEinzel", true);
        spGotoProjekt = Button(panDet, "spGotoProjekt", QStringLiteral("→"), QStringLiteral("Gehe zu Projekt"));
        spGotoProjektEinzel = Button(panDet, "spGotoProjektEinzel", QStringLiteral("→"), QStringLiteral("Gehe zu Einzelgerät"));
        auto pair = [this](QComboBox* c, QToolButton* b) {
            auto* w = new QWidget(panDet);
            auto* l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(2);
            c->setParent(w);
            b->setParent(w);
            l->addWidget(c, 1);
            l->addWidget(b);
            return w;
        };
        g->addWidget(new QLabel(QStringLiteral("Projekt"), panDet), 4, 0);
        g->addWidget(pair(cboProjekt, spGotoProjekt), 4, 1, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Einzelgerät"), panDet), 4, 4);
        g->addWidget(pair(cboProjektEinzel, spGotoProjektEinzel), 4, 5, 1, 3);
    } else {
        spGotoKost = single ? nullptr : Button(panDet, Name("spH", N, "GotoKost"), QStringLiteral("→K"), QStringLiteral("Gehe zu Kostenvoranschlag"));
        spGotoPPos = single ? nullptr : Button(panDet, Name("spH", N, "GotoPPos"), QStringLiteral("→P"), QStringLiteral("Gehe zu Projekt Pos"));
    }
    auto* memo = new TDBMemo(panDet, QStringLiteral("DBMemoHist") + N);
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("Beschreibung"));
    memo->setMinimumHeight(48);
    memo->setMaximumHeight(96);  // the grid keeps most of the page
    g->addWidget(new QLabel(QStringLiteral("Beschreibung"), panDet), general ? 5 : 4, 0, Qt::AlignTop);
    g->addWidget(memo, general ? 5 : 4, 1, 1, 7);
    // The entry's pictures, right of its detail.
    panBild = new QWidget(panDet);
    panBild->setObjectName(QStringLiteral("panHist") + N + QStringLiteral("Bild"));
    panBild->setMinimumWidth(170);
    g->addWidget(panBild, 0, 8, general ? 6 : 5, 1);
    Bild = AddBildList(panBild, q.get(), QStringLiteral("BildHist") + N);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    g->setColumnStretch(7, 1);
    hl->addWidget(panDet);

    // The second detail area: procedure, billing, links, reports.
    panDet2 = new QWidget(panHist);
    panDet2->setObjectName(QLatin1String(pn.panDet2));
    auto* g2 = new QGridLayout(panDet2);
    g2->setContentsMargins(0, 0, 0, 0);
    g2->setHorizontalSpacing(4);
    g2->setVerticalSpacing(2);
    QGridLayout* stripLayout = g2;
    QWidget* stripParent = panDet2;
    if (general) {
        // Procedure and cost offer stand in a strip of their own, shown for entries of a project.
        panDetStrip = new QWidget(panDet2);
        panDetStrip->setObjectName(QStringLiteral("panHistDet2"));
        stripLayout = new QGridLayout(panDetStrip);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        stripLayout->setHorizontalSpacing(4);
        stripParent = panDetStrip;
        g2->addWidget(panDetStrip, 0, 0, 1, 8);
    }
    cboVorg = Combo(stripParent, Name("cboH", N, "Vorg"));
    stripLayout->addWidget(new QLabel(QStringLiteral("Vorgehen"), stripParent), 0, 0);
    stripLayout->addWidget(cboVorg, 0, 1);
    if (!single) {
        cboKost = Combo(stripParent, Name("cboH", N, "Kost"));
        stripLayout->addWidget(new QLabel(QStringLiteral("Kostenv."), stripParent), 0, 2);
        stripLayout->addWidget(cboKost, 0, 3);
        if (!spGotoKost) spGotoKost = Button(stripParent, "spHGotoKost", QStringLiteral("→K"), QStringLiteral("Gehe zu Kostenvoranschlag"));
        stripLayout->addWidget(spGotoKost, 0, 4);
    }
    stripLayout->setColumnStretch(1, 1);
    stripLayout->setColumnStretch(3, 1);
    const int r = general ? 1 : 0;
    const int c0 = general ? 0 : 5;
    cboAbrech = Combo(panDet2, Name("cboH", N, "Abrech"));
    g2->addWidget(new QLabel(QStringLiteral("Abrechnung"), panDet2), r, c0);
    g2->addWidget(cboAbrech, r, c0 + 1);
    if (!single) {
        cboPos = Combo(panDet2, Name("cboH", N, "Pos"));
        g2->addWidget(new QLabel(QStringLiteral("Position"), panDet2), r + 1, 0);
        g2->addWidget(cboPos, r + 1, 1, 1, 3);
        if (!spGotoPPos) spGotoPPos = Button(panDet2, "spHGotoPPos", QStringLiteral("→P"), QStringLiteral("Gehe zu Projekt Pos"));
        g2->addWidget(spGotoPPos, r + 1, 4);
    }
    cboAdr = Combo(panDet2, Name("cboH", N, "Adr"));
    cboAdr1 = Combo(panDet2, Name("cboH", N, "Adr1"));
    spGotoAdr = Button(panDet2, Name("spGotoAdrH", N), QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
    g2->addWidget(new QLabel(QStringLiteral("Adresse"), panDet2), r + 2, 0);
    g2->addWidget(cboAdr, r + 2, 1, 1, 3);
    g2->addWidget(spGotoAdr, r + 2, 4);
    for (QToolButton* b : {spGotoAdr, spGotoProjekt, spGotoProjektEinzel})
        if (b) b->setEnabled(false);
    g2->addWidget(new QLabel(QStringLiteral("Kontakt"), panDet2), r + 2, 5);
    g2->addWidget(cboAdr1, r + 2, 6, 1, 2);
    auto* kunde = new TDBMemo(panDet2, QStringLiteral("DBMemoHist") + N + QStringLiteral("K"));
    kunde->SetDataSource(ds);
    kunde->SetDataField(QStringLiteral("KundeBes"));
    auto* rep = new TDBMemo(panDet2, QStringLiteral("DBMemoHist") + N + QStringLiteral("R"));
    rep->SetDataSource(ds);
    rep->SetDataField(QStringLiteral("RepBes"));
    for (TDBMemo* m : {kunde, rep}) m->setMinimumHeight(44);
    g2->addWidget(new QLabel(QStringLiteral("Fehlerreport Kunde"), panDet2), r + 3, 0, Qt::AlignTop);
    g2->addWidget(kunde, r + 3, 1, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("Reparaturreport"), panDet2), r + 3, 5, Qt::AlignTop);
    g2->addWidget(rep, r + 3, 6, 1, 2);
    g2->setColumnStretch(1, 1);
    g2->setColumnStretch(3, 1);
    g2->setColumnStretch(6, 1);
    g2->setColumnStretch(7, 1);
    panDet2->setVisible(false);
    hl->addWidget(panDet2);
    outer->addWidget(panHist);

    grid = new TDBGrid(tab, QStringLiteral("grdHist") + N);
    grid->SetDataSource(ds);
    gridGuard_ = grid;
    outer->addWidget(grid, 1);

    // Procedure and billing lists (FillHistoryLists refills them with the loaded texts).
    cboVorg->addItem(QString());
    cboVorg->addItems(SplitLangList(LangConstRaw(86)));
    cboAbrech->addItem(QString());
    cboAbrech->addItems(SplitLangList(LangConstRaw(87)));

    // The filter popups, one check item per button.
    QList<QWidget*> st(spStatus.begin(), spStatus.end()), bf(spBF.begin(), spBF.end());
    CreatePopup(tab, popStatus, QStringLiteral("popHistStatus") + N, [this](QAction* a) { CallGuarded([this, a] { PopupItemClick(a, false); }); }, st, pkSpeedButtons);
    CreatePopup(tab, popFStatus, QStringLiteral("popHistFStatus") + N, [this](QAction* a) { CallGuarded([this, a] { PopupItemClick(a, true); }); }, bf, pkSpeedButtons);
    statusItems = popStatus->actions();
    bfItems = popFStatus->actions();
    if (!general) {
        popChg = popStatus->addMenu(LangConstRaw(147));
        popChg->setObjectName(QStringLiteral("mnHistStatus") + N + QStringLiteral("Chg"));
        for (int i = 0; i < 7; ++i) {
            QAction* a = popChg->addAction(spStatus[i]->toolTip());
            a->setProperty("Tag", i);
            connect(a, &QAction::triggered, this, [this, i] {
                CallGuarded([this, i] {
                    TRACE(QStringLiteral("mnHistStatus") + N + QStringLiteral("ChgClick"));
                    if (!q->Active() || q->IsEmpty()) return;
                    if (MessageDlg(LangConstRaw(147), LangConstRaw(148), mtWarning, mbYesNo) != mrYes) return;
                    ChangeAllStatus(i);
                });
            });
        }
    }
    popNrCode = new QMenu(tab);
    popNrCode->setObjectName(QStringLiteral("popNrCode") + N);
    mnHistRMA = popNrCode->addAction(QStringLiteral("Nächste RMA Nummer"));
    mnHistRMA->setObjectName(QStringLiteral("mnHistRMA"));
    popHExp = new QMenu(tab);
    popHExp->setObjectName(QStringLiteral("popHExp"));
    mnHInfoEtikett = popHExp->addAction(QStringLiteral("Drucke Etikett \"Info\""));
    mnHInfoEtikett->setObjectName(QStringLiteral("mnHInfoEtikett"));
    for (QToolButton* b : {spFilter, spFilterBF}) b->installEventFilter(this);
}

// ---- events ---------------------------------------------------------------------

void THistPage::BindEvents()
{
    // The buttons' parent takes the focus first, so a pending edit reaches its field.
    OnClick(spGotoAdr, this, [this] {
        spGotoAdr->parentWidget()->setFocus();
        GotoAdrOf(q.get());
    });
    if (spGotoProjekt)
        OnClick(spGotoProjekt, this, [this] {
            if (IdOf(q.get(), "Projekt_ID") <= 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoProjektClick"));
            spGotoProjekt->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::Project, IdOf(q.get(), "Projekt_ID"));
        });
    if (spGotoProjektEinzel)
        OnClick(spGotoProjektEinzel, this, [this] {
            if (IdOf(q.get(), "Projekteinzel_ID") <= 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoProjektEinzelClick"));
            spGotoProjektEinzel->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::SingleDevice, IdOf(q.get(), "Projekteinzel_ID"));
        });
    if (Kind == THistKind::General)
        Navigator().Register(TNavTarget::HistoryEntry, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            ShowTabSheet(tab);
            if (!q->Active()) DoOpen();
            if (q->IsEditing()) q->Post();
            if (!q->Locate(QStringLiteral("ID"), k.id)) return false;
            AppContext().CentreRecord(q.get());
            return true;
        });
    TZQuery* d = q.get();
    AttachGenericEvents(d, geOpen | geClose | geRefresh | geCancel | geDelete);
    d->OnNewRecord = [this](TDataSet* s) {
        s->FieldByName(QStringLiteral("Datum"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        WriteReadOnly(s->FieldByName(QStringLiteral("Status")), 0);
        WriteReadOnly(s->FieldByName(QStringLiteral("FStatus")), 0);
        if (Kind == THistKind::Project || Kind == THistKind::Device) {
            s->FieldByName(QStringLiteral("Projekt_ID"))->SetValue(Owner());
            if (OwnerName) s->FieldByName(QStringLiteral("Projekt"))->SetAsString(OwnerName());
        } else if (Kind == THistKind::Single) {
            const qint64 unit = Owner();
            WriteReadOnly(s->FieldByName(QStringLiteral("Projekteinzel_ID")), unit);
            // The entry names the unit's serial and device number; it takes no project link, so it
            // stays out of the general list.
            if (unit > 0) {
                auto r = CreateROQuery(AppContext().DB);
                r->SQL.SetText(QStringLiteral("SELECT SNr, GNr FROM projekteinzel WHERE ID=:ID"));
                r->ParamByName(QStringLiteral("ID"))->SetValue(unit);
                r->Open();
                if (!r->IsEmpty()) {
                    for (const char* n : {"SNr", "GNr"})
                        if (TField* f = s->FindField(QLatin1String(n)); f && !r->FieldByName(QLatin1String(n))->IsNull())
                            WriteReadOnly(f, r->FieldByName(QLatin1String(n))->Value());
                }
            }
        }
    };
    d->BeforePost = [this](TDataSet* s) {
        AufwandExit();
        qryBezBeforePost(s);
    };
    d->AfterOpen = [this](TDataSet*) {
        ButtonsAfterOpen();
        // The first entry was shown before the link lists above were filled.
        DataChange();
        CalcSumme();
    };
    d->AfterClose = [this](TDataSet*) { ButtonsAfterClose(); };
    d->AfterInsert = d->AfterEdit = [this](TDataSet*) {
        spAbort->setEnabled(true);
        spSave->setEnabled(true);
    };
    d->AfterPost = d->AfterCancel = d->AfterDelete = [this](TDataSet*) {
        ButtonsAfterPost();
        // The sibling list shows the same entries: re-read it, and refresh its
        // details when it stands on the entry just written.
        if (Sibling && Sibling->q->Active() && !Sibling->q->ControlsDisabled()) {
            const qint64 keep = Sibling->CurrentID();
            RefreshQuery(Sibling->q.get());
            if (keep == CurrentID()) Sibling->DataChange();
        }
        CalcSumme();
    };
    ds->OnDataChange = [this](TDataSource*, TField*) { CallGuarded([this] { DataChange(); }); };

    RecordToolbar().Bind(spNew, TRecordToolbar::acNew);
    RecordToolbar().Bind(spSave, TRecordToolbar::acSave);
    RecordToolbar().Bind(spAbort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(spCopy, TRecordToolbar::acCopy);
    RecordToolbar().Bind(spDelete, TRecordToolbar::acDelete);
    WirePrintButton(spPrint, q.get());
    OnClick(spExp, this, [this] {
        TRACE(QStringLiteral("TfrmMain.spHExp") + N + QStringLiteral("Click"));
        mnHInfoEtikett->setEnabled(q->Active() && !q->IsEmpty() && !q->FieldByName(QStringLiteral("Info"))->AsString().isEmpty());
        mnHInfoEtikett->setData(QVariant::fromValue(static_cast<void*>(q.get())));
        popHExp->popup(spExp->mapToGlobal(QPoint(0, spExp->height())));
    });
    connect(mnHInfoEtikett, &QAction::triggered, this, [this] {
        CallGuarded([this] {
            TInfoLabelSource src;
            src.dataset = q.get();
            spInfoEtikett(src);
        });
    });
    for (int i = 0; i < 7; ++i) OnClick(spStatus[i], this, [this, i] { StatusClick(i); });
    for (int i = 0; i < 4; ++i) OnClick(spBF[i], this, [this, i] { FStatusClick(kBFValues[i]); });
    StatusButtonStates();
    OnClick(spFilter, this, [this] { FilterClick(spFilter); });
    OnClick(spFilterBF, this, [this] { FilterClick(spFilterBF); });
    if (spFilterDatumF) {
        OnClick(spFilterDatumF, this, [this] { FinishFilterClick(spFilterDatumF); });
        OnClick(spFilterVersionF, this, [this] { FinishFilterClick(spFilterVersionF); });
    }
    OnClick(spFilterSearch, this, [this] { DoOpen(); });
    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString& t) {
        CallGuarded([this, t] {
            if (spFilterSearch->isChecked()) {
                DoOpen();
                return;
            }
            if (!q->Active()) return;
            if (t.isEmpty()) q->First();
            else q->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
        });
    });
    OnClick(spFDatum, this, [this] {
        TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FDatumClick"));
        if (q->Active()) CalendarClick(AppContext().MainWindow, q->FieldByName(QStringLiteral("FDatum")));
    });
    // toggled, not clicked: the layout file's restore sets the button as well.
    connect(spDet, &QToolButton::toggled, this, [this](bool) { CallGuarded([this] { DetToggle(true); }); });
    OnClick(spGetRMACode, this, [this] { spGetNrCodeClick(spGetRMACode, q.get(), TNrCode::RMACode, popNrCode); });
    connect(mnHistRMA, &QAction::triggered, this, [this] { CallGuarded([this] { RMAClick(); }); });

    // Combos write their item into the entry.
    auto onChange = [this](QComboBox* c, const char* field, bool idNull) {
        TComboEvents ev;
        ev.OnChange = [this, c, field, idNull](QComboBox* sender) {
            if (sender != c) SetIndexQuiet(c, sender->currentIndex());
            WriteComboValue(c, field, idNull);
        };
        ev.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers m) {
            // Arrow keys move the selection only while the entry is edited.
            return key >= Qt::Key_Left && key <= Qt::Key_Down && m == Qt::NoModifier && !q->IsEditing();
        };
        SetComboEvents(c, ev);
    };
    onChange(cboVorg, "Vorgehen", false);
    onChange(cboAbrech, "Abrechnung", false);
    if (cboKost) onChange(cboKost, "Kosten_ID", true);
    if (cboPos) onChange(cboPos, "ProjektPos_ID", true);
    if (cboProjekt) onChange(cboProjekt, "Projekt_ID", true);
    if (cboProjektEinzel) onChange(cboProjektEinzel, "Projekteinzel_ID", true);
    for (QComboBox* c : {cboAdr, cboAdr1}) {
        TComboEvents ev;
        ev.OnChange = [this](QComboBox* sender) { AdrChange(sender); };
        SetComboEvents(c, ev);
    }
    // Addresses and contacts entered on the address tab can be chosen at once; the row's choice stays.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        CallGuarded([this, contactsOnly] {
            if (!contactsOnly) RefillcboKeep(QStringLiteral("adr"), cboAdr, QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"));
            cboAdr1->setProperty("Tag", 0);
            if (q->Active()) AdrSelect();
        });
    });
    connect(&AppEvents(), &TAppEvents::AddressesClosed, this, [this] {
        const QSignalBlocker b(cboAdr);
        cboAdr->clear();
    });
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        WriteStates();
        if (!q->Active() || q->IsEditing()) return;
        cboAdr->setEnabled(!ReadOnly());
    });
    grid->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { SelectEditor(f, editor); };
    connect(edAufwand, &QLineEdit::editingFinished, this, [this] { CallGuarded([this] { AufwandExit(); }); });
}

bool THistPage::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick && (o == versionEdit_ || o == fVersionEdit_)) {
        const QString field = o == versionEdit_ ? QStringLiteral("Version") : QStringLiteral("FVersion");
        CallGuarded([this, field] {
            TRACE(field == QLatin1String("Version") ? QStringLiteral("TfrmMain.DBEdit54DblClick") : QStringLiteral("TfrmMain.DBEdit76DblClick"));
            if (ReadOnly()) return;
            if (StampVersion) StampVersion(field);
            else ::StampHistoryVersion(q.get(), field, OwnerName ? OwnerName() : QString());
        });
        return true;
    }
    // Right button on a filter button: its popup.
    if (e->type() == QEvent::MouseButtonRelease && (o == spFilter || o == spFilterBF)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            auto* b = static_cast<QToolButton*>(o);
            (o == spFilter ? popStatus : popFStatus)->popup(b->mapToGlobal(QPoint(0, b->height())));
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && (o == edAufwand || o == aufwandEditor_)) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const QString t = ke->text();
        const bool typing = (t.size() == 1 && t[0].isPrint()) || ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete;
        if (typing && (!q->Active() || ReadOnly())) return true;
        // Typing starts an edit (an empty list gets its first entry).
        if (typing && !q->IsEditing()) CallGuarded([this] { EnsureEditing(); });
        if (t.size() == 1 && t[0].isPrint()) {
            auto* ed = static_cast<QLineEdit*>(o);
            QString rest = ed->text();
            if (ed->hasSelectedText()) rest.remove(ed->selectionStart(), ed->selectedText().size());
            const QChar ch = t[0];
            const QChar dec = QLocale().decimalPoint().front();
            if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
                if (rest.contains(dec)) return true;
                if (ch != dec) {
                    ed->insert(QString(dec));
                    return true;
                }
            } else if (ch == QLatin1Char('-')) {
                if (rest.contains(QLatin1Char('-'))) return true;
            } else if (ch != QLatin1Char(':') && !ch.isDigit()) {
                return true;
            }
            if (rest.count(QLatin1Char(':')) > 2) return true;
        }
        if (o == aufwandEditor_ && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            edAufwand->setText(aufwandEditor_->text());
            CallGuarded([this] { AufwandExit(); });
        }
        return false;
    }
    if (e->type() == QEvent::FocusOut && o == aufwandEditor_) {
        edAufwand->setText(aufwandEditor_->text());
        CallGuarded([this] { AufwandExit(); });
        return false;
    }
    if (e->type() == QEvent::KeyPress && o == edSearch) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && ke->modifiers() == Qt::NoModifier) {
            CallGuarded([this] {
                // A search of only "*" keeps the filter on; anything else toggles it.
                if (!(spFilterSearch->isChecked() && edSearch->text() == QLatin1String("*")))
                    spFilterSearch->setChecked(!spFilterSearch->isChecked());
                DoOpen();
            });
            return true;
        }
        if (ke->text() == QLatin1String("*") && !spFilterSearch->isChecked()) spFilterSearch->setChecked(true);
        return false;
    }
    return QObject::eventFilter(o, e);
}

void THistPage::ButtonsAfterOpen()
{
    spSave->setEnabled(false);
    WriteStates();
    spPrint->setEnabled(true);
    spExp->setEnabled(true);
    cboAdr->setEnabled(!ReadOnly());
    if (cboAdr->count() == 0) {
        Fillcbo(QStringLiteral("adr"), cboAdr, QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"));
        cboAdr1->setProperty("Tag", 0);
    }
    if (Kind == THistKind::General) {
        // The link lists of the general page: every project and device, every single device.
        Fillcbo(QStringLiteral("projekt"), cboProjekt);
        Fillcbo(QStringLiteral("projekteinzel"), cboProjektEinzel);
    }
}

void THistPage::ButtonsAfterClose()
{
    for (QToolButton* b : {spNew, spSave, spAbort, spCopy, spDelete, spPrint, spExp, spFDatum}) b->setEnabled(false);
    cboAdr->setEnabled(false);
    cboAdr1->setEnabled(false);
}

void THistPage::ButtonsAfterPost()
{
    spAbort->setEnabled(false);
    spSave->setEnabled(false);
    WriteStates();
}

bool THistPage::FollowsOwner() const
{
    if (Kind != THistKind::Project && Kind != THistKind::Device) return true;
    const qint64 owner = Owner();
    return owner > 0 && owner == lastOwner_ && q->Active();
}

void THistPage::WriteStates()
{
    StatusButtonStates();
    if (q->Active() && q->IsEditing()) return;
    const bool w = q->Active() && FollowsOwner() && !q->ReadOnly() && !ReadOnly();
    spNew->setEnabled(w);
    spCopy->setEnabled(w);
    spDelete->setEnabled(w && !q->IsEmpty());
}

void THistPage::EnsureEditing()
{
    if (q->IsEditing()) return;
    if (q->IsEmpty()) q->Append();
    else q->Edit();
}

// ---- opening and filters ---------------------------------------------------------------

void THistPage::DoOpen()
{
    TRACE(QStringLiteral("DoOpenHist") + N);
    const qint64 keep = CurrentID();
    q->Close();
    Filter.StatusOn = spFilter->isChecked();
    Filter.BFOn = spFilterBF->isChecked();
    Filter.Statuses.clear();
    Filter.BF.clear();
    for (QAction* a : statusItems)
        if (a->isChecked()) Filter.Statuses << a->property("Tag").toInt();
    for (QAction* a : bfItems)
        if (a->isChecked()) Filter.BF << a->property("Tag").toInt();
    Filter.SearchOn = spFilterSearch->isChecked();
    Filter.Search = edSearch->text();
    const qint64 owner = Owner();
    const TSqlPart sql = HistListSQL(AppContext().DB->Kind(), Kind, owner, Filter);
    q->SQL.SetText(sql.Lines.join(QLatin1Char('\n')));
    for (const auto& p : sql.Params) q->ParamByName(p.first)->SetValue(p.second);
    if (Kind != THistKind::General && owner <= 0) {
        CalcSumme();
        return;
    }
    q->Open();
    if (keep > 0) q->Locate(QStringLiteral("ID"), keep);
}

void THistPage::FilterClick(QToolButton* sender)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FilterClick"));
    const bool bf = sender == spFilterBF;
    const char* field = bf ? "FStatus" : "Status";
    const bool down = sender->isChecked();
    const qint64 cur = q->Active() && !q->IsEmpty() ? IdOf(q.get(), field) : -1;
    for (QAction* a : bf ? bfItems : statusItems) a->setChecked(!down || a->property("Tag").toInt() == cur);
    DoOpen();
}

void THistPage::PopupItemClick(QAction* item, bool bf)
{
    TRACE(bf ? QStringLiteral("mnHistFStatus") + N + QStringLiteral("Click") : QStringLiteral("mnHistStatus") + N + QStringLiteral("Click"));
    // The menu toggles the check mark itself.
    Q_UNUSED(item);
    bool all = true;
    for (QAction* a : bf ? bfItems : statusItems) all = all && a->isChecked();
    (bf ? spFilterBF : spFilter)->setChecked(!all);
    DoOpen();
}

void THistPage::FinishFilterClick(QToolButton* sender)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FilterDatumFClick"));
    if (sender == spFilterDatumF && sender->isChecked() && q->Active() && !q->IsEmpty()) {
        TField* f = q->FieldByName(QStringLiteral("FDatum"));
        FilterDatumTag = f->IsNull() ? 0 : int(QDate(1899, 12, 30).daysTo(f->AsDateTime().date()));
    }
    if (sender == spFilterVersionF && sender->isChecked() && q->Active() && !q->IsEmpty())
        Filter.FVersion = q->FieldByName(QStringLiteral("FVersion"))->AsString();
    FilterFinish();
}

void THistPage::FilterFinish()
{
    TRACE(QStringLiteral("FilterHist") + N);
    if (!spFilterDatumF) return;
    q->CheckBrowseMode();
    const bool has = q->Active() && !q->IsEmpty();
    const bool dateSet = has && !q->FieldByName(QStringLiteral("FDatum"))->IsNull() && FilterDatumTag > 0;
    if (!(spFilterDatumF->isChecked() && dateSet)) spFilterDatumF->setChecked(false);
    const bool versionSet = has && !q->FieldByName(QStringLiteral("FVersion"))->AsString().isEmpty();
    if (!(spFilterVersionF->isChecked() && versionSet)) spFilterVersionF->setChecked(false);
    Filter.FDatumOn = spFilterDatumF->isChecked();
    Filter.FDatum = QDate(1899, 12, 30).addDays(FilterDatumTag);
    Filter.FVersionOn = spFilterVersionF->isChecked();
    // The remembered values go into a predicate, never into an expression text.
    const THistFilter f = Filter;
    q->SetFiltered(false);
    q->OnFilterRecord = [f](TDataSet* d) { return HistPassesFinish(d, f); };
    if (Filter.FDatumOn || Filter.FVersionOn) q->SetFiltered(true);
    CalcSumme();
}

void THistPage::CalcSumme()
{
    if (!lbAufwandSum) return;
    TRACE(QStringLiteral("CalcHist") + N + QStringLiteral("Summe"));
    const qint64 owner = Owner();
    THistFilter f = Filter;
    if (spFilterDatumF) {
        f.FDatumOn = spFilterDatumF->isChecked();
        f.FVersionOn = spFilterVersionF->isChecked();
    }
    LastSum = owner > 0 ? HistSumme(AppContext().DB, Kind, owner, f) : 0;
    lbAufwandSum->setText(HistSumText(LastSum));
}

// ---- buttons ----------------------------------------------------------------------

void THistPage::StatusClick(int value)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("StatusClick"));
    if (!q->Active()) return;
    if (q->ReadOnly() || ReadOnly()) {
        DataChange();
        return;
    }
    TField* st = q->FieldByName(QStringLiteral("Status"));
    if (!q->IsEmpty() && !st->IsNull() && st->AsInteger() == value) return;
    EnsureEditing();
    CheckActiveControlToDB();
    WriteReadOnly(st, value);
}

void THistPage::FStatusClick(int value)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FStatusClick"));
    if (!q->Active()) return;
    if (q->ReadOnly() || ReadOnly()) {
        DataChange();
        return;
    }
    TField* st = q->FieldByName(QStringLiteral("FStatus"));
    if (!q->IsEmpty() && !st->IsNull() && st->AsInteger() == value) return;
    EnsureEditing();
    CheckActiveControlToDB();
    WriteReadOnly(st, value);
}

void THistPage::ChangeAllStatus(int value)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    ChangeAllHistStatus(q.get(), AppContext().DB, value);
    CalcSumme();
    DataChange();
}

void THistPage::RMAClick()
{
    if (!q->Active() || q->IsEmpty() || !q->FieldByName(QStringLiteral("RepNr"))->AsString().isEmpty()) return;
    const QString nr = NextRMANumber(AppContext().DB);
    EnsureEditing();
    q->FieldByName(QStringLiteral("RepNr"))->SetAsString(nr);
}

void THistPage::AufwandExit()
{
    if (!q->Active() || !q->IsEditing() || q->ControlsDisabled()) return;
    const std::optional<double> v = ParseAufwand(edAufwand->text());
    TField* f = q->FieldByName(QStringLiteral("Aufwand"));
    if (!v) {
        if (!f->IsNull()) f->Clear();
    } else if (f->IsNull() || f->AsFloat() != *v) {
        f->SetAsFloat(*v);
    }
}

void THistPage::WriteComboValue(QComboBox* c, const char* field, bool idNull)
{
    if (!q->Active()) return;
    TField* f = q->FieldByName(QLatin1String(field));
    if (idNull) {
        // Text typed into an editable list that names no item changes nothing.
        if (c->currentIndex() < 0) return;
        const qint64 id = qMax<qint64>(0, c->currentData().toLongLong());
        if (id == (f->IsNull() ? 0 : f->AsLargeInt()) && !(id < 1 && !f->IsNull())) return;
        EnsureEditing();
        if (id < 1) f->Clear();
        else f->SetValue(id);
    } else {
        const int v = qMax(0, c->currentIndex());
        if (!f->IsNull() && f->AsInteger() == v) return;
        EnsureEditing();
        f->SetAsInteger(v);
    }
}

void THistPage::AdrChange(QComboBox* sender)
{
    if (!sender) return;
    TRACE(QStringLiteral("TfrmMain.cboH") + N + QStringLiteral("AdrChange"));
    if (sender != cboAdr && sender != cboAdr1) {
        if (sender->property("Tag").toInt() == -2) SetIndexQuiet(cboAdr1, sender->currentIndex());
        else if (sender->property("Tag").toInt() == -1) SetIndexQuiet(cboAdr, sender->currentIndex());
    }
    if (!q->Active()) return;
    qint64 a = cboAdr->currentIndex() >= 1 ? cboAdr->currentData().toLongLong() : 0;
    qint64 k = cboAdr1->currentIndex() >= 1 ? cboAdr1->currentData().toLongLong() : 0;
    TField* fa = q->FieldByName(QStringLiteral("Adr_ID"));
    TField* fk = q->FieldByName(QStringLiteral("AdrK_ID"));
    const qint64 oa = fa->IsNull() ? 0 : fa->AsLargeInt(), ok = fk->IsNull() ? 0 : fk->AsLargeInt();
    if (a == oa && k == ok) return;
    if (q->IsEmpty()) RecordToolbar().spNewClick(spNew);
    else EnsureEditing();
    if (a != oa) k = 0;
    if (a > 0 && a != oa) fa->SetValue(a);
    else if (a == 0 && !fa->IsNull()) fa->Clear();
    if (k > 0 && k != ok) fk->SetValue(k);
    else if (k == 0 && !fk->IsNull()) fk->Clear();
}

void THistPage::AdrSelect()
{
    const qint64 a = IdOf(q.get(), "Adr_ID");
    if (a <= 0) {
        SetIndexQuiet(cboAdr, 0);
        SetIndexQuiet(cboAdr1, 0);
        cboAdr1->setEnabled(false);
        return;
    }
    SetIndexQuiet(cboAdr, IndexOfObject(cboAdr, a));
    if (cboAdr1->property("Tag").toLongLong() != a) {
        Fillcbo(QStringLiteral("adr"), cboAdr1, QStringLiteral("ID_ID=%1").arg(a));
        cboAdr1->setProperty("Tag", a);
    }
    SetIndexQuiet(cboAdr1, IndexOfObject(cboAdr1, IdOf(q.get(), "AdrK_ID")));
    cboAdr1->setEnabled(!ReadOnly() && cboAdr1->count() > 1);
}

void THistPage::SelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnly() || !field) return;
    if (grdSelectEditor(grid, field, editor)) return;
    const QString n = field->FieldName().toLower();
    QComboBox* templ = nullptr;
    int tag = 0;
    if (n == QLatin1String("vorgehen")) templ = cboVorg;
    else if (n == QLatin1String("abrechnung")) templ = cboAbrech;
    else if (n == QLatin1String("kosten_id")) templ = cboKost;
    else if (n == QLatin1String("projektpos_id")) templ = cboPos;
    else if (n == QLatin1String("projekt_id") && Kind == THistKind::General) templ = cboProjekt;
    else if (n == QLatin1String("projekteinzel_id") && Kind == THistKind::General) templ = cboProjektEinzel;
    else if (n == QLatin1String("adr_id")) templ = cboAdr, tag = -1;
    else if (n == QLatin1String("adrk_id")) templ = cboAdr1, tag = -2;
    if (templ) {
        QComboBox* c = GetGridComboBox();
        CopyObject(templ, c, GridContext().GridFocusRect);
        if (tag) c->setProperty("Tag", tag);
        editor = c;
        return;
    }
    if (n == QLatin1String("aufwand")) {
        if (!aufwandEditor_) {
            aufwandEditor_ = new QLineEdit(AppContext().MainWindow);
            aufwandEditor_->setObjectName(QStringLiteral("HistAufwandEditor"));
        }
        aufwandEditor_->removeEventFilter(this);
        aufwandEditor_->installEventFilter(this);
        aufwandEditor_->setGeometry(GridContext().GridFocusRect);
        aufwandEditor_->setText(field->DisplayText());
        aufwandEditor_->setReadOnly(ReadOnly() || field->ReadOnly());
        editor = aufwandEditor_;
    }
}

// ---- the row shown ----------------------------------------------------------------

void THistPage::StatusButtonStates()
{
    // The status buttons write the entry's status.
    const bool w = q->Active() && FollowsOwner() && (!q->IsEmpty() || q->IsEditing()) && !q->ReadOnly() && !ReadOnly();
    for (QToolButton* b : spStatus)
        if (b) b->setEnabled(w);
    for (QToolButton* b : spBF)
        if (b) b->setEnabled(w);
}

void THistPage::DataChange()
{
    if (!q->Active() || inDataChange_) return;
    inDataChange_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{inDataChange_};
    const bool has = !q->IsEmpty();
    auto setGroup = [](auto& buttons, int idx) {
        if (idx < 0) return;
        buttons[idx]->setChecked(true);
    };
    const QVariant st = has ? q->FieldByName(QStringLiteral("Status"))->Value() : QVariant();
    if (!st.isNull() && st.toInt() >= 0 && st.toInt() < 7) setGroup(spStatus, st.toInt());
    const QVariant bf = has ? q->FieldByName(QStringLiteral("FStatus"))->Value() : QVariant();
    for (int i = 0; i < 4; ++i)
        if (!bf.isNull() && bf.toInt() == kBFValues[i]) setGroup(spBF, i);
    const qint64 proj = IdOf(q.get(), "Projekt_ID");
    const qint64 einzel = IdOf(q.get(), "Projekteinzel_ID");
    const bool enabled = !ReadOnly() && has;
    StatusButtonStates();
    if (Kind == THistKind::General) {
        SetIndexQuiet(cboProjekt, IndexOfObject(cboProjekt, proj));
        SetIndexQuiet(cboProjektEinzel, IndexOfObject(cboProjektEinzel, einzel));
        if (proj != 0 && cboPos->property("Owner").toLongLong() != proj) {
            FillPositions(proj);
            FillCosts(proj);
        }
        cboProjekt->setEnabled(einzel == 0 && !q->ReadOnly() && !ReadOnly());
        cboProjektEinzel->setEnabled(proj == 0 && !q->ReadOnly() && !ReadOnly());
        panDetStrip->setVisible(panDet2->isVisible() && proj > 0);
    } else if (spFilterDatumF) {
        spFilterDatumF->setEnabled(has && !q->FieldByName(QStringLiteral("FDatum"))->IsNull());
        spFilterVersionF->setEnabled(has && !q->FieldByName(QStringLiteral("FVersion"))->AsString().isEmpty());
    }
    spFDatum->setEnabled(enabled);
    spGetRMACode->setEnabled(enabled);
    if (spHandbuch) {
        spHandbuch->setEnabled(enabled && !q->ReadOnly());
        spHandbuchExec->setEnabled(has && !q->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
    }
    if (Bild) Bild->SetFotoID(false, has && q->State() != dsInsert ? IdOf(q.get(), "Foto_ID") : 0, 0, 0, 0, 0, 0, QString());
    cboVorg->setEnabled(enabled);
    cboAbrech->setEnabled(enabled);
    if (cboKost) {
        cboKost->setEnabled(enabled);
        SetIndexQuiet(cboKost, IndexOfObject(cboKost, IdOf(q.get(), "Kosten_ID")));
    }
    if (cboPos) {
        cboPos->setEnabled(enabled && cboPos->count() > 1);
        SetIndexQuiet(cboPos, IndexOfObject(cboPos, IdOf(q.get(), "ProjektPos_ID")));
    }
    if (spGotoKost) spGotoKost->setEnabled(IdOf(q.get(), "Kosten_ID") > 0);
    if (spGotoPPos) spGotoPPos->setEnabled(IdOf(q.get(), "ProjektPos_ID") > 0);
    spGotoAdr->setEnabled(IdOf(q.get(), "Adr_ID") > 0);
    if (spGotoProjekt) spGotoProjekt->setEnabled(IdOf(q.get(), "Projekt_ID") > 0);
    if (spGotoProjektEinzel) spGotoProjektEinzel->setEnabled(IdOf(q.get(), "Projekteinzel_ID") > 0);
    auto clamp = [](QComboBox* c, qint64 v) { SetIndexQuiet(c, int(qBound<qint64>(0, v, qint64(c->count()) - 1))); };
    clamp(cboVorg, IdOf(q.get(), "Vorgehen"));
    clamp(cboAbrech, IdOf(q.get(), "Abrechnung"));
    AdrSelect();
    // Typed text stays until it is taken over; an unchanged text keeps its selection.
    const QString aufwand = has ? q->FieldByName(QStringLiteral("Aufwand"))->DisplayText() : QString();
    if (!q->IsEditing()) edAufwand->setModified(false);
    if (edAufwand->text() != aufwand && !(q->IsEditing() && edAufwand->isModified())) edAufwand->setText(aufwand);
}

void THistPage::DetToggle(bool withSender)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("DetClick"));
    const bool down = spDet->isChecked();
    spDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
    panDet2->setVisible(down);
    Q_UNUSED(withSender);  // the layouts give the panel its height
    if (Kind == THistKind::General) panDetStrip->setVisible(down && IdOf(q.get(), "Projekt_ID") > 0);
}

void THistPage::FillPositions(qint64 projektId)
{
    if (!cboPos) return;
    const bool b = cboPos->blockSignals(true);
    cboPos->clear();
    cboPos->addItem(QString(), 0);
    for (const auto& p : HistPositions(AppContext().DB, projektId)) cboPos->addItem(p.second, p.first);
    cboPos->setProperty("Owner", projektId);
    cboPos->blockSignals(b);
}

void THistPage::FillCosts(qint64 projektId)
{
    if (!cboKost) return;
    Fillcbo(QStringLiteral("kosten"), cboKost, QStringLiteral("Projekt_ID=%1").arg(projektId));
}

void THistPage::OwnerChanged()
{
    const qint64 owner = Owner();
    if (owner != lastOwner_ || !q->Active()) {
        lastOwner_ = owner;
        if (Kind == THistKind::Project || Kind == THistKind::Device) {
            FillPositions(owner);
            FillCosts(owner);
        }
        DoOpen();
    }
    WriteStates();
}

void THistPage::FromPosition(qint64 posId)
{
    TRACE(Kind == THistKind::Device ? QStringLiteral("TfrmMain.mnPGPosToHistClick") : QStringLiteral("TfrmMain.mnPPosToHistClick"));
    OwnerChanged();
    if (!q->Active() || posId <= 0) return;
    if (q->Locate(QStringLiteral("ProjektPos_ID"), posId)) {
        if (MessageDlg(LangConstRaw(149), LangConstRaw(150), mtConfirmation, mbYesNo) != mrYes) return;
    }
    q->Append();
    q->FieldByName(QStringLiteral("ProjektPos_ID"))->SetValue(posId);
}
