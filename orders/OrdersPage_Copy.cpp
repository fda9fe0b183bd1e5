// Small commands of the order-line editor: ordering a line again, choosing
// the line's part in the picker, and the date buttons of the two due dates.
#include "orders/OrdersPage.h"

#include "common/FieldTexts.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "documents/uFoto.h"
#include "parts/fAuswahl.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

// Builds the popup for ordering a line again, wires it and the part and date buttons, and holds
// the commands behind them. The commands act on the current row of qBestell, and the commands that
// write leave before doing so in read-only mode. Ordering again reads the source row through a
// separate query, starts an insert and copies the fields across. The part button passes the
// picker's result through the change handlers of the two combos, part first, then variant. The
// buttons must exist before the wiring runs, since they are dereferenced at once.
void TOrdersPage::BuildCopyCommands()
{
    popBestellCopy = new QMenu(tabBestell);
    popBestellCopy->setObjectName(QStringLiteral("popBestellCopy"));
    mnCpBestell = popBestellCopy->addAction(QStringLiteral("Erneut bestellen"));
    mnCpBestell->setObjectName(QStringLiteral("mnCpBestell"));
    connect(mnCpBestell, &QAction::triggered, this, [this] { CallGuarded([this] { mnCpBestellClick(); }); });
    connect(popBestellCopy, &QMenu::aboutToShow, this, [this] { popBestellCopyPopup(); });
    // The right button on "Kopiere Datensatz" offers the copy as a new order.
    spOCopy->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spOCopy, &QWidget::customContextMenuRequested, this, [this] {
        popBestellCopy->popup(spOCopy->mapToGlobal(QPoint(0, spOCopy->height())));
    });
    connect(spBestellBauteil, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBestellBauteilClick(); }); });
    spBestellBauteil->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spBestellBauteil, &QWidget::customContextMenuRequested, this,
            [this] { CallGuarded([this] { spBestellBauteilClick(); }); });
    connect(spBestTerm1, &QToolButton::clicked, this, [this] {
        CallGuarded([this] { spBestTermClick(dbedBestTerm1, "Termin1"); });
    });
    connect(spBestTerm2, &QToolButton::clicked, this, [this] {
        CallGuarded([this] { spBestTermClick(dbedBestTerm2, "Termin2"); });
    });
}

void TOrdersPage::popBestellCopyPopup()
{
    // Worked out at each opening, so it follows the current line. An ID above 0 is required, and
    // the line must have left Status 0 or be archived: Status 0 with Archiv 0 leaves the entry
    // grey, Status 0 with Archiv 1 enables it.
    const bool line = qBestell->Active() && !qBestell->IsEmpty() && F("ID")->AsLargeInt() > 0;
    mnCpBestell->setEnabled(line && !ReadOnlyMode() && (F("Status")->AsInteger() > 0 || F("Archiv")->AsInteger() == 1));
}

void TOrdersPage::mnCpBestellClick()
{
    if (ReadOnlyMode() || !qBestell->Active() || qBestell->IsEmpty()) return;
    const qint64 id = F("ID")->AsLargeInt();
    if (id == 0) return;
    TRACE(QStringLiteral("mnCpBestellClick"));
    auto src = CreateROQuery(Db());
    src->SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE ID = :ID"));
    src->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    src->Open();
    if (src->IsEmpty()) return;
    // The source row is already held in src here, so the move to a new record below cannot change
    // what gets copied.
    BestellNoFilter(false);
    RecordToolbar().spNewClick(spONew);
    if (qBestell->State() != dsInsert) return;  // refused (read-only list)
    qBestell->DisableControls();
    // Releases the controls if copying a field throws. The normal path releases them by hand and
    // clears d, so it happens once.
    struct TEnable {
        TDataSet* d;
        ~TEnable()
        {
            if (d) d->EnableControls();
        }
    } enable{qBestell.get()};
    static const QStringList skipped{QStringLiteral("ID"),     QStringLiteral("Foto_ID"), QStringLiteral("Menge"),
                                     QStringLiteral("Archiv"), QStringLiteral("IDGUID"),  QStringLiteral("IDGUIDT"),
                                     QStringLiteral("Termin1"), QStringLiteral("Termin2")};
    for (int i = 0; i < qBestell->FieldCount(); ++i) {
        TField* f = qBestell->Fields(i);
        TField* s = src->FindField(f->FieldName());
        // Empty source values are passed over, so whatever the insert put into such a field stays.
        if (!s || s->IsNull() || s->AsString().isEmpty()) continue;
        if (skipped.contains(f->FieldName(), Qt::CaseInsensitive)) continue;
        // Values pass as they are: a text round trip would read stored numbers in the user's locale.
        SetRO(f->FieldName().toLatin1().constData(), s->Value());
    }
    // Must follow the loop, which has just copied Status, SDatum, Auftrag and the delivered sums
    // from the old line. The new line starts with nothing delivered and no quantity.
    SetRO("Archiv", 0);
    SetRO("SDatum", QDateTime(QDate::currentDate(), QTime(0, 0)));
    SetRO("Status", 0);
    for (const char* n : {"Termin1", "Termin2", "Menge", "Lief_MengeVPE", "Lief_MengeVPESum", "Lager_MengeVPESum", "Auftrag"})
        SetRO(n, QVariant());
    if (TField* foto = src->FindField(QStringLiteral("Foto_ID")); foto && foto->AsLargeInt() > 0)
        SetRO("Foto_ID", Foto_Copy(Db(), foto->AsLargeInt()));
    // The controls come back before the price calculation, because CalcPreisstaffel reloads the
    // supplier list whenever they are disabled.
    qBestell->EnableControls();
    enable.d = nullptr;
    CalcPreisstaffel(false);
    dbedBestellMenge->setFocus();
}

