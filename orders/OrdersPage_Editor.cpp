// The editor of the current order line: following the line, the supplier
// candidates and combos, the tier choice, placing orders and booking deliveries.
#include "orders/OrdersPage.h"
#include "stock/uLagerListe.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DbErrors.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "parts/fAuswahl.h"
#include "platform/core/Color.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

QString Num4(double v) { return FormatQty(v); }

// Keeps NULL apart from 0, so the price calculation can tell a missing value from a real zero.
TOptNum Opt(TField* f) { return f->IsNull() ? TOptNum() : TOptNum(f->AsFloat()); }

}  // namespace

// Returns true only for Enter presses it has used up. Double clicks and other keys are handled
// where needed and still reach the widget.
bool TOrdersPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grpSum && e->type() == QEvent::Resize) CallGuarded([this] { grpSumFontFit(); });
    if (watched == dbedBestellMenge1) {
        const bool enter = e->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter);
        if (e->type() == QEvent::MouseButtonDblClick || enter) {
            CallGuarded([this] { dbedBestellMenge1DblClick(); });
            if (enter) return true;
        }
    }
    if (watched == edSchnellsucheBest && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that flag is masked out before the test.
        // Enter with Ctrl, Shift or Alt passes through untouched.
        if (enter && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter switches the quick search between finding and filtering.
            spBestelltFilterSuch->toggle();
            // toggle() does not emit clicked(), so the click handler is called explicitly.
            CallGuarded([this] { spBestelltFilterSQLClick(spBestelltFilterSuch); });
            return true;
        }
        if (k->text() == QLatin1String("*") && !spBestelltFilterSuch->isChecked()) {
            // "*" is the user's wildcard: typing it starts the filter; the "*" stays in the text.
            spBestelltFilterSuch->setChecked(true);
        }
    }
    return QObject::eventFilter(watched, e);
}

// Gives the ordered quantity in the unit of the chosen supplier. With Menge 100 and Lief1_MengeVPE
// 10, use 1 returns 10, while use 0 falls back to Menge and returns 100.
double TOrdersPage::LiefMengeVPE(int use) const
{
    if (use == 1) return F("Lief1_MengeVPE")->AsFloat();
    if (use == 2) return F("Lief2_MengeVPE")->AsFloat();
    return F("Menge")->AsFloat();
}

// A chosen item's text is the combo's hint (a long name shows whole); the empty item has none.
void TOrdersPage::ShowChoiceHint(QComboBox* c)
{
    if (c) c->setToolTip(c->currentIndex() > 0 ? c->currentText() : QString());
}

