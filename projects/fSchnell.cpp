/*
 * Generates runs of numbered part positions, such as R1 to R10, and writes them into a project's
 * position list. The input fields on the left give part, variant, prefix, number range and number
 * format; the generate button turns them into rows of the in-memory table qMem, which the grid
 * shows. Selection flows back too: moving to a row puts its part and variant into the input fields
 * again. Code that changes the part box sets inPartChange_, so the change handler does not run
 * halfway through. SchnellApply then takes such a table, updates or adds one position per row in a
 * single transaction, and empties the table after the commit.
 */
#include "projects/fSchnell.h"

#include "common/GridDraw.h"
#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "orders/uBestell.h"
#include "parts/TypTab.h"
#include "parts/fAuswahl.h"
#include "parts/fTypAuswahl.h"
#include "parts/uTypTree.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"
#include "projects/uProjList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set by the constructor; the destructor resets it only if it still points to the form being
// destroyed, so a newer instance stays registered.
TfrmSchnell* frmSchnell = nullptr;

namespace {

// Sends a click through CallGuarded. ctx is the connection's context object, so Qt drops the
// connection when ctx is destroyed and the captured pointer is not used afterwards.
template <typename Fn>
void Guarded(QAbstractButton* b, QObject* ctx, Fn fn)
{
    QObject::connect(b, &QAbstractButton::clicked, ctx, [fn](bool) { CallGuarded(fn); });
}

QToolButton* SchnellTool(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QPushButton* SchnellPush(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    // In a Qt dialog, Enter presses an auto-default button; here Enter in a number field must not
    // generate or delete rows.
    b->setAutoDefault(false);
    return b;
}

// The optional pattern has to match the whole text and limits what can be typed, but setText from
// code is not checked. All patterns used here also accept an empty field, so readers must handle
// that case. The validator belongs to the line edit and is freed with it.
QLineEdit* Line(QWidget* parent, const char* name, const char* text, const char* allowed = nullptr)
{
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(QLatin1String(name));
    if (allowed) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(allowed)), e));
    return e;
}

// "Bez / CBez", the one that is not empty alone.
QString VariantText(const QString& bez, const QString& cbez)
{
    if (!bez.isEmpty() && !cbez.isEmpty()) return bez + QStringLiteral(" / ") + cbez;
    return bez.isEmpty() ? cbez : bez;
}

}  // namespace

// Fills the format's placeholders from right to left with the digits of n and copies other
// characters as they are. 7 with "000" gives "007"; 1234 with "0 00" gives "12 34", because digits
// left over go in front. An empty format counts as "0".
QString FormatSchnellNumber(int n, const QString& formatIn)
{
    const QString format = formatIn.isEmpty() ? QStringLiteral("0") : formatIn;
    QString digits = QString::number(std::abs(n));
    const int firstZero = int(format.indexOf(QLatin1Char('0')));
    // Placeholders from the first "0" on are always written.
    int required = 0;
    // A "#" to the right of the first "0" counts as well, one to its left does not: "#00#"
    // requires three digits, so 5 becomes "005" and the leading "#" writes nothing.
    if (firstZero >= 0)
        for (int i = firstZero; i < format.size(); ++i) required += format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#');
    // Zero with a format of "#" alone has no digits at all, so the designator is then just the
    // prefix.
    if (n == 0 && required == 0) digits.clear();
    while (digits.size() < required) digits.prepend(QLatin1Char('0'));
    QString out;
    // Index of the next digit to place, counted down from the last; below zero the digits are used
    // up. Literals are still written then.
    int next = int(digits.size()) - 1;
    for (int i = int(format.size()) - 1; i >= 0; --i) {
        const QChar c = format[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (next >= 0) out.prepend(digits[next--]);
        } else {
            out.prepend(c);
        }
    }
    // More digits than placeholders: the rest must go in front or the number would be cut. 123
    // with "0" places the 3 in the loop and adds "12" here.
    if (next >= 0) out.prepend(digits.left(next + 1));
    return (n < 0 ? QStringLiteral("-") : QString()) + out;
}

