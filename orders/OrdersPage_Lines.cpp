// Rules of the current order line that several handlers share: which lines
// may be deleted, and the write-back of a block's order number and price to
// the part's supplier row.
#include "orders/OrdersPage.h"

#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "common/GridEditors.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "orders/OrderGridDraw.h"
#include "online/uBrowserLinks.h"
#include "platform/core/Color.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <functional>
#include <initializer_list>
#include <utility>

#include <cmath>

// The protection applies in the main window with ISO9001Konform set to 1. A line with status 0
// that is not archived stays free; status 1, or an archived line with status 0, is protected.
bool TOrdersPage::BestellLineProtected() const
{
    if (!window_ || AppContext().ISO9001Konform != 1 || !qBestell->Active() || qBestell->IsEmpty()) return false;
    // A line still being inserted has not been stored yet, so dropping it removes no record.
    if (qBestell->State() == dsInsert) return false;
    return F("Status")->AsInteger() != 0 || F("Archiv")->AsInteger() != 0;
}

// Uses the same rule as qBestellBeforeDelete. The button vanishes on a protected line; on other
// lines it stays visible and is disabled when there is no line or the page is read-only.
void TOrdersPage::SetBestellDeleteBtn()
{
    if (!spODelete) return;
    const bool rows = qBestell->Active() && !qBestell->IsEmpty();
    const bool protectedLine = BestellLineProtected();
    spODelete->setVisible(!protectedLine);
    // The page's delete key clicks this button: disabled, the grid cannot delete the line either.
    spODelete->setEnabled(!protectedLine && rows && !ReadOnlyMode());
}

void TOrdersPage::qBestellBeforeDelete(TDataSet* ds)
{
    // This check also catches a delete that does not come from the button. The user is told the
    // reason first, then EAbort stops the delete before the common handler runs.
    if (BestellLineProtected()) {
        MessageDlg(QStringLiteral("Eine bestellte, gelieferte oder archivierte Bestellposition kann nach ISO 9001 "
                                  "nicht gelöscht werden."),
                   mtWarning, mbOK);
        ErrMsgClear();
        throw EAbort();
    }
    qryBeforeDelete(ds);
}

// True when the block of the line, 0 for the first supplier and 1 for the second, has all that the
// write-back needs: part, supplier, order number and a positive price. Archived lines and status 3
// are excluded.
bool TOrdersPage::LiefSetStaffelAllowed(int block) const
{
    if (!qBestell->Active() || qBestell->IsEmpty() || ReadOnlyMode()) return false;
    if (F("Archiv")->AsInteger() != 0 || F("Status")->AsInteger() == 3) return false;
    const char* adr = block == 0 ? "Lief1_Adr_ID" : "Lief2_Adr_ID";
    const char* nr = block == 0 ? "Lief1_BestellNr" : "Lief2_BestellNr";
    const char* price = block == 0 ? "Lief1_EPreis" : "Lief2_EPreis";
    return F("Bauteil_ID")->AsLargeInt() > 0 && F(adr)->AsLargeInt() > 0 && !F(nr)->AsString().trimmed().isEmpty() &&
           F(price)->AsFloat() > 0;
}