// Brings the editor in line with the current row. Besides serving as data-change handler it is
// called directly, with nullptr, after code has changed the line. The order matters: the candidate
// lists are reloaded first, then the supplier blocks read BestellInfo, and SetBestellLiefEnable
// comes after the combos because it looks at the selected part.
void TOrdersPage::dsBestellDataChange(QObject* /*sender*/)
{
    if (!cboBestellBauteil) return;
    TRACE(QStringLiteral("dsBestellDataChange"));
    const bool open = qBestell->Active();
    const bool empty = !open || (qBestell->IsEmpty() && !qBestell->IsEditing());
    // Without a line each ID reads as 0, which switches off the buttons below without touching a
    // field.
    auto id = [&](const char* n) { return empty ? 0 : F(n)->AsLargeInt(); };
    spGotoBauteil->setEnabled(id("Bauteil_ID") > 0);
    spGotoBauteilLG->setEnabled(id("BauteilVariante_ID") > 0);
    for (int b = 0; b < 2; ++b) {
        spGotoAdrL[b]->setEnabled(id(b == 0 ? "Lief1_Adr_ID" : "Lief2_Adr_ID") > 0);
        spGotoBauteilA[b]->setEnabled(id(b == 0 ? "Lief1_BauteilAdr_ID" : "Lief2_BauteilAdr_ID") > 0);
    }
    spGotoProjektBestell->setEnabled(id("Projekt_ID") > 0);
    const int status = empty ? 0 : F("Status")->AsInteger();
    const bool w = !ReadOnlyMode() && !empty && id("Archiv") == 0 && status != 3;
    spBestellResetStaffel->setEnabled(w && status == 0);
    // The date choosers, the part chooser and the calculator write into the line.
    const bool term = !ReadOnlyMode() && !empty && qBestell->CanModify();
    // These depend on whether the dataset can be modified, not on the status, so the date buttons
    // can stay on where w is already false. The calculator also needs Status 0.
    for (QToolButton* b : {spBestTerm1, spBestTerm2, spBestellBauteil}) b->setEnabled(term);
    spBestellCalc->setEnabled(term && status == 0);
    ShowLinePictures(empty);
    for (int s = 0; s < 7; ++s) spBestStatus[s]->setChecked(!empty && s == status);
    SetBestellDeleteBtn();
    {
        // Selecting the stored project must not look like a choice by the user, hence the blocked
        // signals.
        const QSignalBlocker block(cboBestellProjekt);
        const int i = cboBestellProjekt->findData(id("Projekt_ID"));
        cboBestellProjekt->setCurrentIndex(i > 0 ? i : 0);
    }
    for (int b = 0; b < 2; ++b) {
        UrlBestLOnline[b].clear();
        const QString nr = empty ? QString() : F(b == 0 ? "Lief1_BestellNr" : "Lief2_BestellNr")->AsString();
        if (!nr.isEmpty()) UrlBestLOnline[b] = GetUrlBestnr(Db(), id(b == 0 ? "Lief1_Adr_ID" : "Lief2_Adr_ID"), nr);
        spGotoBestLOnline[b]->setEnabled(!UrlBestLOnline[b].isEmpty());
        // Off for now; the last loop decides again once BestellInfo matches the line.
        spBestellLiefSetStaffel[b]->setEnabled(false);
    }
    // The variant and supplier lists need queries, so they are reloaded only when the line's ID
    // differs from the last one shown. Code that changes the part within the same line sets
    // LastBestellID to -1 to force the reload.
    if (!empty && F("ID")->AsLargeInt() != LastBestellID) {
        LastBestellID = F("ID")->AsLargeInt();
        const int pi = cboBestellBauteil->findData(id("Bauteil_ID"));
        const QSignalBlocker b1(cboBestellCase);
        cboBestellCase->clear();
        if (pi > 0) {
            // A blank entry with ID 0 takes index 0. That is why only an index above 0 counts as a
            // real variant here and in the other handlers.
            cboBestellCase->addItem(QString(), 0);
            auto q = CreateROQuery(Db());
            q->SQL.SetText(QStringLiteral("SELECT v.ID, v.Bezeichnung, v.ArtikelNr, g.Bezeichnung AS Geh FROM bauteilvariante v "
                                          "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID) WHERE v.Bauteil_ID = :P ORDER BY g.Bezeichnung, v.ID"));
            q->ParamByName(QStringLiteral("P"))->SetValue(id("Bauteil_ID"));
            q->Open();
            for (; !q->Eof(); q->Next()) {
                // Builds the entry from the parts that are filled: name "AB", ArtikelNr "55" and
                // package "P8" give "AB (55) / P8", and without the ArtikelNr "AB / P8".
                QString t = q->Fields(1)->AsString();
                if (!q->Fields(2)->AsString().isEmpty()) t += QStringLiteral(" (") + q->Fields(2)->AsString() + QLatin1Char(')');
                if (!q->Fields(3)->AsString().isEmpty()) t += QStringLiteral(" / ") + q->Fields(3)->AsString();
                cboBestellCase->addItem(t, q->Fields(0)->AsLargeInt());
            }
            const int vi = cboBestellCase->findData(id("BauteilVariante_ID"));
            cboBestellCase->setCurrentIndex(vi > 0 ? vi : 0);
        }
        // Has to run before the loop over the two supplier blocks, which uses the combo index to
        // look into BestellInfo.
        FillcboBestellLief();
        // Also when the list was opened again (the tab shown anew): a closed
        // list's empty state had chosen nothing.
        const QSignalBlocker b2(cboBestellBauteil);
        cboBestellBauteil->setCurrentIndex(pi > 0 ? pi : 0);
    } else if (empty) {
        // An empty combo takes index -1, a filled one its blank entry 0.
        for (QComboBox* c : {cboBestellBauteil, cboBestellCase, cboBestellAdr[0], cboBestellAdr[1]}) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        }
    }
    for (int b = 0; b < 2; ++b) {
        const int item = cboBestellAdr[b]->currentIndex();
        // The combo index doubles as the position in BestellInfo. Entry 0 is the blank choice, and
        // an index beyond the list counts as no packing size, which hides the label and the field.
        const double v = item > 0 && item < int(BestellInfo.size()) ? BestellInfo[item].VPEMenge : 0;
        const bool shown = !empty && item > 0 && v > 0;
        lbBestLStck[b]->setVisible(shown);
        edBestellMengeStck[b]->setVisible(shown);
        if (shown) {
            TField* rabatt = F(b == 0 ? "Lief1_Rabatt" : "Lief2_Rabatt");
            lbBestLStck[b]->setText(rabatt->AsFloat() != 0 ? QStringLiteral("* ") + Num4(v) + QStringLiteral(" - ") + rabatt->DisplayText() + QStringLiteral("% =")
                                                           : QStringLiteral("* ") + Num4(v) + QStringLiteral(" ="));
            // Converts packing units to pieces: 3 units of 50 show 150 behind the label "* 50 =".
            // A discount appears in the label only; it does not lower the number of pieces.
            edBestellMengeStck[b]->setText(Num4(F(b == 0 ? "Lief1_MengeVPE" : "Lief2_MengeVPE")->AsFloat() * v));
        }
        spBestellLiefSetStaffel[b]->setEnabled(w && LiefSetStaffelAllowed(b));
    }
    for (QComboBox* c : {cboBestellBauteil, cboBestellCase, cboBestellProjekt, cboBestellAdr[0], cboBestellAdr[1]}) ShowChoiceHint(c);
    SetBestellLiefEnable();
    ShowToolState();
    FollowLineVariant();
}

// Reloads the supplier candidates for the line's part, variant and stored suppliers. BestellInfo
// and both combos are replaced together, since the handlers use a combo index directly as an index
// into BestellInfo. Signals stay blocked, so the refill does not count as a choice.
void TOrdersPage::FillcboBestellLief()
{
    if (!qBestell->Active()) return;
    const TBestellInfoFill f = FillBestellInfo(Db(), F("Bauteil_ID")->AsLargeInt(), F("BauteilVariante_ID")->AsLargeInt(),
                                               F("Lief1_BauteilAdr_ID")->AsLargeInt(), F("Lief2_BauteilAdr_ID")->AsLargeInt(),
                                               F("Lief1_Adr_ID")->AsLargeInt(), F("Lief2_Adr_ID")->AsLargeInt());
    BestellInfo = f.Info;
    for (int b = 0; b < 2; ++b) {
        const QSignalBlocker block(cboBestellAdr[b]);
        cboBestellAdr[b]->clear();
        for (int i = 0; i < f.Items.size(); ++i) cboBestellAdr[b]->addItem(f.Items[i], i);
        cboBestellAdr[b]->setCurrentIndex(b == 0 ? f.Sel1 : f.Sel2);
        ShowChoiceHint(cboBestellAdr[b]);
    }
}