// Sets up the table first, then the controls, then the first part list, and connects the handlers
// last, so that filling the fields does not trigger them. The closing calls to dsMemDataChange and
// edChange bring the buttons and the preview in line with the empty start state.
TfrmSchnell::TfrmSchnell(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmSchnell")), qMem(QStringLiteral("qMem")), dsMem(&qMem, QStringLiteral("dsMem")), db_(db)
{
    TRACE(QStringLiteral("TfrmSchnell.FormCreate"));
    frmSchnell = this;
    SetCaption(QStringLiteral("Bauteile Schnelleingabe"));
    setProperty("HelpContext", 2070);
    setWindowFlags(Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    qMem.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
    qMem.AddFieldDef(QStringLiteral("VID"), TFieldType::ftInteger);
    qMem.AddFieldDef(QStringLiteral("Symbol"), TFieldType::ftString, 50);
    qMem.AddFieldDef(QStringLiteral("Bauteil"), TFieldType::ftString, 50);
    qMem.AddFieldDef(QString::fromUtf8("Gehäuse"), TFieldType::ftString, 50);
    qMem.Open();
    // ID and VID carry the keys of part and variant for SchnellApply; the grid shows only the
    // names.
    qMem.FieldByName(QStringLiteral("ID"))->SetVisible(false);
    qMem.FieldByName(QStringLiteral("VID"))->SetVisible(false);
    qMem.FieldByName(QStringLiteral("Symbol"))->SetDisplayWidth(10);
    // These texts belong to the hidden keys, so editing them in the grid would make the two
    // disagree. Symbol stays editable. btnErzClick lifts the lock while it writes.
    for (const QString& n : {QStringLiteral("Bauteil"), QString::fromUtf8("Gehäuse")}) {
        qMem.FieldByName(n)->SetDisplayWidth(15);
        qMem.FieldByName(n)->SetReadOnly(true);
    }

    auto* root = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("panLeft"));
    auto* g = new QGridLayout(left);
    g->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Puts a caption over the full width and moves row on, so the control it names goes into the
    // row below.
    auto label = [&](const char* caption, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(caption), left);
        l->setBuddy(buddy);
        g->addWidget(l, row, 0, 1, 3);
        ++row;
    };
    cboBaut = new QComboBox(left);
    cboBaut->setObjectName(QStringLiteral("cboBaut"));
    cboBaut->setMaxVisibleItems(32);
    cboBaut->setMinimumWidth(200);
    spBauteilSuch = SchnellTool(left, "spBauteilSuch", "...", "Auswahl Bauteil");
    label("&Bauteil", cboBaut);
    g->addWidget(cboBaut, row, 0, 1, 2);
    g->addWidget(spBauteilSuch, row, 2);
    ++row;
    edTyp = Line(left, "edTyp", "");
    edTyp->setReadOnly(true);
    spBauteilTyp = SchnellTool(left, "spBauteilTyp", "...", "Auswahl Typ");
    spFilterTyp = SchnellTool(left, "spFilterTyp", "Y", "Filter auf aktuellen Typ");
    spFilterTyp->setCheckable(true);
    label("Typ", edTyp);
    auto* typRow = new QHBoxLayout;
    typRow->addWidget(edTyp, 1);
    typRow->addWidget(spBauteilTyp);
    g->addLayout(typRow, row, 0, 1, 2);
    g->addWidget(spFilterTyp, row, 2);
    ++row;
    cboLager = new QComboBox(left);
    cboLager->setObjectName(QStringLiteral("cboLager"));
    cboLager->setMaxVisibleItems(20);
    label("Gehäuse/&Variante", cboLager);
    g->addWidget(cboLager, row, 0, 1, 3);
    ++row;
    edBez = Line(left, "edBez", "R");
    label("B&ezeichner", edBez);
    g->addWidget(edBez, row, 0, 1, 3);
    ++row;
    edStart = Line(left, "edStart", "1", "[0-9]*");
    edEnd = Line(left, "edEnd", "10", "[0-9]*");
    auto* lbStart = new QLabel(QStringLiteral("Nummer &Start"), left);
    lbStart->setBuddy(edStart);
    auto* lbEnd = new QLabel(QStringLiteral("&Nummer Ende"), left);
    lbEnd->setBuddy(edEnd);
    g->addWidget(lbStart, row, 0);
    g->addWidget(lbEnd, row, 1, 1, 2);
    ++row;
    g->addWidget(edStart, row, 0);
    g->addWidget(edEnd, row, 1, 1, 2);
    ++row;
    edFormat = Line(left, "edFormat", "0", "[0# ]*");
    label("Nummern-&Format", edFormat);
    g->addWidget(edFormat, row, 0, 1, 3);
    ++row;
    lbDemo = new QLabel(QStringLiteral("Demo"), left);
    lbDemo->setObjectName(QStringLiteral("lbDemo"));
    lbD = new QLabel(QStringLiteral("R1 ... R10"), left);
    lbD->setObjectName(QStringLiteral("lbD"));
    g->addWidget(lbDemo, row, 0);
    g->addWidget(lbD, row, 1, 1, 2);
    ++row;
    btnErz = SchnellPush(left, "btnErz", "Er&zeuge >>>");
    g->addWidget(btnErz, row, 0, 1, 3);
    ++row;
    btnDel = SchnellPush(left, "btnDel", "Entfernen");
    btnClear = SchnellPush(left, "btnClear", "Leeren");
    g->addWidget(btnDel, row, 0);
    g->addWidget(btnClear, row, 1, 1, 2);
    ++row;
    g->setRowStretch(row++, 1);
    btnOK = SchnellPush(left, "btnOK", "&Hinzufügen");
    btnCancel = SchnellPush(left, "btnCancel", "&Abbruch");
    g->addWidget(btnOK, row, 0);
    g->addWidget(btnCancel, row, 1, 1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    root->addWidget(left);
    DBGrid1 = new TDBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(&dsMem);
    root->addWidget(DBGrid1, 1);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);
    resize(720, 480);

    DBGrid1->OnDrawColumnCell = [](TDBGrid* grid, const QRect& r, int, TField* field, TGridDrawState st, TGridCanvas& cv) {
        SetGridDrawColorSort(grid, field, st, cv);
        cv.FillRect(r);
    };
    FillParts(0);
    cboBaut->setCurrentIndex(-1);
    for (QLineEdit* e : {edBez, edStart, edEnd, edFormat, edTyp})
        connect(e, &QLineEdit::textChanged, this, [this] { CallGuarded([this] { edChange(); }); });
    // Only a change by the user gets through here. Code that selects a part itself calls
    // cboBautChange where the variants have to follow.
    connect(cboBaut, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        if (!inPartChange_) CallGuarded([this] { cboBautChange(); });
    });
    Guarded(btnErz, this, [this] { btnErzClick(); });
    Guarded(btnDel, this, [this] { btnDelClick(); });
    Guarded(btnClear, this, [this] { btnClearClick(); });
    Guarded(spBauteilSuch, this, [this] { spBauteilSuchClick(); });
    Guarded(spBauteilTyp, this, [this] { spBauteilTypClick(); });
    Guarded(spFilterTyp, this, [this] { spFilterTypClick(); });
    // A call that names a field concerns just that field's value; only changes of the row or the
    // table as a whole are followed.
    dsMem.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) CallGuarded([this] { dsMemDataChange(); });
    };
    dsMemDataChange();
    cboLager->setEnabled(false);
    edChange();
    FormCreated();
}

