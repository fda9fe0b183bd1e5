/*
 * Edits the param rows that share one ParNr, in a grid and in bound edits over the same query and
 * data source. The opener sets the public fields (number, fixed name, visible and unique columns,
 * label texts) before the first show, since FormShow reads them then and opens the query. From
 * there the dataset's events drive the form: a state change goes to UpdateButtons, a new row is
 * prefilled by qParamNewRecord, and a post passes qParamBeforePost, which asks
 * ParamDuplicateColumn and stops the post on a clash.
 */
#include "settings/fParam.h"

#include "common/GridDraw.h"
#include "common/FieldTexts.h"
#include "common/GridSort.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "settings/uKeyPreview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A number 0 is not blank, as it turns into the text "0"; only NULL and the empty text are.
bool Blank(const QVariant& v) { return v.isNull() || v.toString().isEmpty(); }

QString WithoutColon(const QString& caption) { return caption.endsWith(QLatin1Char(':')) ? caption.chopped(1) : caption; }

}  // namespace

// Reads the rows of the number and compares them here instead of in the WHERE clause, so text must
// match exactly, upper and lower case included. The rows are checked one by one: the order
// ParName, ValText, ValInt counts within a row, and the first row with a match ends the search.
QString ParamDuplicateColumn(TZConnection& db, int parNr, const QVariant& ownId, const TParamUnique& unique,
                             const QVariant& parName, const QVariant& valText, const QVariant& valInt)
{
    if (!unique.ParName && !unique.ValText && !unique.ValInt) return {};
    auto q = CreateROQuery(&db);
    // The own row is left out by its ID, or an unchanged value would clash with itself. A new row
    // has no ID yet; comparing with NULL in SQL is never true, so the condition is dropped then
    // rather than bound to NULL.
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr= :ParNr") +
                   (ownId.isNull() ? QString() : QStringLiteral(" AND ID<> :ID")));
    q->ParamByName(QStringLiteral("ParNr"))->SetAsInteger(parNr);
    if (!ownId.isNull()) q->ParamByName(QStringLiteral("ID"))->SetAsInteger(ownId.toLongLong());
    q->Open();
    for (; !q->Eof(); q->Next()) {
        auto same = [&](const char* column, const QVariant& value, bool asInt) {
            const TField* f = q->FieldByName(QLatin1String(column));
            if (Blank(value) || f->IsNull()) return false;
            return asInt ? f->AsLargeInt() == value.toLongLong() : f->AsString() == value.toString();
        };
        if (unique.ParName && same("ParName", parName, false)) return QStringLiteral("ParName");
        if (unique.ValText && same("ValText", valText, false)) return QStringLiteral("ValText");
        if (unique.ValInt && same("ValInt", valInt, true)) return QStringLiteral("ValInt");
    }
    return {};
}

// Selection wins over the read-only colour. A writable, unselected cell keeps both fields at
// clNone, which tells grdDrawColumnCell to leave the canvas as it is.
TParamCellColors ParamCellColors(bool selectedOrFocused, bool highlighted, bool readOnlyColumn, bool emptyList)
{
    TParamCellColors c;
    if (selectedOrFocused) {
        c.Brush = clNavy;
        c.Font = FromQColor(ToQColor(clWindow));
    } else if (readOnlyColumn) {
        const TColor base = FromQColor(ToQColor(emptyList ? clWindow : clBtnFace));
        // The XOR needs plain RGB values, hence the way through QColor first. It flips the low
        // five bits of each channel: white FFFFFF becomes E0E0E0, and F0F0F0 becomes EFEFEF.
        c.Brush = highlighted ? (base ^ 0x1F1F1F) : base;
    }
    return c;
}