// Derives from status, archive flag and read-only mode what may be edited. E means a writable line
// outside the archive, S adds Status 0 or 4, T only excludes Status 3. At Status 2, for example,
// suppliers and quantity are locked, while project, dates and delivery amounts remain open. It
// ends by recolouring the amount field, which reads the button states set here.
void TOrdersPage::SetBestellLiefEnable()
{
    const bool open = qBestell->Active();
    const bool has = open && (!qBestell->IsEmpty() || qBestell->IsEditing());
    const int status = has ? F("Status")->AsInteger() : 0;
    const int use = has ? F("UseLief12")->AsInteger() : 0;
    const bool E = open && has && F("Archiv")->AsInteger() == 0 && !ReadOnlyMode();
    const bool S = E && (status == 0 || status == 4);
    const bool T = E && status != 3;
    for (int b = 0; b < 2; ++b) {
        // As long as no supplier is chosen the boxes stay usable whatever the status, so a choice
        // can still be made later.
        chkBestellLief[b]->setEnabled(!ReadOnlyMode() && (S || use == 0));
        {
            const QSignalBlocker block(chkBestellLief[b]);
            // UseLief12 holds 0, 1 or 2 for the choice, so at most one of the two boxes shows as
            // checked. Signals are blocked because this only displays the stored value.
            chkBestellLief[b]->setChecked(use == b + 1);
        }
        cboBestellAdr[b]->setEnabled(S);
        dbedBestellLiefNr[b]->SetReadOnly(!S);
        edBestellMengeStck[b]->setEnabled(S);
        // Total price and unit count are results that the calculation writes, so they stay closed
        // to typing.
        dbedBestellLiefGP[b]->setEnabled(false);
        dbedBestellLiefMVpe[b]->setEnabled(false);
        // Once the line has left Status 0 and 4, only the price of the chosen supplier can still
        // be corrected: at Status 1 with UseLief12 = 2 that is the second field.
        dbedBestellLiefEP[b]->setEnabled(E && (S || (use == b + 1 && T)));
    }
    cboBestellBauteil->setEnabled(S);
    cboBestellCase->setEnabled(S && cboBestellBauteil->currentIndex() > 0);
    dbedBestellBez->SetReadOnly(!S);
    dbedBestellMenge->SetReadOnly(!S);
    for (QWidget* c : {static_cast<QWidget*>(cboBestellProjekt), static_cast<QWidget*>(dbcboBestellAuftrag),
                       static_cast<QWidget*>(dbedBestellMenge2), static_cast<QWidget*>(dbedBestellMenge3),
                       static_cast<QWidget*>(dbedBestellMenge1)})
        c->setEnabled(T);
    dbedBestTerm1->SetReadOnly(!T);
    dbedBestTerm2->SetReadOnly(!T);
    dbedBestellSDatum->setEnabled(E);
    dbedBestInfo->SetReadOnly(!E);
    // Only a change of state reloads them: the first key typed starts the edit and must stay.
    if (dbedHandbuch9 && dbedHandbuch9->ReadOnly() != !E) dbedHandbuch9->SetReadOnly(!E);
    if (DBMemoBestellen && DBMemoBestellen->ReadOnly() != !E) DBMemoBestellen->SetReadOnly(!E);
    // An amount being typed counts at once; the field takes it when the edit is left.
    const double lief = !has ? 0
                        : dbedBestellMenge1->isModified() ? StrToFloatPosDef(dbedBestellMenge1->text(), 0)
                                                          : F("Lief_MengeVPE")->AsFloat();
    // Booking a delivery is possible at Status 0, 1 or 5 and booking into stock at 2 or 5, so at 5
    // both buttons can be on. Both need an amount above 0.
    btnBestellLiefBuch->setEnabled(E && (status == 0 || status == 1 || status == 5) && lief > 0);
    btnBestellLagerBuch->setEnabled(E && (status == 2 || status == 5) && lief > 0);
    mnBestBucheLager->setEnabled(!ReadOnlyMode() && open && !qBestell->IsEmpty());
    spOAuftAutoNum->setEnabled(E && F("Auftrag")->AsString().isEmpty());
    // Must come after the two booking buttons have been set, because the colour depends on which
    // of them is enabled.
    SetBestellMengeColor();
    ShowLineExtras();
}

// Warns by colour when the entered amount exceeds what is still open. With 10 ordered, 6
// delivered, 2 in stock and an amount of 5, the delivery has 4 open and is exceeded (A), while the
// stock has 8 open and is not (B).
void TOrdersPage::SetBestellMengeColor()
{
    if (!dbedBestellMenge1 || !qBestell->Active()) return;
    const bool has = !qBestell->IsEmpty() || qBestell->IsEditing();
    const int use = has ? F("UseLief12")->AsInteger() : 0;
    const double Q = has ? LiefMengeVPE(use) : 0, D = has ? F("Lief_MengeVPE")->AsFloat() : 0;
    const bool A = has && Q - F("Lief_MengeVPESum")->AsFloat() < D;
    const bool B = has && Q - F("Lager_MengeVPESum")->AsFloat() < D;
    const bool l = btnBestellLiefBuch->isEnabled(), s = btnBestellLagerBuch->isEnabled();
    TColor c = clWindow;
    // With both bookings possible, red means that the amount is too large for both and yellow that
    // it is too large for one of them. The example above gives yellow.
    if (l && s) c = A && B ? RGBToColor(0xFF, 0xA0, 0xA0) : (A != B ? RGBToColor(0xFF, 0xFF, 0xA0) : clWindow);
    else if (l && A) c = RGBToColor(0xFF, 0xA0, 0xA0);
    else if (s && B) c = RGBToColor(0xFF, 0xA0, 0xA0);
    QPalette p = dbedBestellMenge1->palette();
    // clWindow stands for "no warning" and takes the application palette's base colour, so the
    // field follows the user's theme.
    p.setColor(QPalette::Base, c == clWindow ? QPalette().color(QPalette::Base) : ToQColor(c));
    dbedBestellMenge1->setPalette(p);
}