TfrmSchnell::~TfrmSchnell()
{
    TRACE(QStringLiteral("TfrmSchnell.FormDestroy"));
    // Detached before the table is closed, so that closing cannot call a handler that reads the
    // table and the controls.
    dsMem.OnDataChange = nullptr;
    if (frmSchnell == this) frmSchnell = nullptr;
    qMem.Close();
}

void TfrmSchnell::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    CallGuarded([this] { FormShow(); });
}

// Rereads parts and variants on each show after the first and keeps the selection where it still
// exists. The first show is skipped because the constructor has just loaded the parts.
void TfrmSchnell::FormShow()
{
    TRACE(QStringLiteral("TfrmSchnell.FormShow"));
    if (FirstShow) {
        FirstShow = false;
        return;
    }
    // Parts and variants may have changed since the last use.
    inPartChange_ = true;
    // Has to be read before FillParts empties the box.
    const qint64 part = PartID();
    FillParts(part);
    const qint64 variant = VariantID();
    cboLager->clear();
    auto r = CreateROQuery(db_);
    r->SQL.SetText(QStringLiteral("SELECT v.ID, v.Bezeichnung AS Bez, c.Bezeichnung AS CBez\nFROM bauteilvariante v\n"
                                  "LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\nWHERE v.Bauteil_ID = :P\nORDER BY Bez, CBez"));
    // Without a part the search runs for -1, which leaves the variant list empty, since ids count
    // as valid here only above 0.
    r->ParamByName(QStringLiteral("P"))->SetValue(PartID() > 0 ? PartID() : -1);
    r->Open();
    for (r->First(); !r->Eof(); r->Next())
        cboLager->addItem(VariantText(r->Fields(1)->AsString(), r->Fields(2)->AsString()), r->Fields(0)->AsLargeInt());
    // findData returns -1 for a variant that is gone; nothing is selected then and edChange
    // disables generating.
    if (variant != 0 && cboLager->count() > 0) cboLager->setCurrentIndex(cboLager->findData(variant));
    else cboLager->setCurrentIndex(-1);
    cboLager->setEnabled(cboLager->count() > 0);
    inPartChange_ = false;
    edChange();
}