// Finds or creates the supplier row of the part, stores the price there and the piece price in the
// variant, then links the order line to that row. The values are copied from the line first, so
// the later steps do not depend on its cursor.
void TOrdersPage::spBestellLiefSetStaffelClick(int block)
{
    if (!LiefSetStaffelAllowed(block)) return;
    const QString p = block == 0 ? QStringLiteral("Lief1_") : QStringLiteral("Lief2_");
    // Reads a field of the chosen block: with block 1, "EPreis" becomes Lief2_EPreis.
    auto f = [&](const QString& n) { return qBestell->FieldByName(p + n); };
    TRACE(QStringLiteral("spBestellLief%1SetStaffelClick").arg(block + 1));
    const qint64 part = F("Bauteil_ID")->AsLargeInt();
    const qint64 variant = F("BauteilVariante_ID")->AsLargeInt();
    const qint64 supplier = f(QStringLiteral("Adr_ID"))->AsLargeInt();
    const qint64 rowBefore = f(QStringLiteral("BauteilAdr_ID"))->AsLargeInt();
    const QString nr = f(QStringLiteral("BestellNr"))->AsString().trimmed();
    const double price = f(QStringLiteral("EPreis"))->AsFloat();
    // At least one unit is assumed, so an empty or zero MengeVPE still gives a usable number for
    // the tier search: 0 becomes 1 and 2.4 becomes 2.
    const double units = std::max(1.0, std::round(f(QStringLiteral("MengeVPE"))->AsFloat()));

    qint64 rowId = 0;
    {
        // The supplier row and the variant are written inside one transaction, so that both prices
        // are stored together.
        TTransactionGuard tx(Db());
        auto q = CreateQuery(Db());
        QString sql = QStringLiteral("SELECT * FROM bauteiladr WHERE Bauteil_ID= :B AND Adr_ID= :A AND BestellNr= :BestNr");
        if (variant > 0) sql += QStringLiteral(" AND BauteilVariante_ID= :V");
        // With a linked row the search is narrowed to it and no other tier is considered. If that
        // row no longer fits the supplier or order number, nothing is found and a new row is
        // added.
        if (rowBefore > 0) sql += QStringLiteral(" AND ID= :ID");
        // The tier search below relies on this ascending order of the thresholds.
        q->SQL.SetText(sql + QStringLiteral(" ORDER BY EPMenge"));
        q->ParamByName(QStringLiteral("B"))->SetAsInteger(part);
        q->ParamByName(QStringLiteral("A"))->SetAsInteger(supplier);
        q->ParamByName(QStringLiteral("BestNr"))->SetAsString(nr);
        if (variant > 0) q->ParamByName(QStringLiteral("V"))->SetAsInteger(variant);
        if (rowBefore > 0) q->ParamByName(QStringLiteral("ID"))->SetAsInteger(rowBefore);
        q->BeforePost = qryBeforePost;
        q->Open();
        if (q->IsEmpty()) {
            q->Append();
            q->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(part);
            q->FieldByName(QStringLiteral("Adr_ID"))->SetAsInteger(supplier);
            if (variant > 0) q->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(variant);
            q->FieldByName(QStringLiteral("BestellNr"))->SetAsString(nr);
        } else {
            // The tier the ordered units reach: the last whose threshold they meet, else the first.
            bool found = false;
            // Goes from the highest threshold down and stops at the first that fits. With tiers 1,
            // 10 and 100 and 25 units, 100 is too high and 10 is taken.
            for (q->Last(); !q->Bof(); q->Prior())
                if (q->FieldByName(QStringLiteral("EPMenge"))->AsFloat() <= units) {
                    found = true;
                    break;
                }
            // When each threshold is above the ordered units, the loop has run past the start.
            // First puts the cursor on the lowest tier, so that Edit has a defined row.
            if (!found) q->First();
            q->Edit();
        }
        q->FieldByName(QStringLiteral("EPreis"))->SetAsFloat(price);
        TField* perM = q->FindField(QStringLiteral("EPreisM"));
        TField* mEP = q->FindField(QStringLiteral("MengeEP"));
        // EPreisM is the price for MengeEP pieces and has to move with the single price: 0.05 with
        // MengeEP 100 gives 5. It is changed just where both are filled with positive numbers, and
        // FindField allows for a table without these columns.
        if (perM && mEP && !perM->IsNull() && !mEP->IsNull() && perM->AsFloat() > 0 && mEP->AsFloat() > 0)
            perM->SetAsFloat(price * mEP->AsFloat());
        q->Post();
        // The ID is read after Post, when a newly added row has been stored.
        rowId = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const double vpe = StrToFloatPosDef(q->FieldByName(QStringLiteral("VPEMenge"))->AsString(), 1);
        if (variant > 0) {
            // The purchase price of one piece.
            auto v = CreateQuery(Db());
            // Part and variant are both in the condition, so a variant number that belongs to
            // another part finds no row and no price is changed.
            v->SQL.SetText(QStringLiteral("SELECT ID, EPreis FROM bauteilvariante WHERE Bauteil_ID= :B AND ID= :V"));
            v->ParamByName(QStringLiteral("B"))->SetAsInteger(part);
            v->ParamByName(QStringLiteral("V"))->SetAsInteger(variant);
            v->BeforePost = qryBeforePost;
            v->Open();
            if (!v->IsEmpty()) {
                v->Edit();
                // The price applies to a pack of vpe pieces: 5.00 for a pack of 100 gives 0.05 for
                // one piece.
                v->FieldByName(QStringLiteral("EPreis"))->SetAsFloat(price / vpe);
                v->Post();
            }
        }
        tx.Commit();
    }
    // Sent after the commit, so that listeners which read the stock again see the new prices.
    if (window_) emit AppEvents().StockChanged();
    // The line is changed just when it gets another supplier row. A line without a link has 0
    // here, so a row with ID 412 is entered and the line posted; with the same row the line is not
    // touched.
    if (rowId != rowBefore) {
        if (!qBestell->IsEditing()) qBestell->Edit();
        SetRO(block == 0 ? "Lief1_BauteilAdr_ID" : "Lief2_BauteilAdr_ID", rowId);
        qBestell->Post();
    }
    // The supplier lists and the editor were filled with the old price and are loaded again.
    FillcboBestellLief();
    dsBestellDataChange(nullptr);
}