TfrmParam::TfrmParam(QWidget* parent, const QString& name) : TForm(parent, name)
{
    SetCaption(QStringLiteral("Parameter bearbeiten"));
    qParam = std::make_unique<TZQuery>();
    qParam->Connection = AppContext().DB;
    qParam->Name = QStringLiteral("qParam");
    qParam->SQL.SetText(QStringLiteral("SELECT * FROM param ORDER BY parname"));
    qParam->BeforePost = [this](TDataSet* ds) { qParamBeforePost(ds); };
    qParam->OnNewRecord = [this](TDataSet* ds) { qParamNewRecord(ds); };
    AttachGenericHandlers(*qParam, false);
    // The shared delete and cancel questions, as every list of the program has them.
    qParam->BeforeDelete = [](TDataSet* ds) { qryBeforeDelete(ds); };
    qParam->BeforeCancel = [](TDataSet* ds) { qryBeforeCancel(ds); };
    dsParam = new TDataSource(qParam.get(), QStringLiteral("dsParam"));
    // The handlers use buttons and the info label that are created further down. That works
    // because the query stays closed until FormShow.
    dsParam->OnStateChange = [this](TDataSource*) { UpdateButtons(); };
    dsParam->OnDataChange = [this](TDataSource*, TField*) {
        if (qParam->Active() && !qParam->IsEmpty())
            lbInfo->setText(QStringLiteral("ID %1   %2").arg(qParam->FieldByName(QStringLiteral("ID"))->AsString(),
                                                            qParam->FieldByName(QStringLiteral("AendDatum"))->AsString()));
        else
            lbInfo->clear();
    };

    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto tool = [&](QToolButton*& b, const char* name, const QString& text) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(text);
        bar->addWidget(b);
    };
    tool(spNew, "spNew", QStringLiteral("Neuer Datensatz"));
    tool(spSave, "spSave", QStringLiteral("Speichere Datensatz"));
    tool(spAbort, "spAbort", QStringLiteral("Eingabe abbrechen"));
    tool(spDelete, "spDelete", QStringLiteral("Lösche Datensatz"));
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    bar->addStretch();
    bar->addWidget(lbInfo);
    lay->addLayout(bar);

    auto* top = new QWidget(this);
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    auto edit = [&](TDBEdit*& e, const char* name, const char* field, QWidget* parent) {
        e = new TDBEdit(parent, QLatin1String(name));
        e->SetDataSource(dsParam);
        e->SetDataField(QLatin1String(field));
    };
    auto label = [&](QLabel*& l, const char* name, const QString& text, QWidget* parent) {
        l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
    };
    QLabel* lbParNr = nullptr;
    label(lbParNr, "lbParNr", QStringLiteral("Parameter Nr / Name:"), top);
    edit(edParNr, "edParNr", "ParNr", top);
    edParNr->setFocusPolicy(Qt::NoFocus);
    edParNr->setMaximumWidth(80);
    edit(edParName, "edParName", "ParName", top);
    grid->addWidget(lbParNr, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(edParNr);
    nameRow->addWidget(edParName, 1);
    grid->addLayout(nameRow, 0, 1);
    panValText = new QWidget(top);
    panValText->setObjectName(QStringLiteral("panValText"));
    auto* tl = new QHBoxLayout(panValText);
    tl->setContentsMargins(0, 0, 0, 0);
    // The label sits beside the panel in the grid layout and not inside it, so FormShow has to
    // hide both.
    label(lbValText, "lbValText", QStringLiteral("ValText:"), top);
    edit(edValText, "edValText", "ValText", panValText);
    tl->addWidget(edValText);
    grid->addWidget(lbValText, 1, 0);
    grid->addWidget(panValText, 1, 1);
    panValInt = new QWidget(top);
    panValInt->setObjectName(QStringLiteral("panValInt"));
    auto* il = new QHBoxLayout(panValInt);
    il->setContentsMargins(0, 0, 0, 0);
    label(lbValInt, "lbValInt", QStringLiteral("ValInt:"), top);
    edit(edValInt, "edValInt", "ValInt", panValInt);
    label(lbValFloat, "lbValFloat", QStringLiteral("ValFloat:"), panValInt);
    edit(edValFloat, "edValFloat", "ValFloat", panValInt);
    il->addWidget(edValInt);
    il->addWidget(lbValFloat);
    il->addWidget(edValFloat);
    il->addStretch();
    grid->addWidget(lbValInt, 2, 0);
    grid->addWidget(panValInt, 2, 1);
    panValMemo = new QWidget(top);
    panValMemo->setObjectName(QStringLiteral("panValMemo"));
    auto* ml = new QHBoxLayout(panValMemo);
    ml->setContentsMargins(0, 0, 0, 0);
    label(lbValMemo, "lbValMemo", QStringLiteral("ValMemo:"), top);
    dbMemo = new TDBMemo(panValMemo, QStringLiteral("dbMemo"));
    dbMemo->SetDataSource(dsParam);
    dbMemo->SetDataField(QStringLiteral("ValMemo"));
    ml->addWidget(dbMemo);
    grid->addWidget(lbValMemo, 3, 0, Qt::AlignTop);
    grid->addWidget(panValMemo, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    grd = new TDBGrid(split, QStringLiteral("grd"));
    grd->SetDataSource(dsParam);
    grd->SetOptions(grd->Options() | dgRowHighlight);
    AttachGridHandlers(grd);
    grd->OnTitleClick = grdTitleClick;
    grd->OnDrawColumnCell = [this](TDBGrid* g, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                   TGridCanvas& canvas) { grdDrawColumnCell(g, rect, dataCol, field, state, canvas); };
    split->addWidget(grd);
    lay->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Qt makes push buttons in a dialog react to Enter by default; here Enter in an edit could
    // then save and close the form.
    btnClose->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    lay->addLayout(bottom);

    connect(spNew, &QToolButton::clicked, this, Guarded([this] { spNewClick(); }));
    connect(spSave, &QToolButton::clicked, this, Guarded([this] { spSaveClick(); }));
    connect(spAbort, &QToolButton::clicked, this, Guarded([this] { spAbortClick(); }));
    connect(spDelete, &QToolButton::clicked, this, Guarded([this] { spDeleteClick(); }));
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));
    // The form sees these keys before its edits do (a line edit's own Ctrl+A included).
    new TKeyPreview(this, {{Qt::Key_A, [this] { spAbortClick(); }},
                           {Qt::Key_D, [this] { spAbortClick(); }},
                           {Qt::Key_N, [this] { spNewClick(); }},
                           {Qt::Key_Q, [this] { btnCloseClick(); }},
                           {Qt::Key_R, [this] { RefreshQuery(qParam.get()); }},
                           {Qt::Key_S, [this] { spSaveClick(); }}});
    resize(620, 480);
    FormCreated();
    // The query is still closed here, so this disables all four tool buttons.
    UpdateButtons();
}