// Refills the part box, limited to TypID while the filter button is down, and selects keep again;
// 0 or a part not in the list leaves nothing selected. The variant box is not touched, so callers
// have to bring it in line.
void TfrmSchnell::FillParts(qint64 keep)
{
    auto r = CreateROQuery(db_);
    if (spFilterTyp->isChecked()) {
        r->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM bauteil\nWHERE tree_Typ_ID = :T\nORDER BY Bezeichnung"));
        r->ParamByName(QStringLiteral("T"))->SetValue(TypID);
    } else {
        r->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM bauteil\nORDER BY Bezeichnung"));
    }
    r->Open();
    // FormShow calls this with the flag already set; restoring the old value instead of false
    // keeps its guard up.
    const bool was = inPartChange_;
    inPartChange_ = true;
    cboBaut->clear();
    for (r->First(); !r->Eof(); r->Next()) cboBaut->addItem(r->Fields(1)->AsString(), r->Fields(0)->AsLargeInt());
    cboBaut->setCurrentIndex(keep != 0 ? cboBaut->findData(keep) : -1);
    inPartChange_ = was;
}

// Both return 0 when nothing is selected.
qint64 TfrmSchnell::PartID() const { return cboBaut->currentIndex() >= 0 ? cboBaut->currentData().toLongLong() : 0; }
qint64 TfrmSchnell::VariantID() const { return cboLager->currentIndex() >= 0 ? cboLager->currentData().toLongLong() : 0; }

// Only moves the selection. The variants still belong to the old part until the caller runs
// cboBautChange.
void TfrmSchnell::SelectPart(qint64 id)
{
    inPartChange_ = true;
    cboBaut->setCurrentIndex(cboBaut->findData(id));
    inPartChange_ = false;
}

// Callers run edChange after this to update the button and the preview.
void TfrmSchnell::SelectVariant(qint64 id) { cboLager->setCurrentIndex(cboLager->findData(id)); }