// Copies the line into a TBestellLine, lets the free function of the same name choose tiers and
// prices, and writes the result back. It does nothing unless the line is being edited and
// BestellInfo has an entry besides the blank one; entry 1 is read right below. clearMismatch is
// handed through unchanged.
void TOrdersPage::CalcPreisstaffel(bool clearMismatch)
{
    if (PreisstaffelBusy || !qBestell->Active() || !qBestell->IsEditing() || BestellInfo.size() < 2) return;
    TRACE(QStringLiteral("CalcPreisstaffel"));
    // The flag and the data-change handler come back on every way out, a failure included.
    struct TBusy {
        TOrdersPage* p;
        std::function<void(TDataSource*, TField*)> saved;
        explicit TBusy(TOrdersPage* page) : p(page), saved(page->dsBestell->OnDataChange)
        {
            // The writes below would otherwise come back here or run dsBestellDataChange, which
            // could reload the lists while the line is half written. Callers refresh the display
            // afterwards themselves.
            p->PreisstaffelBusy = true;
            p->dsBestell->OnDataChange = nullptr;
        }
        ~TBusy()
        {
            p->dsBestell->OnDataChange = saved;
            p->PreisstaffelBusy = false;
        }
    } busy(this);
    // With the controls disabled the data-change handler may not have followed the line, so the
    // candidates could belong to another one.
    if (BestellInfo[1].Art != 1 || qBestell->ControlsDisabled()) FillcboBestellLief();
    TBestellLine line;
    line.Menge = F("Menge")->AsFloat();
    line.Status = F("Status")->AsInteger();
    line.UseLief12 = F("UseLief12")->AsInteger();
    line.VariantID = F("BauteilVariante_ID")->AsLargeInt();
    for (int b = 0; b < 2; ++b) {
        // Gives "Lief1_" for block 0 and "Lief2_" for block 1; the field names of both suppliers
        // differ only in this prefix.
        const QString p = QStringLiteral("Lief%1_").arg(b + 1);
        TBestellBlock& k = line.L[b];
        k.AdrID = qBestell->FieldByName(p + QStringLiteral("Adr_ID"))->AsLargeInt();
        k.BauteilAdrID = qBestell->FieldByName(p + QStringLiteral("BauteilAdr_ID"))->AsLargeInt();
        k.BestellNr = qBestell->FieldByName(p + QStringLiteral("BestellNr"))->AsString();
        k.MengeVPE = Opt(qBestell->FieldByName(p + QStringLiteral("MengeVPE")));
        k.EPreis = Opt(qBestell->FieldByName(p + QStringLiteral("EPreis")));
        k.Rabatt = Opt(qBestell->FieldByName(p + QStringLiteral("Rabatt")));
        k.GPreis = Opt(qBestell->FieldByName(p + QStringLiteral("GPreis")));
        k.Item = cboBestellAdr[b]->currentIndex();
    }
    QStringList log;
    const bool debug = window_ && DebugMode >= 1;
    ::CalcPreisstaffel(line, BestellInfo, cboBestellAdr[0]->count(), clearMismatch, [this, &line]() -> TOptNum {
        // The variant's own price is fetched only if the calculation asks for it. A variant that
        // is not found yields no value, as opposed to a price of 0.
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT EPreis FROM bauteilvariante WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(line.VariantID);
        q->Open();
        if (q->IsEmpty()) return std::nullopt;
        return q->Fields(0)->AsFloat();
    }, debug ? &log : nullptr);
    for (const QString& l : log) AppContext().AddLogMsg(l, 0);
    auto put = [&](const QString& n, const QVariant& v) {
        TField* f = qBestell->FieldByName(n);
        // Writes only real changes. The second test keeps NULL and 0 apart: a NULL price that is
        // calculated as 0 is written, while NULL that stays NULL is left alone. The read-only flag
        // is lifted for the write and then put back as it was.
        if (f->Value() == v && f->IsNull() == (!v.isValid() || v.isNull())) return;
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(ro);
    };
    auto opt = [](const TOptNum& v) { return v ? QVariant(*v) : QVariant(); };
    // An ID of 0 means "none" and is stored as NULL.
    auto idv = [](qint64 v) { return v > 0 ? QVariant(v) : QVariant(); };
    for (int b = 0; b < 2; ++b) {
        const QString p = QStringLiteral("Lief%1_").arg(b + 1);
        const TBestellBlock& k = line.L[b];
        put(p + QStringLiteral("Adr_ID"), idv(k.AdrID));
        put(p + QStringLiteral("BauteilAdr_ID"), idv(k.BauteilAdrID));
        put(p + QStringLiteral("BestellNr"), k.BestellNr.isEmpty() ? QVariant() : QVariant(k.BestellNr));
        put(p + QStringLiteral("MengeVPE"), opt(k.MengeVPE));
        put(p + QStringLiteral("EPreis"), opt(k.EPreis));
        put(p + QStringLiteral("Rabatt"), opt(k.Rabatt));
        put(p + QStringLiteral("GPreis"), opt(k.GPreis));
        const QSignalBlocker block(cboBestellAdr[b]);
        // The calculation may have moved to another candidate, so the combo follows; an index
        // outside its list falls back to the blank entry.
        cboBestellAdr[b]->setCurrentIndex(k.Item >= 0 && k.Item < cboBestellAdr[b]->count() ? k.Item : 0);
    }
    put(QStringLiteral("UseLief12"), line.UseLief12);
}