// ---- the editor's extras: detail toggle, Octopart buttons, colours ----------------

void TOrdersPage::BuildLineExtras()
{
    if (auto* lg = qobject_cast<QGridLayout*>(panBestellLief->layout())) {
        // The column count is taken once, before the first button widens the grid, so both buttons
        // land in the same new column, in rows 0 and 1.
        const int col = lg->columnCount();
        for (int b = 0; b < 2; ++b) {
            auto* o = new QToolButton(panBestellLief);
            o->setObjectName(QStringLiteral("spBestellOctopart%1").arg(b + 1));
            o->setText(QStringLiteral("Online"));
            o->setToolTip(QStringLiteral("Öffne Octopart Teileabfrage"));
            // Starts disabled; ShowLineExtras enables it when the line has an order number for
            // this supplier.
            o->setEnabled(false);
            lg->addWidget(o, b, col);
            spBestellOctopart[b] = o;
            // `b` is captured by value, because the loop variable is gone when the button is
            // clicked.
            connect(o, &QToolButton::clicked, this, [this, b] {
                CallGuarded([this, b] {
                    if (qBestell->Active() && !qBestell->IsEmpty())
                        OctopartOpen(F(b == 0 ? "Lief1_BestellNr" : "Lief2_BestellNr"));
                });
            });
        }
    }
    // Toggled, not clicked: the layout restore sets the button and the panel follows.
    connect(spBestellDet, &QToolButton::toggled, this, [this] { CallGuarded([this] { spBestellDetClick(); }); });
    // The booking buttons follow the amount as it is typed, not only when the edit is left.
    connect(dbedBestellMenge1, &QLineEdit::textEdited, this, [this] { CallGuarded([this] { SetBestellLiefEnable(); }); });

    grdBestell->SetReadOnly(false);
    grdBestell->OnDrawColumnCell = DrawOrderGridCell;
    grdBestell->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdBestellSelectEditor(f, editor); };
    TComboEvents keys;
    // The key constants Left, Up, Right and Down follow one another, so the range covers just
    // these four. With a modifier, such as Alt+Down, the result is false, and so it is while the
    // line is being edited.
    keys.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers mods) {
        // Arrow keys would change a browsed line's choice.
        return key >= Qt::Key_Left && key <= Qt::Key_Down && mods == Qt::NoModifier && qBestell->Active() &&
               !qBestell->IsEditing();
    };
    for (QComboBox* c : {cboBestellBauteil, cboBestellCase, cboBestellProjekt, cboBestellAdr[0], cboBestellAdr[1]})
        SetComboEvents(c, keys);
}

void TOrdersPage::spBestellDetClick()
{
    TRACE(QStringLiteral("TfrmMain.spBestellDetClick"));
    // Text and panel are both derived from the button's state, so running this twice for the same
    // state does no harm.
    const bool down = spBestellDet->isChecked();
    spBestellDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
    panBestellInfo->setVisible(down);
}

namespace {

// The editor's colour rule: what may be edited keeps its own colour, the rest is button face.
void PaintOrderEditable(QWidget* w, bool editable)
{
    // Only the palette changes here; whether the widget accepts input is decided elsewhere. The
    // default QPalette gives back the application's colour when a field becomes editable again.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, editable ? QPalette().color(QPalette::Base) : ToQColor(clBtnFace));
    p.setColor(QPalette::Text, QPalette().color(QPalette::Text));
    w->setPalette(p);
}

}  // namespace

