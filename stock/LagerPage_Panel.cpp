// The rest of the stock row's detail panel: the info label, the manual, the
// box contents form, the LED of the place and the row's pictures.
#include "stock/LagerPage.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "docs/TBildList.h"
#include "docs/THandbuchButtons.h"
#include "parts/PartsPage.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "stock/uLedKiste.h"

#include <QToolButton>

#include <algorithm>

void TLagerPage::BuildManualButtons(QWidget* host)
{
    THandbuchButtons* hb = AddHandbuchButtons(host, Parts->qBKiste.get(), QStringLiteral("Handbuch"),
                                              QStringLiteral("spHandbuch18"), TManualFolder::Bauteil, dbedBKHandbuch);
    spHandbuch18 = hb->spChoose;
    spHandbuch18Exec = hb->spExec;
    spHandbuch18->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
    spHandbuch18Exec->setToolTip(QStringLiteral("Öffne Handbuch"));
}

void TLagerPage::SetupPanelExtras()
{
    // Without a port the LED button has nothing to send to.
    spBLLED->setVisible(!LedSettings().COMPort.isEmpty());
    connect(spBLLED, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBLLEDClick(); }); });
    connect(spBKFach, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            if (main_ && main_->spFachClick) main_->spFachClick(spBKFach);
        });
    });
    // The info label itself is printed by the label service the shell wires to spBKInfoEtikett.
}

void TLagerPage::ShowPanelExtras()
{
    TDataSet* k = Parts->qBKiste.get();
    const bool open = k->Active();
    const bool empty = !open || (k->IsEmpty() && !k->IsEditing());
    const bool ro = !open || k->ReadOnly() || ReadOnlyMode();
    auto text = [&](const char* n) { return empty ? QString() : k->FieldByName(QLatin1String(n))->AsString(); };
    auto id = [&](const char* n) { return empty ? 0 : k->FieldByName(QLatin1String(n))->AsLargeInt(); };
    spHandbuch18Exec->setEnabled(!text("Handbuch").isEmpty());
    spHandbuch18->setEnabled(!ro && !empty);
    spBKInfoEtikett->setEnabled(!empty && (!dbedBKisteInfo->placeholderText().isEmpty() || !text("Info").isEmpty()));
    spBLLED->setEnabled(!empty && (id("Kiste_ID") >= 1 || !text("Lagernr").isEmpty()));
    spBKFach->setEnabled(open && !ReadOnlyMode());
    if (!BildKisteBauteil) return;
    const qint64 box = id("Kiste_ID");
    const qint64 foto = id("Foto_ID"), boxFoto = box > 0 ? BildKisteBauteil->GetKisteFotoID(box) : 0;
    // Every keystroke is a data change: the strip reloads only for other pictures.
    if (foto != BildKisteBauteil->FotoID || boxFoto != BildKisteBauteil->FotoID2)
        BildKisteBauteil->SetFotoID(false, foto, 0, 0, boxFoto, 0, 0, QString());
    TField* x = empty ? nullptr : k->FieldByName(QStringLiteral("LagerPosX"));
    TField* y = empty ? nullptr : k->FieldByName(QStringLiteral("LagerPosY"));
    if (x && y && !x->IsNull() && !y->IsNull())
        BildKisteBauteil->SetPosBauteil(1, std::max(0, x->AsInteger() - 1), std::max(0, y->AsInteger() - 1), 0);
    else
        BildKisteBauteil->SetPosBauteil(-1, 0, 0, 0);
}

void TLagerPage::spBLLEDClick()
{
    TDataSet* v = Parts->qBVari.get();
    if (spBLLED->isHidden() || !spBLLED->isEnabled() || !v->Active() || v->IsEmpty()) return;
    SendLedFromRow(Parts->qBKiste.get());
}
