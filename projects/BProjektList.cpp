#include "projects/BProjektList.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "parts/PartsPage.h"
#include "parts/PartsPage_Hooks.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace {
qint64 IdOf(TDataSet* d, const char* field)
{
    if (!d || !d->Active() || d->IsEmpty()) return 0;
    TField* f = d->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}
}  // namespace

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

TBProjektList::TBProjektList(TPartsPage* parts) : QObject(parts), parts_(parts)
{
    setObjectName(QStringLiteral("BProjektList"));
    QWidget* tab = parts_->tabBProjekt;
    TZReadOnlyQuery* q = parts_->qBProjekt.get();
    if (!tab || !q) return;
    tab_ = tab;
    if (q->Active()) q->Close();
    if (!q->FindField(QStringLiteral("PVBezeichnung"))) {
        TField* f = q->AddField(QStringLiteral("PVBezeichnung"), TFieldType::ftString, 100);
        f->SetDisplayLabel(QStringLiteral("Version"));
        f->SetDisplayWidth(14);
        f = q->AddField(QStringLiteral("PVVersion"), TFieldType::ftString, 50);
        f->SetDisplayLabel(QStringLiteral("Vers.Nr."));
        f->SetDisplayWidth(8);
    }
    auto* lay = qobject_cast<QVBoxLayout*>(tab->layout());
    auto* bar = lay ? qobject_cast<QHBoxLayout*>(lay->itemAt(0)->layout()) : nullptr;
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
        const int at = bar->count() > 0 ? bar->count() - 1 : 0;  // before the stretch
        bar->insertWidget(at, spGotoLager2);
        bar->insertSpacing(at + 1, 12);
        auto* label = new QLabel(QStringLiteral("Gehäuse/Variante"), tab);
        label->setBuddy(cboBProjektCase);
        bar->insertWidget(at + 2, label);
        bar->insertWidget(at + 3, cboBProjektCase);
        bar->insertWidget(at + 4, chkBProjektAkt);
    }
    connect(chkBProjektAkt, &QCheckBox::toggled, this, [this](bool) {
        CallGuarded([this] {
            if (parts_->qBProjekt->Active()) DoOpenBProjekt();
        });
    });
    connect(cboBProjektCase, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { CaseChange(); }); });
    connect(spGotoLager2, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoLager(); }); });
    if (parts_->dsBProjekt)
        parts_->dsBProjekt->OnDataChange = [this, prev = parts_->dsBProjekt->OnDataChange](TDataSource* s, TField* f) {
            if (prev) prev(s, f);
            if (!f) DataChange();
        };
    // The parts page asks for the list through this hook and sets the variant to preselect.
    DoOpenBProjektHook() = [this](TPartsPage* page, qint64 variant) {
        if (page != parts_) return;
        BProjektVarianteID = variant;
        DoOpenBProjekt();
    };
    DataChange();
}

TBProjektList::~TBProjektList()
{
    // The parts page's members may be gone already; only the hook is this list's.
    DoOpenBProjektHook() = nullptr;
}

void TBProjektList::DoOpenBProjekt()
{
    if (!tab_) return;
    TRACE(QStringLiteral("DoOpenBProjekt"));
    TZReadOnlyQuery* q = parts_->qBProjekt.get();
    const qint64 keep = IdOf(q, "ID");
    int index = cboBProjektCase->currentIndex();
    const qint64 part = IdOf(parts_->qBauteil.get(), "ID");
    q->DisableControls();
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{q};
    q->Close();
    {
        const QSignalBlocker block(cboBProjektCase);
        // The variants as the stock and supplier pages name them, "*" (all) first.
        parts_->CopyslLagerCase(cboBProjektCase, QStringLiteral("*"));
        // Another part, or a variant asked for: that variant (else "*").
        if (part != q->Tag || BProjektVarianteID > 0) index = std::max(0, cboBProjektCase->findData(BProjektVarianteID));
        BProjektVarianteID = 0;
        cboBProjektCase->setCurrentIndex(index >= 0 && index < cboBProjektCase->count() ? index : 0);
    }
    const qint64 variant = cboBProjektCase->currentIndex() > 0 ? cboBProjektCase->currentData().toLongLong() : 0;
    q->SQL.SetText(BProjektSQL(variant, chkBProjektAkt->isChecked()));
    q->ParamByName(QStringLiteral("BauteilID"))->SetValue(part);
    if (variant > 0) q->ParamByName(QStringLiteral("VariantID"))->SetValue(variant);
    q->Open();
    if (keep > 0 && q->Locate(QStringLiteral("ID"), keep)) AppContext().CentreRecord(q);
    q->Tag = int(part);
    DataChange();
}

void TBProjektList::CaseChange()
{
    TZReadOnlyQuery* q = parts_->qBProjekt.get();
    if (!q->Active()) return;
    if (cboBProjektCase->currentIndex() >= 0) BProjektVarianteID = cboBProjektCase->currentData().toLongLong();
    DoOpenBProjekt();
}

void TBProjektList::DataChange()
{
    if (!tab_) return;  // the tab is gone while the window closes
    TZReadOnlyQuery* q = parts_->qBProjekt.get();
    spGotoLager2->setEnabled(IdOf(q, "BauteilVariante_ID") > 0);
    if (parts_->spGotoProjekt1) parts_->spGotoProjekt1->setEnabled(IdOf(q, "ID") > 0);
    cboBProjektCase->setEnabled(!(cboBProjektCase->count() == 0 && (!q->Active() || q->IsEmpty())));
}

void TBProjektList::GotoLager()
{
    const qint64 v = IdOf(parts_->qBProjekt.get(), "BauteilVariante_ID");
    if (v <= 0) return;
    TRACE(QStringLiteral("TfrmMain.spGotoLager2Click"));
    spGotoLager2->parentWidget()->setFocus();
    TDataSet* vari = parts_->qBVari.get();
    if (!vari->Active() || !vari->Locate(QStringLiteral("ID"), v)) return;
    AppContext().CentreRecord(vari);
    if (parts_->pgBauteil && parts_->tabBGehause) parts_->pgBauteil->setCurrentWidget(parts_->tabBGehause);
}