// Sets buttons and colours of the editor for the current line. It also works without a line: then
// nothing counts as editable and the date fields get their normal colours.
void TOrdersPage::ShowLineExtras()
{
    const bool open = qBestell->Active();
    // A new line in an empty list counts as a line as soon as it is being edited.
    const bool has = open && (!qBestell->IsEmpty() || qBestell->IsEditing());
    const int status = has ? F("Status")->AsInteger() : 0;
    const bool archived = has && F("Archiv")->AsInteger() != 0;
    // The three levels narrow down: E is any open line that may be changed, T leaves out status 3,
    // S needs status 0 or 4. So status 1 gives E and T, status 3 just E, and an archived line
    // none.
    const bool E = has && !archived && !ReadOnlyMode();
    const bool S = E && (status == 0 || status == 4);
    const bool T = E && status != 3;
    for (int b = 0; b < 2; ++b) {
        if (spBestellLiefSetStaffel[b]) spBestellLiefSetStaffel[b]->setEnabled(LiefSetStaffelAllowed(b));
        if (spBestellOctopart[b])
            spBestellOctopart[b]->setEnabled(has && !F(b == 0 ? "Lief1_BestellNr" : "Lief2_BestellNr")->AsString().isEmpty());
        PaintOrderEditable(cboBestellAdr[b], S);
        PaintOrderEditable(dbedBestellLiefNr[b], S);
        // The packs field is shown in button face on every line, whatever its status.
        PaintOrderEditable(dbedBestellLiefMVpe[b], false);
        // The price field follows its own enabled state, so that state has to be set before this
        // method runs.
        PaintOrderEditable(dbedBestellLiefEP[b], dbedBestellLiefEP[b]->isEnabled());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cboBestellBauteil, cboBestellCase, dbedBestellBez, dbedBestellMenge})
        PaintOrderEditable(w, S);
    for (QWidget* w : std::initializer_list<QWidget*>{cboBestellProjekt, dbcboBestellAuftrag, dbedBestellMenge2, dbedBestellMenge3})
        PaintOrderEditable(w, T);
    PaintOrderEditable(dbedBestellSDatum, E);
    for (QWidget* w : std::initializer_list<QWidget*>{dbedBestInfo, DBMemoBestellen})
        if (w) PaintOrderEditable(w, E);
    // Due dates: overdue red, today and tomorrow yellow, later green; no date on a line in stock grey.
    const QDate today = QDate::currentDate();
    for (auto [edit, field] : {std::pair{dbedBestTerm1, "Termin1"}, std::pair{dbedBestTerm2, "Termin2"}}) {
        // The palette is taken from the field, changed and set again, so its other colours remain.
        QPalette p = edit->palette();
        TField* f = has ? F(field) : nullptr;
        if (!f || f->IsNull()) {
            p.setColor(QPalette::Base, has && (status == 3 || archived) ? ToQColor(clBtnFace) : QPalette().color(QPalette::Base));
            p.setColor(QPalette::Text, QPalette().color(QPalette::Text));
        } else {
            p.setColor(QPalette::Base, ToQColor(OrderTerminColor(f->AsDateTime().date(), today)));
            // The text is a fixed dark colour, because the backgrounds for dates do not follow the
            // application's palette; the light text of a dark theme would be hard to read on
            // yellow.
            p.setColor(QPalette::Text, QColor(0x1F, 0x1F, 0x1F));
        }
        edit->setPalette(p);
    }
}

// ---- in-grid editors --------------------------------------------------------------

void TOrdersPage::EditLine()
{
    // In an empty list there is nothing to edit, so a new line is started the same way as with the
    // toolbar's new button. A line that is already being edited is left alone.
    if (qBestell->IsEmpty() && !qBestell->IsEditing()) RecordToolbar().spNewClick(grdBestell);
    else if (!qBestell->IsEditing()) qBestell->Edit();
}