// Returns -1 for an empty field, a non-number or a value beyond the int range, so -1 means "no
// number" to the callers.
int TfrmSchnell::Number(QLineEdit* e) const
{
    bool ok = false;
    const int n = e->text().toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

QString TfrmSchnell::GetValue(int n) const
{
    TRACE(QStringLiteral("TfrmSchnell.GetValue"));
    return edBez->text() + FormatSchnellNumber(n, edFormat->text());
}

void TfrmSchnell::edChange()
{
    TRACE(QStringLiteral("TfrmSchnell.edChange"));
    // An empty end field gives -1 and stands for a single number: start 5 without an end previews
    // "R5", 1 and 10 preview "R1 ... R10". An end below the start, such as 5 and 3, disables the
    // button.
    const int start = Number(edStart), end = Number(edEnd);
    // Generating needs a part and a variant: a row without them would become a position without a part.
    const bool on = start >= 0 && (end >= start || end == -1) && PartID() > 0 && VariantID() > 0;
    btnErz->setEnabled(on);
    if (!on) lbD->clear();
    else lbD->setText(end < 1 ? GetValue(start) : GetValue(start) + QStringLiteral(" ... ") + GetValue(end));
}

// Loads the variants of the selected part, preselects the first, and sets TypID and the type path
// from the part. Since it replaces the variant selection, a particular variant has to be selected
// after this call, not before.
void TfrmSchnell::cboBautChange()
{
    TRACE(QStringLiteral("TfrmSchnell.cboBautChange"));
    cboLager->clear();
    const qint64 p = PartID() > 0 ? PartID() : -1;
    auto r = CreateROQuery(db_);
    r->SQL.SetText(QStringLiteral("SELECT v.ID, v.Bezeichnung AS Bez, c.Bezeichnung AS CBez\nFROM bauteilvariante v\n"
                                  "LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\nWHERE v.Bauteil_ID = :P\nORDER BY Bez, CBez"));
    r->ParamByName(QStringLiteral("P"))->SetValue(p);
    r->Open();
    for (r->First(); !r->Eof(); r->Next())
        cboLager->addItem(VariantText(r->Fields(1)->AsString(), r->Fields(2)->AsString()), r->Fields(0)->AsLargeInt());
    cboLager->setCurrentIndex(cboLager->count() > 0 ? 0 : -1);
    cboLager->setEnabled(cboLager->count() > 0);
    auto t = CreateROQuery(db_);
    t->SQL.SetText(QStringLiteral("SELECT tree_Typ_ID FROM bauteil WHERE ID = :P"));
    t->ParamByName(QStringLiteral("P"))->SetValue(p);
    t->Open();
    // A missing part and a part without a type both give 0, which clears the type field.
    const qint64 typ = t->IsEmpty() || t->Fields(0)->IsNull() ? 0 : t->Fields(0)->AsLargeInt();
    TTypTree tree;
    tree.Load(db_);
    TypID = typ;
    edTyp->setText(typ > 0 ? tree.Path(typ) : QString());
    edChange();
}

// Appends one row per number from start to end, all with the current part and variant.
void TfrmSchnell::btnErzClick()
{
    TRACE(QStringLiteral("TfrmSchnell.btnErzClick"));
    const int start = Number(edStart), end = Number(edEnd);
    if (start < 0 || PartID() <= 0 || VariantID() <= 0) return;
    // A missing end is -1, so the maximum makes the range just the start number.
    const int last = std::max(start, end);
    TField* bauteil = qMem.FieldByName(QStringLiteral("Bauteil"));
    TField* gehause = qMem.FieldByName(QString::fromUtf8("Gehäuse"));
    // Keeps the grid from following each row. The catch block must undo this and the lifted write
    // locks too, or an error would leave the grid frozen and the names editable.
    qMem.DisableControls();
    bauteil->SetReadOnly(false);
    gehause->SetReadOnly(false);
    try {
        for (int n = start; n <= last; ++n) {
            qMem.Append();
            qMem.FieldByName(QStringLiteral("ID"))->SetAsInteger(PartID());
            qMem.FieldByName(QStringLiteral("VID"))->SetAsInteger(VariantID());
            qMem.FieldByName(QStringLiteral("Symbol"))->SetAsString(GetValue(n));
            bauteil->SetAsString(cboBaut->currentText());
            gehause->SetAsString(cboLager->currentText());
            qMem.Post();
        }
    } catch (...) {
        bauteil->SetReadOnly(true);
        gehause->SetReadOnly(true);
        qMem.EnableControls();
        throw;
    }
    bauteil->SetReadOnly(true);
    gehause->SetReadOnly(true);
    qMem.EnableControls();
    // Prepares the next run: after 1 to 10 both fields hold 11. Each setText runs edChange;
    // between the two the range is 11 to 10 and the button is briefly off, until the second call
    // makes it valid again.
    edStart->setText(QString::number(last + 1));
    edEnd->setText(QString::number(last + 1));
    dsMemDataChange();
}

void TfrmSchnell::btnDelClick()
{
    if (qMem.Active() && !qMem.IsEmpty()) qMem.Delete();
}

void TfrmSchnell::btnClearClick()
{
    while (qMem.Active() && !qMem.IsEmpty()) qMem.Delete();
}

// Enables the delete buttons and makes the input fields follow the current row.
void TfrmSchnell::dsMemDataChange()
{
    TRACE(QStringLiteral("TfrmSchnell.dsMemDataChange"));
    const bool rows = qMem.Active() && !qMem.IsEmpty();
    btnDel->setEnabled(rows);
    btnClear->setEnabled(rows);
    // A row being appended has no ID yet; following it could clear the part box while btnErzClick
    // still reads it.
    if (!rows || qMem.IsEditing()) return;
    const qint64 part = qMem.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const qint64 variant = qMem.FieldByName(QStringLiteral("VID"))->AsLargeInt();
    // Part before variant: cboBautChange selects the first variant, and the comparison below then
    // corrects it to the row's own. If the part is unchanged, the lists are not loaded again.
    if (part != PartID()) {
        SelectPart(part);
        cboBautChange();
    }
    if (variant != VariantID()) SelectVariant(variant);
    edChange();
}

void TfrmSchnell::spBauteilSuchClick()
{
    TRACE(QStringLiteral("TfrmSchnell.spBauteilSuchClick"));
    TfrmAuswahl dlg(this, db_);
    dlg.SelectMode = 1;
    dlg.BauteilID = PartID();
    dlg.BauteilVarianteID = VariantID();
    dlg.setWindowTitle(spBauteilSuch->toolTip());
    if (dlg.edSuch) dlg.edSuch->setText(BauteilSuchText);
    dlg.move(spBauteilSuch->mapToGlobal(QPoint(0, spBauteilSuch->height())));
    // Applied only if part or variant differ from the current ones, and in this order, because
    // cboBautChange resets the variant to the first.
    if (dlg.ShowModal() == mrOK && (dlg.BauteilID != PartID() || dlg.BauteilVarianteID != VariantID())) {
        SelectPart(dlg.BauteilID);
        cboBautChange();
        SelectVariant(dlg.BauteilVarianteID);
        edChange();
    }
    // Kept after a cancel as well, so the next search starts with the same text.
    if (dlg.edSuch) BauteilSuchText = dlg.edSuch->text();
}

// Choosing a type switches the filter on and drops the current part and its variants, even if the
// part is of that type.
void TfrmSchnell::spBauteilTypClick()
{
    TRACE(QStringLiteral("TfrmSchnell.spBauteilTypClick"));
    TTypTree tree;
    tree.Load(db_);
    TfrmTypAuswahl dlg(this);
    FillTypTree(dlg.tvTyp, tree, false, TypID);
    if (dlg.ShowModal() != mrOK || dlg.SelectedID <= 0) return;
    TypID = dlg.SelectedID;
    // setChecked does not emit clicked, the signal the handler is connected to, so the handler is
    // called directly.
    spFilterTyp->setChecked(true);
    spFilterTypClick();
    inPartChange_ = true;
    cboBaut->setCurrentIndex(-1);
    cboLager->clear();
    cboLager->setEnabled(false);
    inPartChange_ = false;
    edTyp->setText(tree.Path(TypID));
}

// Keeps the part if the new list still has it; otherwise the variant selection goes too.
void TfrmSchnell::spFilterTypClick()
{
    FillParts(PartID());
    if (PartID() <= 0) {
        cboLager->setCurrentIndex(-1);
    }
    edChange();
}

// Writes each row of mem to the position with the same designator, or to a new one, and returns
// the number of rows written. Returns 0 without changes when there are no rows, the list is closed
// or it has no owner. On an error the exception is passed on to the caller.
int SchnellApply(TPosList* pl, TDataSet* mem)
{
    TRACE(QStringLiteral("TfrmMain.mnPPSchnellClick"));
    TDataSet* q = pl->q.get();
    if (!mem->Active() || mem->IsEmpty() || !q->Active() || pl->OwnerID() < 1) return 0;
    // Settles an edit still open in the list before the loop moves its cursor.
    q->CheckBrowseMode();
    // A designator is looked up in the whole project, case ignored, as the import does:
    // a filter that hides C1 must not make a second C1.
    pl->ShowAll();
    TZConnection* c = pl->Owner->Conn;
    int written = 0;
    TTransactionGuard tx(c);
    try {
        for (mem->First(); !mem->Eof(); mem->Next()) {
            const QString symbol = mem->FieldByName(QStringLiteral("Symbol"))->AsString();
            const QString name = mem->FieldByName(QStringLiteral("Bauteil"))->AsString();
            const qint64 variant = mem->FieldByName(QStringLiteral("VID"))->AsLargeInt();
            // An existing position keeps its Menge and Top; only a new one gets 1 for both. If mem
            // holds a designator twice, the second row finds the position the first one wrote and
            // overwrites it, and both are counted.
            if (q->Locate(QStringLiteral("Symbol"), symbol, loCaseInsensitive)) {
                q->Edit();
            } else {
                q->Append();
                q->FieldByName(QStringLiteral("Menge"))->SetAsInteger(1);
                q->FieldByName(QStringLiteral("Top"))->SetAsInteger(1);
            }
            q->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(mem->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            q->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(variant);
            q->FieldByName(QStringLiteral("Symbol"))->SetAsString(symbol);
            q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(name);
            q->FieldByName(QStringLiteral("Wert"))->SetAsString(name);
            auto r = CreateROQuery(c);
            r->SQL.SetText(QStringLiteral("SELECT c.Bezeichnung, l.SMD, l.EPreis, l.Barcode, l.ArtikelNr, l.Art FROM bauteilvariante l\n"
                                          "LEFT JOIN gehause c ON (l.Gehause_ID = c.ID)\nWHERE l.ID = :V"));
            r->ParamByName(QStringLiteral("V"))->SetValue(variant);
            r->Open();
            // If the variant is not found, these fields keep what the position had.
            if (!r->IsEmpty()) {
                int i = 0;
                // Paired with the SELECT by position: the first column goes to Gehause, the last
                // to Art. Change both lists together.
                for (const char* f : {"Gehause", "SMD", "EPreis", "Barcode", "ArtikelNr", "Art"})
                    q->FieldByName(QLatin1String(f))->SetValue(r->Fields(i++)->Value());
            }
            // Takes EPreis and Menge, so it has to come after the price is copied and the default
            // quantity is set.
            CalcPreisSumme(q->FieldByName(QStringLiteral("EPreis")), q->FieldByName(QStringLiteral("Menge")),
                           q->FindField(QStringLiteral("Rabatt")), q->FieldByName(QStringLiteral("GPreis")));
            q->Post();
            ++written;
        }
        // The rows of mem are deleted only after this commit, so a failed entry leaves them in
        // place for another try.
        tx.Commit();
    } catch (...) {
        if (q->IsEditing()) {
            // No question whether to discard: the whole entry is rolled back.
            auto hook = q->BeforeCancel;
            // The handler is taken off just for this Cancel and put back, so later cancels in the
            // list ask again.
            q->BeforeCancel = nullptr;
            q->Cancel();
            q->BeforeCancel = hook;
        }
        pl->Model.Clear();
        throw;
    }
    while (!mem->IsEmpty()) mem->Delete();
    return written;
}