// Takes over the supplier chosen in block 0 or 1. The combo index selects the BestellInfo entry,
// whose IDs, article number, packed quantity, price and discount go into the fields of that block.
// Choosing what the line already holds returns before an edit is started.
void TOrdersPage::cboBestellAdrChange(int block)
{
    const int idx = cboBestellAdr[block]->currentIndex();
    if (idx < 0 || idx >= int(BestellInfo.size())) return;
    const TBestellInfo& e = BestellInfo[idx];
    const QString p = QStringLiteral("Lief%1_").arg(block + 1);
    auto fld = [&](const char* n) { return qBestell->FieldByName(p + QLatin1String(n)); };
    if (fld("Adr_ID")->AsLargeInt() == e.Adr_ID && fld("BauteilAdr_ID")->AsLargeInt() == e.BauteilAdr_ID) return;
    if (!qBestell->IsEditing()) qBestell->Edit();
    // Has to be read before the IDs are overwritten; it tells below whether the old values came
    // from a supplier row.
    const qint64 oldRow = fld("BauteilAdr_ID")->AsLargeInt();
    auto put = [&](const char* n, const QVariant& v) {
        TField* f = fld(n);
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(ro);
    };
    put("Adr_ID", e.Adr_ID > 0 ? QVariant(e.Adr_ID) : QVariant());
    put("BauteilAdr_ID", e.BauteilAdr_ID > 0 ? QVariant(e.BauteilAdr_ID) : QVariant());
    // Without a supplier row there is no packing, so the quantity is taken straight from Menge.
    // Article number and prices are emptied only if they came from a row; values entered for a
    // supplier without a row survive.
    if (e.BauteilAdr_ID == 0) {
        put("MengeVPE", F("Menge")->AsFloat());
        if (oldRow > 0) put("BestellNr", {}), put("EPreis", {}), put("GPreis", {});
        // The blank entry also withdraws the choice of supplier if this block was the chosen one.
        if (F("UseLief12")->AsInteger() == block + 1 && e.Adr_ID == 0) F("UseLief12")->SetAsInteger(0);
    } else {
        // The flag keeps CalcPreisstaffel out while the fields are filled one after the other; the
        // total is then worked out once from the finished set.
        PreisstaffelBusy = true;
        put("BestellNr", e.BestellNr);
        put("MengeVPE", PackUnits(F("Menge")->AsFloat(), e));
        put("EPreis", e.EPreis);
        // The two discounts are added, not applied in turn: 3 and 2 give 5. A sum of 0 is stored
        // as NULL.
        const double d = e.AdrRabatt + e.Rabatt;
        put("Rabatt", d != 0 ? QVariant(d) : QVariant());
        PreisstaffelBusy = false;
        ::CalcPreisSumme(fld("EPreis"), fld("MengeVPE"), fld("Rabatt"), fld("GPreis"));
    }
    dsBestellDataChange(nullptr);
}

// Writes the chosen part into the line, starting a new line if the list is empty. An unchanged
// part returns early, so the picker can call this without causing an edit.
void TOrdersPage::cboBestellBauteilChange()
{
    ShowChoiceHint(cboBestellBauteil);
    TRACE(QStringLiteral("cboBestellBauteilChange"));
    const qint64 part = cboBestellBauteil->currentData().toLongLong();
    if (part == F("Bauteil_ID")->AsLargeInt()) return;
    if (!qBestell->IsEditing()) {
        if (qBestell->IsEmpty()) qBestell->Append();
        else qBestell->Edit();
    }
    if (part != 0) {
        F("Bauteil_ID")->SetAsInteger(part);
        F("Bezeichnung")->SetAsString(cboBestellBauteil->currentText());
    } else F("Bauteil_ID")->Clear();
    // The old variant belongs to the previous part, so it is dropped together with it.
    F("BauteilVariante_ID")->Clear();
    // The line's ID has not changed, so only this reset makes the next refresh reload the variants
    // and suppliers of the new part.
    LastBestellID = -1;
    // The first refresh supplies the candidates that the calculation works on; the second shows
    // its results, because the handler is detached while they are written.
    dsBestellDataChange(nullptr);
    CalcPreisstaffel(true);
    dsBestellDataChange(nullptr);
}

// Takes over the variant and rebuilds the description from part, variant and package. Choosing the
// blank entry clears the variant and leaves the part's name as description.
void TOrdersPage::cboBestellCaseChange()
{
    ShowChoiceHint(cboBestellCase);
    TRACE(QStringLiteral("cboBestellCaseChange"));
    const qint64 v = std::max<qint64>(0, cboBestellCase->currentData().toLongLong());
    if (v == F("BauteilVariante_ID")->AsLargeInt()) return;
    if (!qBestell->IsEditing()) qBestell->Edit();
    const QString partText = cboBestellBauteil->currentText();
    if (!partText.isEmpty()) F("Bezeichnung")->SetAsString(partText);
    if (v != 0) {
        F("BauteilVariante_ID")->SetAsInteger(v);
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT v.Bezeichnung, v.Info, g.Bezeichnung AS Geh FROM bauteilvariante v "
                                      "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID) WHERE v.ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(v);
        q->Open();
        if (!q->IsEmpty() && !q->Fields(0)->IsNull()) {
            const QString name = q->Fields(0)->AsString();
            // Avoids repeating the part's name: for part "AB12", variant "AB12D" stays as it is,
            // while variant "D" becomes "AB12 D". A package "P8" is appended, giving "AB12 D P8".
            QString text = name.contains(partText) ? name : partText + QLatin1Char(' ') + name;
            if (!q->Fields(2)->AsString().isEmpty()) text += QLatin1Char(' ') + q->Fields(2)->AsString();
            F("Bezeichnung")->SetAsString(text);
            // The line's Info is replaced only if the variant has one; otherwise the existing text
            // stays.
            if (!q->Fields(1)->AsString().isEmpty()) F("Info")->SetAsString(q->Fields(1)->AsString());
        }
    } else F("BauteilVariante_ID")->Clear();
    // The candidates depend on the variant, so they must be reloaded before the prices are worked
    // out.
    FillcboBestellLief();
    CalcPreisstaffel(true);
    dsBestellDataChange(nullptr);
}

void TOrdersPage::cboBestellProjektChange()
{
    ShowChoiceHint(cboBestellProjekt);
    // The blank entry and negative data both count as 0, which is stored as NULL. An edit starts
    // only if the project really differs.
    const qint64 p = std::max<qint64>(0, cboBestellProjekt->currentData().toLongLong());
    if (p == F("Projekt_ID")->AsLargeInt()) return;
    if (!qBestell->IsEditing()) qBestell->Edit();
    if (p) F("Projekt_ID")->SetAsInteger(p);
    else F("Projekt_ID")->Clear();
}