// Defined here and not in the header, where TZQuery is only declared: the unique_ptr needs the
// complete type to delete the query.
TfrmParam::~TfrmParam() = default;

void TfrmParam::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Showing a hidden form again brings another show event. The flag keeps FormShow to the first
    // one, so later changes of ParNr or the Show flags take effect only when FormShow is called
    // directly.
    if (!shown_) {
        shown_ = true;
        CallGuarded([this] { FormShow(); });
    }
}

// Turns the opener's settings into the layout, the query and the field properties. The field
// settings come after Open, because they work on the fields of the reopened query.
void TfrmParam::FormShow()
{
    TRACE(QStringLiteral("TfrmParam.FormShow"));
    panValText->setVisible(ShowValText);
    lbValText->setVisible(ShowValText);
    panValInt->setVisible(ShowValInt || ShowValFloat);
    lbValInt->setVisible(ShowValInt || ShowValFloat);
    edValInt->setVisible(ShowValInt);
    lbValFloat->setVisible(ShowValFloat);
    edValFloat->setVisible(ShowValFloat);
    panValMemo->setVisible(ShowValMemo);
    lbValMemo->setVisible(ShowValMemo);
    qParam->Close();
    qParam->SetReadOnly(AppContext().ReadOnlyMode);
    qParam->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=") + QString::number(ParNr) +
                        QStringLiteral(" ORDER BY ValText, ValInt"));
    qParam->Open();
    // Ties each value column to its flag and its label, so the grid title follows the caption the
    // opener gave the label: "ValText:" becomes the title "ValText".
    const struct {
        const char* field;
        bool shown;
        QLabel* label;
    } columns[] = {{"ValText", ShowValText, lbValText}, {"ValInt", ShowValInt, lbValInt},
                   {"ValFloat", ShowValFloat, lbValFloat}, {"ValMemo", ShowValMemo, lbValMemo}};
    for (const auto& c : columns) {
        TField* f = qParam->FieldByName(QLatin1String(c.field));
        f->SetVisible(c.shown);
        f->SetDisplayLabel(WithoutColon(c.label->text()));
    }
    // Line breaks of the memo show as pilcrows in the grid.
    qParam->FieldByName(QStringLiteral("ValMemo"))->OnGetText = qBeschreibungGetText;
    // The lookup may come back empty: a column the table does not have is skipped.
    for (const char* hidden : {"ID", "Land", "IDGUID", "IDGUIDT"})
        if (TField* f = qParam->FindField(QLatin1String(hidden))) f->SetVisible(false);
    // Also gives the column the read-only colour in grdDrawColumnCell; qParamNewRecord lifts the
    // flag while it fills a new row.
    qParam->FieldByName(QStringLiteral("ParNr"))->SetReadOnly(true);
    const bool named = !FixedName.isEmpty();
    // A fixed name says nothing new in every row: its column gives way to the values.
    if (named) qParam->FieldByName(QStringLiteral("ParName"))->SetDisplayWidth(15);
    qParam->FieldByName(QStringLiteral("ParName"))->SetReadOnly(named);
    edParName->setFocusPolicy(named ? Qt::NoFocus : Qt::StrongFocus);
    UpdateButtons();
}

// Editing means any state but browse, so a row being inserted counts too. New and delete wait
// until the pending row is saved or cancelled. The key shortcuts call the click methods without
// looking at the buttons, so those methods check for themselves.
void TfrmParam::UpdateButtons()
{
    const bool open = qParam && qParam->Active();
    const bool editing = open && qParam->State() != dsBrowse;
    const bool writable = open && !qParam->ReadOnly() && !AppContext().ReadOnlyMode;
    spSave->setEnabled(editing);
    spAbort->setEnabled(editing);
    spNew->setEnabled(writable && !editing);
    spDelete->setEnabled(writable && !editing && !qParam->IsEmpty());
}