void TOrdersPage::spBestellBauteilClick()
{
    if (!qBestell->Active()) return;
    TRACE(QStringLiteral("spBestellBauteilClick"));
    TfrmAuswahl dlg(window_, Db());
    dlg.SelectMode = 1;
    // A row being inserted into an empty list counts as a line; only an empty list without an edit
    // has none, and then the picker starts with both IDs at 0.
    const bool line = !(qBestell->IsEmpty() && !qBestell->IsEditing());
    dlg.BauteilID = line ? F("Bauteil_ID")->AsLargeInt() : 0;
    dlg.BauteilVarianteID = line ? F("BauteilVariante_ID")->AsLargeInt() : 0;
    dlg.setWindowTitle(spBestellBauteil->toolTip());
    dlg.move(spBestellBauteil->mapToGlobal(QPoint(0, 0)));
    if (dlg.edSuch) dlg.edSuch->setText(BestellSearchText);
    if (dlg.ShowModal() != mrOK) return;
    if (dlg.edSuch) BestellSearchText = dlg.edSuch->text();
    const qint64 part = dlg.BauteilID, variant = dlg.BauteilVarianteID;
    // Choosing the same part and variant again ends here, so it does not put the line into edit.
    // Read-only mode is tested after the dialog, so the picker can still be opened for a look.
    if (line && part == F("Bauteil_ID")->AsLargeInt() && variant == F("BauteilVariante_ID")->AsLargeInt()) return;
    if (ReadOnlyMode()) return;
    if (!qBestell->IsEditing()) {
        if (qBestell->IsEmpty()) qBestell->Append();
        else qBestell->Edit();
    }
    // Entry 0 is the blank one, so both "not found" (-1) and 0 end there. Signals are blocked
    // because the change handlers are called by hand right after.
    auto pick = [](QComboBox* c, qint64 id) {
        const int i = c->findData(id);
        {
            const QSignalBlocker block(c);
            c->setCurrentIndex(i > 0 ? i : 0);
        }
        c->setToolTip(c->currentIndex() > 0 ? c->currentText() : QString());
    };
    // The part has to come first: its handler clears the variant and reloads the variant list, in
    // which the variant is then looked up.
    pick(cboBestellBauteil, part);
    cboBestellBauteilChange();
    if (variant > 0) {
        pick(cboBestellCase, variant);
        cboBestellCaseChange();
    }
    // Without a supplier row the variant's own price stands in for supplier 1.
    auto q = CreateROQuery(Db());
    q->SQL.SetText(variant > 0 ? QStringLiteral("SELECT COUNT(*) FROM bauteiladr WHERE BauteilVariante_ID = :ID")
                               : QStringLiteral("SELECT COUNT(*) FROM bauteiladr WHERE Bauteil_ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(variant > 0 ? variant : part);
    q->Open();
    if (q->Fields(0)->AsInteger() == 0 && variant > 0) {
        auto v = CreateROQuery(Db());
        v->SQL.SetText(QStringLiteral("SELECT EPreis FROM bauteilvariante WHERE ID = :ID"));
        v->ParamByName(QStringLiteral("ID"))->SetAsInteger(variant);
        v->Open();
        if (!v->IsEmpty() && !v->Fields(0)->IsNull()) F("Lief1_EPreis")->SetValue(v->Fields(0)->Value());
    }
    (F("Bezeichnung")->AsString().isEmpty() ? static_cast<QWidget*>(dbedBestellBez) : dbedBestellMenge)->setFocus();
}

void TOrdersPage::spBestTermClick(TDBEdit* edit, const char* field)
{
    if (ReadOnlyMode() || !qBestell->Active()) return;
    TRACE(QStringLiteral("spBestTermClick"));
    CalendarClick(edit, F(field));
}