// Creates an order line from IDs in which 0 means "not given". It fills gaps from the project
// position and the variants, asks before adding a second open line for the same item, then appends
// and prefills the new one. The line is not posted here: it stays in edit with the focus headed
// for the quantity.
void TOrdersPage::DoBestellen(qint64 partId, qint64 variantId, qint64 supplierRowId, qint64 projectId,
                              qint64 positionId, double quantity, const QString& auftrag)
{
    if (ReadOnlyMode()) return;
    TRACE(QStringLiteral("DoBestellen"));
    if (!qBestell->Active()) OpenOrderList();
    BestellNoFilter(false);
    auto q = CreateROQuery(Db());
    // Runs a query with a single ID and tells whether it found a row. The calls share q, so each
    // one discards the previous result; read what is needed before the next call.
    auto one = [&](const QString& sql, qint64 id) {
        q->Close();
        q->SQL.SetText(sql);
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        return !q->IsEmpty();
    };
    // A variant makes sense only with its part.
    if (partId == 0) variantId = 0;
    QString text;
    // Without a part, the project position supplies part, variant and text. If it has no
    // description, Wert "10k" and Gehause "P8" give "10k/P8"; with no Gehause it is just "10k".
    if (partId == 0 && projectId >= 1 && positionId >= 1) {
        q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID = :ID AND Projekt_ID = :P"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(positionId);
        q->ParamByName(QStringLiteral("P"))->SetValue(projectId);
        q->Open();
        if (!q->IsEmpty()) {
            partId = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
            variantId = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
            text = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
            const QString wert = q->FieldByName(QStringLiteral("Wert"))->AsString(), geh = q->FieldByName(QStringLiteral("Gehause"))->AsString();
            if (text.isEmpty()) text = !wert.isEmpty() && !geh.isEmpty() ? wert + QLatin1Char('/') + geh : wert;
        }
    }
    // If the part has exactly one variant, that one is taken, and MAX(ID) is then its ID. With two
    // or more the variant stays open for the user to choose.
    if (variantId == 0 && partId >= 1 &&
        one(QStringLiteral("SELECT COUNT(ID) AS cID, MAX(ID) AS ID FROM bauteilvariante WHERE Bauteil_ID = :ID"), partId) &&
        q->FieldByName(QStringLiteral("cID"))->AsInteger() == 1)
        variantId = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Looks for a line at Status 0 outside the archive with the same part, variant and project. An
    // ID of 0 matches both NULL and 0 in the column, since either can mean "none".
    QStringList sql{QStringLiteral("SELECT ID FROM bestellen WHERE Status=0"), QStringLiteral(" AND (Archiv=0 OR Archiv IS NULL)")};
    QVariantMap params;
    auto cond = [&](const char* col, qint64 v) {
        if (v == 0) sql << QStringLiteral("AND (%1 IS NULL OR %1=0)").arg(QLatin1String(col));
        else {
            // arg() replaces both places, so the column name is also the parameter name; the value
            // itself is bound later.
            sql << QStringLiteral("AND %1 = :%1").arg(QLatin1String(col));
            params.insert(QLatin1String(col), v);
        }
    };
    cond("Bauteil_ID", partId);
    cond("BauteilVariante_ID", variantId);
    cond("Projekt_ID", projectId);
    // Lines without a part would all look alike, so the description has to match as well.
    if (partId == 0 && !text.isEmpty()) {
        sql << QStringLiteral("AND Bezeichnung= :Bez ");
        params.insert(QStringLiteral("Bez"), text);
    }
    q->Close();
    q->SQL.SetText(sql.join(QLatin1Char('\n')));
    for (auto it = params.begin(); it != params.end(); ++it) q->ParamByName(it.key())->SetValue(it.value());
    q->Open();
    if (!q->IsEmpty()) {
        const qint64 found = q->Fields(0)->AsLargeInt();
        // Any answer but Yes leads to the line already there instead of adding another.
        if (MessageDlg(LangConstText(36), LangConstText(37), mtConfirmation, mbYesNo) != mrYes) {
            qBestell->Locate(QStringLiteral("ID"), found);
            if (window_) ShowTabSheet(tabBestell);
            if (AppContext().SetFocusLater) AppContext().SetFocusLater(dbedBestellMenge);
            return;
        }
    }
    // With no quantity given, the variant's MengeBestellen is used if it reads as a number above
    // 0; otherwise Menge is left as the new row has it.
    if (quantity <= 0 && variantId >= 1 && one(QStringLiteral("SELECT ID, MengeBestellen FROM bauteilvariante WHERE ID = :ID"), variantId)) {
        const double m = StrToFloatAnySep(q->FieldByName(QStringLiteral("MengeBestellen"))->AsString(), 0);
        if (m > 0) quantity = m;
    }
    // A pending edit is saved first, so that it is settled before the new row is appended.
    if (qBestell->IsEditing()) qBestell->Post();
    qBestell->Append();
    SetRO("Status", 0);
    if (quantity > 0) F("Menge")->SetAsFloat(quantity);
    if (projectId >= 1) F("Projekt_ID")->SetAsInteger(projectId);
    if (!auftrag.isEmpty()) F("Auftrag")->SetAsString(auftrag);
    if (partId >= 1) {
        F("Bauteil_ID")->SetAsInteger(partId);
        if (variantId >= 1) F("BauteilVariante_ID")->SetAsInteger(variantId);
        // The given row becomes supplier 1 and is marked as chosen; its address comes from the row
        // itself.
        if (supplierRowId >= 1) {
            if (one(QStringLiteral("SELECT Adr_ID FROM bauteiladr WHERE ID = :ID"), supplierRowId)) {
                SetRO("Lief1_Adr_ID", q->Fields(0)->AsLargeInt());
                SetRO("Lief1_BauteilAdr_ID", supplierRowId);
            }
            F("UseLief12")->SetAsInteger(1);
        }
        QString name = one(QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID = :ID"), partId) ? q->Fields(0)->AsString() : QString();
        if (variantId >= 1 && one(QStringLiteral("SELECT Bezeichnung, Info FROM bauteilvariante WHERE ID = :ID"), variantId)) {
            const QString vn = q->Fields(0)->AsString();
            // A variant name that already contains the part's name stands alone. An empty part
            // name counts as contained, so no leading space appears.
            name = vn.contains(name) ? vn : name + QLatin1Char(' ') + vn;
            if (!q->Fields(1)->AsString().isEmpty()) F("Info")->SetAsString(q->Fields(1)->AsString());
        }
        F("Bezeichnung")->SetAsString(name);
        {
            const QSignalBlocker block(cboBestellBauteil);
            const int i = cboBestellBauteil->findData(partId);
            cboBestellBauteil->setCurrentIndex(i >= 0 ? i : 0);
        }
        // Same sequence as after a change of part: force the lists to reload, calculate on them,
        // then show the result.
        LastBestellID = -1;
        dsBestellDataChange(nullptr);
        CalcPreisstaffel(false);
        dsBestellDataChange(nullptr);
    } else {
        F("Bezeichnung")->SetAsString(text);
    }
    if (window_) ShowTabSheet(tabBestell);
    if (AppContext().SetFocusLater) AppContext().SetFocusLater(dbedBestellMenge);
}

// Fills in the amount that is still open. With 10 ordered and 4 delivered at Status 5, it enters
// 6. At Status 2 the part already booked into stock is subtracted instead.
void TOrdersPage::dbedBestellMenge1DblClick()
{
    if (ReadOnlyMode() || !qBestell->Active() || qBestell->IsEmpty()) return;
    const int use = F("UseLief12")->AsInteger(), status = F("Status")->AsInteger();
    if (use <= 0) return;
    const double M = LiefMengeVPE(use);
    double v = -1;
    if (status == 1 || status == 5) v = M - F("Lief_MengeVPESum")->AsFloat();
    else if (status == 2) v = M - F("Lager_MengeVPESum")->AsFloat();
    // v stays -1 for the other statuses and turns negative when more was booked than ordered; both
    // leave the line alone. So does an amount that is already right, which saves starting an edit.
    if (v < 0 || F("Lief_MengeVPE")->AsFloat() == v) return;
    if (!qBestell->IsEditing()) qBestell->Edit();
    F("Lief_MengeVPE")->SetAsFloat(v);
    SetBestellLiefEnable();
}

// Both booking buttons call this before reading amounts; without it they would work with the
// field's old value while a new one stands in the edit.
void TOrdersPage::CommitEdits()
{
    // A value still being typed is part of the line before a booking.
    for (TDBEdit* e : {dbedBestellBez, dbedBestellMenge, dbedBestellSDatum, dbedBestTerm1, dbedBestTerm2, dbedBestInfo,
                       dbedBestellMenge1, dbedBestellMenge2, dbedBestellMenge3, dbedBestellLiefNr[0], dbedBestellLiefNr[1],
                       dbedBestellLiefEP[0], dbedBestellLiefEP[1]})
        if (e && e->Modified()) e->UpdateRecord();
}

// Adds the entered amount to the delivered sum and moves the status on. It does not post, so the
// changed line remains in edit.
void TOrdersPage::btnBestellLiefBuchClick()
{
    if (qBestell->Active()) CommitEdits();
    if (!qBestell->Active() || qBestell->IsEmpty() || F("Lief_MengeVPE")->AsFloat() <= 0) return;
    TRACE(QStringLiteral("btnBestellLiefBuchClick"));
    if (!qBestell->IsEditing()) qBestell->Edit();  // refused in read-only mode by the dataset
    const double sum = F("Lief_MengeVPESum")->AsFloat() + F("Lief_MengeVPE")->AsFloat();
    F("Lief_MengeVPESum")->SetAsFloat(sum);
    // The packing size is the supplier row's, never a combo's that may be stale.
    const double size = LinePackingSize(Db(), qBestell.get());
    // The sum counts packing units and Menge counts pieces. With Menge 500 and size 50, a sum of
    // 10 covers the order and gives Status 2, while 5 reaches only 250 and gives Status 5. The
    // small tolerance keeps rounding errors from leaving a full delivery at 5.
    if (F("Menge")->AsFloat() <= sum * size + 1e-9) SetRO("Status", 2);
    else if (sum > 0) SetRO("Status", 5);
    F("SDatum")->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    SetBestellLiefEnable();
}

// Books the entered amount into stock, for one line from the button or for many lines from
// mnBestBucheLagerClick. The booking itself is done by BookDeliveryIntoStock; this method supplies
// the context, reports a missing variant and refreshes the page.
void TOrdersPage::btnBestellLagerBuchClick()
{
    // In the bulk run the controls are disabled, so the edits do not belong to the row being
    // booked and their text must not be written into it.
    if (qBestell->Active() && !qBestell->ControlsDisabled()) CommitEdits();
    if (!qBestell->Active() || qBestell->IsEmpty() || F("Lief_MengeVPE")->AsFloat() <= 0) return;
    if (Db()->ReadOnly || qBestell->ReadOnly()) return;
    TLagerBuchungContext ctx;
    ctx.DB = Db();
    ctx.VPE = LinePackingSize(Db(), qBestell.get());
    ctx.MengeGrund = AppContext().ParBauteilMengeGrund;
    ctx.PreferredStockRow = PreferredStockRow();
    // Lets the user pick the stock row; cancelling the dialog returns 0.
    ctx.ChooseStockRow = [this](qint64 part, qint64 variant, double pieces) -> qint64 {
        TfrmAuswahl dlg(window_, Db());
        dlg.SelectMode = 9;
        dlg.BauteilID = part;
        dlg.BauteilVarianteID = variant;
        dlg.IsMenge = true;
        dlg.BuchMenge = pieces;
        dlg.setWindowTitle(btnBestellLagerBuch->text().remove(QLatin1Char('&')));
        if (dlg.ShowModal() != mrOK) return 0;
        return dlg.BauteilKisteID;
    };
    // Read before the booking, since it is needed afterwards for the message and the stock
    // refresh.
    const qint64 variant = F("BauteilVariante_ID")->AsLargeInt();
    const TDeliveryStock r = BookDeliveryIntoStock(qBestell.get(), ctx);
    if (r == TDeliveryStock::NoVariant) {
        const QString text = DeliveryNoVariantText(variant);
        // In the bulk run the messages are collected and shown together at the end, rather than
        // stopping at each line.
        if (bulkNotStocked_) *bulkNotStocked_ << F("Bezeichnung")->AsString() + QStringLiteral(": ") + text;
        else MessageDlg(btnBestellLagerBuch->text().remove(QLatin1Char('&')), text, mtWarning, mbOK);
    }
    ReadAfterBooking([&] {
        if (r == TDeliveryStock::Booked) RefreshQLager(variant);
        ShowBestellSumme();
        dsBestellDataChange(nullptr);
    });
}

// Books the open amounts of the whole list into stock after a confirmation. Each suitable line
// gets its amount entered and then goes through btnBestellLagerBuchClick, as if the button had
// been pressed.
void TOrdersPage::mnBestBucheLagerClick()
{
    if (ReadOnlyMode() || !qBestell->Active() || qBestell->IsEmpty()) return;
    if (MessageDlg(mnBestBucheLager->text(), LangConstText(111), mtConfirmation, mbYesNo) != mrYes) return;
    TRACE(QStringLiteral("mnBestBucheLagerClick"));
    const qint64 keep = F("ID")->AsLargeInt();
    qBestell->DisableControls();
    QStringList notStocked;
    // bulkNotStocked_ points to a local list, so it must be cleared on each way out. This object
    // is declared after the list and is therefore destroyed before it, leaving no moment with a
    // dangling pointer.
    struct TEnable {
        TDataSet* d;
        QStringList*& notes;
        ~TEnable()
        {
            notes = nullptr;
            d->EnableControls();
        }
    } enable{qBestell.get(), bulkNotStocked_};
    bulkNotStocked_ = &notStocked;
    for (qBestell->First(); !qBestell->Eof(); qBestell->Next()) {
        const int status = F("Status")->AsInteger();
        // Only lines at Status 1, 2 or 5 take part; the others are not even put into edit.
        if (status != 1 && status != 2 && status != 5) continue;
        qBestell->Edit();
        if (F("UseLief12")->AsInteger() < 1) {
            // The supplier is filled in only if exactly one of the two has an address. With both
            // or neither, UseLief12 stays below 1, the units become 0 and nothing is booked for
            // that line.
            const qint64 a1 = F("Lief1_Adr_ID")->AsLargeInt(), a2 = F("Lief2_Adr_ID")->AsLargeInt();
            if (a1 > 0 && a2 == 0) F("UseLief12")->SetAsInteger(1);
            else if (a1 == 0 && a2 > 0) F("UseLief12")->SetAsInteger(2);
        }
        const int use = F("UseLief12")->AsInteger();
        const double units = use > 0 ? BulkStockUnits(status, LiefMengeVPE(use), F("Lief_MengeVPESum")->AsFloat(),
                                                      F("Lager_MengeVPESum")->AsFloat())
                                     : 0;
        if (units > 0) {
            F("Lief_MengeVPE")->SetAsFloat(units);
            btnBestellLagerBuchClick();
        }
        // Checked again because the row may have left the edit state during the booking. A
        // supplier filled in above is saved here even if nothing was booked.
        if (qBestell->IsEditing()) qBestell->Post();
    }
    // The loop leaves the cursor at the end, so the list is read again and the line that was
    // current before is looked up by its ID.
    qBestell->Refresh();
    qBestell->Locate(QStringLiteral("ID"), keep);
    if (!notStocked.isEmpty()) MessageDlg(mnBestBucheLager->text(), notStocked.join(QLatin1Char('\n')), mtWarning, mbOK);
}

// The address was prepared by dsBestellDataChange for the current line; the button is enabled only
// when it is not empty.
void TOrdersPage::spGotoBestLOnlineClick(int block)
{
    TRACE(QStringLiteral("spGotoBestLOnlineClick"));
    OpenArticlePage(UrlBestLOnline[block], OpenLink, false);
}

// Part of each refresh by dsBestellDataChange. Both the manual buttons and the picture list may be
// absent, so each is tested before use.
void TOrdersPage::ShowLinePictures(bool empty)
{
    // An archived line keeps its manual as it is.
    const bool rw = !empty && !ReadOnlyMode() && !qBestell->ReadOnly() && F("Archiv")->AsInteger() == 0;
    if (spHandbuch9) {
        spHandbuch9->setEnabled(rw);
        // Opening an existing manual changes nothing, so it remains possible for archived lines
        // and in read-only mode.
        spHandbuch9Exec->setEnabled(!empty && !F("Handbuch")->AsString().isEmpty());
    }
    if (!BildBestellung) return;
    if (empty) {
        BildBestellung->SetFotoID(false, 0, 0, 0, 0, 0, 0, QString());
        return;
    }
    // The line's own pictures; without them its part's (or its type's), then its variant's and package's as links.
    const qint64 variant = F("BauteilVariante_ID")->AsLargeInt();
    // During an insert the line counts as having no picture of its own, so those of its part are
    // passed on instead.
    const qint64 foto = qBestell->State() == dsInsert ? 0 : F("Foto_ID")->AsLargeInt();
    BildBestellung->SetFotoID(false, foto, F("Bauteil_ID")->AsLargeInt(), 0,
                              variant > 0 ? BildBestellung->GetBVarianteFotoID(variant) : 0,
                              variant > 0 ? BildBestellung->GetGehauseFotoID(variant) : 0, 0, QString());
}