void TfrmParam::grdDrawColumnCell(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                  TGridCanvas& canvas)
{
    const bool readOnly = field && (field->ReadOnly() || qParam->ReadOnly());
    const TParamCellColors c =
        ParamCellColors(state.Selected || state.Focused, state.Highlighted, readOnly, !qParam->Active() || qParam->IsEmpty());
    if (c.Brush != clNone) canvas.BrushColor = c.Brush;
    if (c.Font != clNone) canvas.FontColor = c.Font;
    // Comes after the cell colours, so that the sort shading meets them on the canvas, and before
    // FillRect, which paints with the brush colour set by then.
    SetGridDrawColorSort(grid, field, state, canvas);
    canvas.FillRect(rect);
    grid->DefaultDrawColumnCell(rect, dataCol, field, state);
}

// Gives the new row the number, and the name if it is fixed. FormShow has made these fields
// read-only, so the flags are lifted for the assignment and then put back as they were: without a
// fixed name ParName was writable and stays so.
void TfrmParam::qParamNewRecord(TDataSet* ds)
{
    TField* nr = ds->FieldByName(QStringLiteral("ParNr"));
    TField* name = ds->FieldByName(QStringLiteral("ParName"));
    const bool nrRO = nr->ReadOnly(), nameRO = name->ReadOnly();
    nr->SetReadOnly(false);
    name->SetReadOnly(false);
    nr->SetAsInteger(ParNr);
    if (!FixedName.isEmpty()) name->SetAsString(FixedName);
    nr->SetReadOnly(nrRO);
    name->SetReadOnly(nameRO);
}

// Runs the shared qryBeforePost first, then the check of the required fields, then the duplicate
// search, which may need a query.
void TfrmParam::qParamBeforePost(TDataSet* ds)
{
    qryBeforePost(ds);
    // A refused row stays in edit mode and the user is told why.
    auto refuse = [](const QString& text, QWidget* edit) {
        MessageDlg(text, mtWarning, mbOK);
        if (edit && edit->isVisible() && edit->isEnabled()) edit->setFocus();
        ErrMsgClear();
        Abort();
    };
    if (ds->FieldByName(QStringLiteral("ParName"))->AsString().isEmpty() ||
        ds->FieldByName(QStringLiteral("ParNr"))->AsInteger() < 1)
        refuse(LangConstText(57), edParName);
    // A row not stored yet has a NULL ID and passes an empty QVariant, which makes
    // ParamDuplicateColumn compare with all rows of the number.
    const TField* id = ds->FieldByName(QStringLiteral("ID"));
    const QString column =
        ParamDuplicateColumn(*qParam->Connection, ParNr, id->IsNull() ? QVariant() : QVariant(id->AsLargeInt()), Unique,
                             ds->FieldByName(QStringLiteral("ParName"))->Value(), ds->FieldByName(QStringLiteral("ValText"))->Value(),
                             ds->FieldByName(QStringLiteral("ValInt"))->Value());
    if (column.isEmpty()) return;
    QWidget* edit = column == QLatin1String("ParName") ? static_cast<QWidget*>(edParName)
                  : column == QLatin1String("ValText") ? static_cast<QWidget*>(edValText)
                                                       : static_cast<QWidget*>(edValInt);
    // ParName has no label of its own, as lbParNr serves number and name together; the others take
    // the caption the opener may have set.
    const QString caption = column == QLatin1String("ParName") ? QStringLiteral("Name")
                          : WithoutColon((column == QLatin1String("ValText") ? lbValText : lbValInt)->text());
    refuse(QStringLiteral("\"%1\" ist schon bei einem anderen Eintrag vergeben.").arg(caption), edit);
}

void TfrmParam::spNewClick()
{
    if (AppContext().ReadOnlyMode || !qParam->Active() || qParam->ReadOnly()) return;
    qParam->Append();
}

// Does nothing without a pending change, so btnCloseClick can call it in any state.
void TfrmParam::spSaveClick()
{
    if (qParam->Active() && qParam->State() != dsBrowse) qParam->Post();
}

// The A and D keys both end here, so D discards an entry and does not delete the row.
void TfrmParam::spAbortClick()
{
    if (qParam->Active() && qParam->State() != dsBrowse) qParam->Cancel();
}

void TfrmParam::spDeleteClick()
{
    if (AppContext().ReadOnlyMode || !qParam->Active() || qParam->IsEmpty()) return;
    qParam->Delete();
}

// Closing saves a pending row first. When qParamBeforePost refuses it, the exception leaves this
// method before the modal result is set, and the form stays open with the row still in edit.
void TfrmParam::btnCloseClick()
{
    spSaveClick();
    SetModalResult(mrClose);
    hide();
}