// Chooses the editor for a grid cell. The common grdSelectEditor has the first say; after it come
// the fields that need the page's own lists. For other fields `editor` stays as it came in.
void TOrdersPage::grdBestellSelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnlyMode() || !field) return;
    if (grdSelectEditor(grdBestell, field, editor)) return;
    auto is = [field](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (field->FieldName().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const QRect cell = grdBestell->visualRect(grdBestell->currentIndex());
    // A copy of the editor's own combo, whose choice runs the editor's own handler.
    auto copyOf = [&](QComboBox* templ, std::function<void()> change) -> QComboBox* {
        QComboBox* c = GetGridComboBox();
        if (!CopyObject(templ, c, cell)) return nullptr;
        // Old handlers of the combo are removed first. Otherwise a combo handed out again would
        // also run the handler of the column it served before.
        QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
        connect(c, &QComboBox::activated, this, [this, c, templ, change](int i) {
            CallGuarded([&] {
                // The choice is moved to the editor's combo first, because the change handler
                // works with that one. Setting the index by code does not emit activated, so the
                // handler runs once.
                templ->setCurrentIndex(i);
                change();
                Q_UNUSED(c);
            });
        });
        return c;
    };
    if (is({"Bauteil_ID", "Bauteil"})) {
        editor = copyOf(cboBestellBauteil, [this] { cboBestellBauteilChange(); });
    } else if (is({"BauteilVariante_ID", "BauteilVariante"})) {
        // While the editor's case list is disabled, the cell gets no list either.
        if (cboBestellCase->isEnabled()) editor = copyOf(cboBestellCase, [this] { cboBestellCaseChange(); });
    } else if (is({"Lief1_Adr_ID", "Lief1_Adr"})) {
        editor = copyOf(cboBestellAdr[0], [this] { cboBestellAdrChange(0); });
    } else if (is({"Lief2_Adr_ID", "Lief2_Adr"})) {
        editor = copyOf(cboBestellAdr[1], [this] { cboBestellAdrChange(1); });
    } else if (is({"Projekt_ID", "Projekt"})) {
        editor = copyOf(cboBestellProjekt, [this] { cboBestellProjektChange(); });
    } else if (is({"Archiv"})) {
        // The list position is also the stored value; qBestellArchivEdit writes it to the field
        // unchanged.
        SetJaNeinEditor([this](QComboBox* c) { CallGuarded([&] { qBestellArchivEdit(c); }); }, field, editor);
        if (editor) editor->setGeometry(cell);
    } else if (is({"UseLief12"})) {
        // Created at first use and then kept, so its handler is connected a single time.
        if (!cboGridUseLief12) {
            cboGridUseLief12 = new QComboBox(grdBestell);
            cboGridUseLief12->setObjectName(QStringLiteral("cboGridUseLief12"));
            // The order of the entries is the field's value: 0 is the blank entry, 1 the first
            // supplier and 2 the second.
            cboGridUseLief12->addItems({QString(), chkBestellLief[0]->text(), chkBestellLief[1]->text()});
            cboGridUseLief12->hide();
            connect(cboGridUseLief12, &QComboBox::activated, this,
                    [this] { CallGuarded([this] { qBestellUseLief12Edit(cboGridUseLief12); }); });
        }
        const int v = field->AsInteger();
        // A stored value outside 0 to 2, for example 5, is shown as the blank entry.
        cboGridUseLief12->setCurrentIndex(v >= 0 && v <= 2 ? v : 0);
        cboGridUseLief12->setEnabled(chkBestellLief[0]->isEnabled());
        cboGridUseLief12->setGeometry(cell);
        editor = cboGridUseLief12;
    }
}

void TOrdersPage::qBestellArchivEdit(QComboBox* sender)
{
    if (!sender || ReadOnlyMode()) return;
    const int v = sender->currentIndex();
    // Choosing the value the line already has does not start an edit. In an empty list this test
    // is skipped, so the choice begins a new line.
    if (qBestell->Active() && !qBestell->IsEmpty() && F("Archiv")->AsInteger() == v) return;
    // The line has to be in edit mode before the field is set; EditLine sees to that, or adds a
    // line when there is none.
    EditLine();
    F("Archiv")->SetAsInteger(v);
}

// Works like qBestellArchivEdit for the supplier choice: the entry's position 0, 1 or 2 is stored
// as the value, and an unchanged choice leaves the line alone.
void TOrdersPage::qBestellUseLief12Edit(QComboBox* sender)
{
    if (!sender || ReadOnlyMode()) return;
    const int v = sender->currentIndex();
    if (qBestell->Active() && !qBestell->IsEmpty() && F("UseLief12")->AsInteger() == v) return;
    EditLine();
    F("UseLief12")->SetAsInteger(v);
    chkBestellLiefSetCheck();  // the editor's boxes show the choice made in the grid
}
