/*
 * Runs a dialog that edits templates stored as param rows: the list and two edits bind to the
 * row's columns, while the grid shows the name and value pairs kept in ValMemo. A change of row
 * goes through dsParamDataChange to veBTecDataFill, which parses the memo; the way back is
 * veBTecDataExit, run on leaving the grid and before a post. Three members steer this: gridTag_
 * holds the ID the grid was filled for, loading_ mutes events the form causes itself, and
 * modified_ says the grid is ahead of the memo.
 */
#include "parts/fTecDataDef.h"

#include "common/FormBuild.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "parts/TecDataGrid.h"
#include "parts/uTecData.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TZConnection* MainDB() { return AppContext().DB ? AppContext().DB : DefaultConnection(); }
}  // namespace

TfrmTecDataDef::TfrmTecDataDef(QWidget* owner) : TForm(owner, QStringLiteral("frmTecDataDef"))
{
    SetCaption(QStringLiteral("TecData Defaultwerte"));
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint) & ~Qt::WindowContextHelpButtonHint);
    resize(640, 420);

    qParam = std::make_unique<TZQuery>(QStringLiteral("qParam"));
    qParam->Connection = MainDB();
    qParam->SetReadOnly(AppContext().ReadOnlyMode);
    AttachGenericEvents(qParam.get(), geOpen | geRefresh | geCancel | geDelete | geClose);
    using FT = TFieldType;
    struct Def {
        const char* name;
        FT type;
        int size;
        const char* label;
    };
    for (const Def& d : {Def{"ID", FT::ftLargeint, 0, nullptr}, Def{"ParNr", FT::ftInteger, 0, nullptr},
                         Def{"ParName", FT::ftString, 40, nullptr}, Def{"Land", FT::ftString, 5, nullptr},
                         Def{"ValText", FT::ftString, 250, "Bezeichnung"}, Def{"ValInt", FT::ftInteger, 0, "Rangfolge"},
                         Def{"ValFloat", FT::ftFloat, 0, nullptr}, Def{"ValMemo", FT::ftMemo, 0, nullptr},
                         Def{"AendDatum", FT::ftDateTime, 0, nullptr}, Def{"IDGUID", FT::ftString, 38, nullptr},
                         Def{"IDGUIDT", FT::ftFloat, 0, nullptr}}) {
        TField* f = qParam->AddField(QLatin1String(d.name), d.type, d.size);
        const bool shown = d.label != nullptr;
        f->SetVisible(shown);
        if (shown) {
            f->SetDisplayLabel(QString::fromUtf8(d.label));
            f->SetDisplayWidth(d.size > 0 ? 22 : 8);  // both columns fit the list's width
        }
        // Hidden fields are read-only except ValMemo, which veBTecDataExit fills from the grid.
        if (!shown && QLatin1String(d.name) != QLatin1String("ValMemo")) f->SetReadOnly(true);
    }
    dsParam = std::make_unique<TDataSource>(qParam.get(), QStringLiteral("dsParam"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("panTopAdrK"));
    auto* th = new QHBoxLayout(top);
    th->setContentsMargins(0, 0, 0, 0);
    auto button = [top, th](const char* name, const QString& caption, const QString& hint) {
        QToolButton* b = formbuild::Button(top, name, caption, hint);
        b->setEnabled(false);
        th->addWidget(b);
        return b;
    };
    spNew = button("spNew", QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spSave = button("spSave", QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spAbort = button("spAbort", QStringLiteral("Abbrechen"), QStringLiteral("Eingabe abbrechen"));
    spDelete = button("spDelete", QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    th->addSpacing(16);
    auto dbText = [&](const char* label, const char* name, const char* field) {
        auto* l = new QLabel(QString::fromUtf8(label), top);
        l->setObjectName(QStringLiteral("lb") + QLatin1String(name).mid(2));
        auto* t = new TDBText(top, QLatin1String(name));
        t->SetDataSource(dsParam.get());
        t->SetDataField(QLatin1String(field));
        t->setMinimumWidth(60);
        th->addWidget(l);
        th->addWidget(t);
        return t;
    };
    dbID = dbText("ID:", "dbID", "ID");
    dbDatum = dbText("Datum:", "dbDatum", "AendDatum");
    dbDatum->setMinimumWidth(130);
    th->addStretch(1);
    lay->addWidget(top);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    auto edit = [&](const char* name, const char* field) {
        auto* e = new TDBEdit(this, QLatin1String(name));
        e->SetDataSource(dsParam.get());
        e->SetDataField(QLatin1String(field));
        return e;
    };
    edValText = edit("edValText", "ValText");
    edValInt = edit("edValInt", "ValInt");
    edValInt->setAlignment(Qt::AlignRight);
    edValInt->setMaximumWidth(80);
    lbValText = new QLabel(QStringLiteral("Bezeichnung:"), this);
    lbValText->setObjectName(QStringLiteral("lbValText"));
    lbValText->setBuddy(edValText);
    lbValInt = new QLabel(QStringLiteral("Rangfolge:"), this);
    lbValInt->setObjectName(QStringLiteral("lbValInt"));
    lbValInt->setBuddy(edValInt);
    form->addRow(lbValText, edValText);
    form->addRow(lbValInt, edValInt);
    lay->addLayout(form);

    auto* split = new QSplitter(Qt::Horizontal, this);
    grd = new TDBGrid(split, QStringLiteral("grd"));
    grd->SetDataSource(dsParam.get());
    grd->SetReadOnly(true);
    grd->SetOptions(grd->Options() | dgRowSelect | dgRowHighlight);
    grd->setMinimumWidth(251);
    veBTecData = new TTecDataGrid(split);
    veBTecData->setObjectName(QStringLiteral("veBTecData"));
    veBTecData->setHorizontalHeaderLabels({QString(), QString()});
    veBTecData->verticalHeader()->hide();
    veBTecData->verticalHeader()->setDefaultSectionSize(veBTecData->fontMetrics().height() + 6);
    veBTecData->horizontalHeader()->setFixedHeight(veBTecData->fontMetrics().height() + 4);
    veBTecData->horizontalHeader()->setStretchLastSection(true);
    veBTecData->setColumnWidth(0, 170);
    veBTecData->setSelectionMode(QAbstractItemView::SingleSelection);
    veBTecData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    veBTecData->setItemDelegate(new TTecNameDelegate(veBTecData, [this](int row) { return NameChoices(row); }, this));
    veBTecData->installEventFilter(this);
    split->addWidget(grd);
    split->addWidget(veBTecData);
    split->setStretchFactor(1, 1);
    split->setSizes({251, 370});
    lay->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnClose);
    lay->addLayout(bottom);
    SetButtonResult(btnClose, mrClose);
    setTabOrder(edValText, edValInt);
    setTabOrder(edValInt, grd);
    setTabOrder(grd, veBTecData);
    setTabOrder(veBTecData, btnClose);
    for (QWidget* w : {static_cast<QWidget*>(edValText), static_cast<QWidget*>(edValInt), static_cast<QWidget*>(grd)})
        w->installEventFilter(this);

    auto buttons = [this](TDataSet*) { SetButtons(); };
    qParam->AfterOpen = buttons;
    qParam->AfterClose = buttons;
    qParam->AfterEdit = buttons;
    qParam->AfterInsert = buttons;
    // After a post, cancel or delete the grid holds nothing that still has to be written. With
    // modified_ left on, the next exit from the grid would put these cells into whichever row is
    // current then.
    qParam->AfterPost = [this](TDataSet*) {
        modified_ = false;
        SetButtons();
    };
    qParam->AfterCancel = qParam->AfterPost;
    qParam->AfterDelete = qParam->AfterPost;
    // ParNr and ParName are read-only, so they are unlocked just for filling. A new row needs
    // both: the list selects by ParNr, and qParamBeforePost refuses a row without them.
    qParam->OnNewRecord = [](TDataSet* ds) {
        for (const char* name : {"ParNr", "ParName"}) ds->FieldByName(QLatin1String(name))->SetReadOnly(false);
        ds->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(ParNr);
        ds->FieldByName(QStringLiteral("ParName"))->SetAsString(QLatin1String(ParName));
        for (const char* name : {"ParNr", "ParName"}) ds->FieldByName(QLatin1String(name))->SetReadOnly(true);
    };
    qParam->BeforePost = [this](TDataSet*) { qParamBeforePost(); };
    // While loading_ is set the form itself is moving data; a refill then could overwrite the cell
    // the user has just changed.
    dsParam->OnDataChange = [this](TDataSource*, TField*) {
        if (!loading_) CallGuarded([this] { dsParamDataChange(); });
    };
    // Before the row is written the grid goes into ValMemo.
    dsParam->OnUpdateData = [this](TDataSource*) { veBTecDataExit(); };

    auto guarded = [](auto fn) { return [fn] { CallGuarded(fn); }; };
    connect(spNew, &QToolButton::clicked, this, guarded([this] { spNewClick(); }));
    connect(spSave, &QToolButton::clicked, this, guarded([this] { spSaveClick(); }));
    connect(spAbort, &QToolButton::clicked, this, guarded([this] { spAbortClick(); }));
    connect(spDelete, &QToolButton::clicked, this, guarded([this] { spDeleteClick(); }));
    connect(veBTecData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { CallGuarded([this] { CellEdited(); }); });
    // A cell's editor is a child of the grid, so going from cell to editor does not count as
    // leaving. now is null when no widget of the application takes the focus, and that writes the
    // grid back too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        auto inGrid = [this](QWidget* w) { return w && (w == veBTecData || veBTecData->isAncestorOf(w)); };
        if (inGrid(old) && !inGrid(now)) CallGuarded([this] { veBTecDataExit(); });
    });
    FormCreated();
}

TfrmTecDataDef::~TfrmTecDataDef()
{
    // The handlers go first so that the post and close below do not refill a grid about to vanish.
    // BeforePost stays in place: an open edit is saved, not dropped, with the usual checks, and
    // qParamBeforePost still takes the grid into ValMemo.
    dsParam->OnDataChange = nullptr;
    dsParam->OnUpdateData = nullptr;
    CallGuarded([this] {
        if (qParam->IsEditing()) qParam->Post();
    });
    qParam->AfterClose = nullptr;
    qParam->BeforeClose = nullptr;
    qParam->Close();
}

void TfrmTecDataDef::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Opens on the first show; a later one finds the query active and keeps the current row.
    if (qParam->Active()) return;
    CallGuarded([this] {
        qParam->SetReadOnly(AppContext().ReadOnlyMode);
        qParam->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=%1 ORDER BY ValText, ValInt").arg(ParNr));
        qParam->Open();
        lbValText->setText(qParam->FieldByName(QStringLiteral("ValText"))->DisplayLabel() + QLatin1Char(':'));
        lbValInt->setText(qParam->FieldByName(QStringLiteral("ValInt"))->DisplayLabel() + QLatin1Char(':'));
        dsParamDataChange();
    });
}

// Save and cancel belong to a running edit, new and delete to the time between edits. The
// shortcuts in CommandKey do not look at these states, so the click methods make tests of their
// own.
void TfrmTecDataDef::SetButtons()
{
    const bool open = qParam->Active();
    const bool editing = qParam->IsEditing();
    const bool writable = open && !qParam->ReadOnly();
    spSave->setEnabled(editing);
    spAbort->setEnabled(editing);
    spNew->setEnabled(writable && !editing);
    spDelete->setEnabled(writable && !editing && !qParam->IsEmpty());
}

void TfrmTecDataDef::spNewClick()
{
    if (AppContext().ReadOnlyMode) return;
    qParam->Append();
    edValText->setFocus();
}

void TfrmTecDataDef::spSaveClick()
{
    if (qParam->IsEditing()) qParam->Post();
}

void TfrmTecDataDef::spAbortClick()
{
    // The cell editor is ended first: a change it still brings in would otherwise follow the
    // Cancel and put the row into edit again.
    veBTecData->EndEdit();
    if (qParam->IsEditing()) qParam->Cancel();
    // The row's ID is the same as before, so veBTecDataFill would return at once; -1 makes it read
    // the memo again.
    gridTag_ = -1;
    veBTecDataFill();
}

void TfrmTecDataDef::spDeleteClick()
{
    if (qParam->Active() && !qParam->IsEmpty()) qParam->Delete();
}

void TfrmTecDataDef::dsParamDataChange()
{
    const bool hasRow = qParam->Active() && (!qParam->IsEmpty() || qParam->State() == dsInsert);
    veBTecData->setEnabled(hasRow);
    veBTecDataFill();
}

// Fills when the ID differs from gridTag_ and otherwise returns: a refill for the same row would
// throw away cells not yet written. To reload the same row, set gridTag_ to -1 first, as
// spAbortClick and Ctrl+R do.
void TfrmTecDataDef::veBTecDataFill()
{
    if (!qParam->Active()) return;
    const qint64 id = qParam->IsEmpty() ? 0 : qParam->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id == gridTag_) return;
    // Noted before parsing, so a memo that cannot be read raises its message once and not at every
    // data change of this row.
    gridTag_ = id;
    loading_ = true;
    struct Done {
        TfrmTecDataDef* f;
        ~Done() { f->loading_ = false; }
    } done{this};
    // Done under loading_, so a change still sitting in the old row's editor is not booked as an
    // edit of the new row.
    veBTecData->EndEdit();
    veBTecData->setRowCount(0);
    if (!qParam->IsEmpty()) {
        const QString memo = qParam->FieldByName(QStringLiteral("ValMemo"))->AsString();
        TTecData data;
        try {
            data = ParseTecData(memo);
        } catch (const Exception&) {
            // With modified_ off, leaving the empty grid does not overwrite the unreadable memo.
            modified_ = false;
            throw;  // the parser's message reaches the user; the grid stays empty
        }
        for (const TTecDataAttr& a : data.Attributes) {
            const int r = veBTecData->rowCount();
            veBTecData->insertRow(r);
            veBTecData->setItem(r, 0, new QTableWidgetItem(a.Name));
            veBTecData->setItem(r, 1, new QTableWidgetItem(TecDataShowValue(a.Name, a.Value)));
        }
    }
    modified_ = false;
}

// Reads the definitions on each request, so names that a save has just added through
// AddTecDataDefs can be offered at once.
QStringList TfrmTecDataDef::NameChoices(int row) const
{
    return TecNameChoices(ReadTecDataDefs(qParam->Connection), veBTecData, row);
}

// Starts an edit or, on an empty list and if allowed, a new template. In read-only mode it returns
// without one, so a caller that writes must test IsEditing afterwards. loading_ is a plain flag
// cleared at the end, so do not call this inside a caller's own loading_ section.
void TfrmTecDataDef::PutIntoEdit(bool allowAppend)
{
    if (qParam->IsEditing() || AppContext().ReadOnlyMode) return;
    loading_ = true;
    struct Done {
        TfrmTecDataDef* f;
        ~Done() { f->loading_ = false; }
    } done{this};
    if (qParam->IsEmpty()) {
        if (allowAppend) qParam->Append();
    } else {
        qParam->Edit();
    }
}

// itemChanged also comes for cells the program sets, hence the test. The first real change puts
// the dataset into edit, which switches Save and Cancel on through AfterEdit.
void TfrmTecDataDef::CellEdited()
{
    if (loading_) return;
    modified_ = true;
    PutIntoEdit(true);
}

QStringList TfrmTecDataDef::GridNames() const
{
    QStringList names;
    for (int r = 0; r < veBTecData->rowCount(); ++r)
        if (QTableWidgetItem* n = veBTecData->item(r, 0); n && !n->text().trimmed().isEmpty()) names << n->text();
    return names;
}

// Reached when the focus leaves the grid, from OnUpdateData and from qParamBeforePost; once one
// call has written the grid, modified_ makes the next ones do nothing.
void TfrmTecDataDef::veBTecDataExit()
{
    // Comes before the test of modified_, because the cell it ends may be the first one changed.
    veBTecData->EndEdit();
    if (!modified_ || !qParam->Active()) return;
    PutIntoEdit(true);
    if (!qParam->IsEditing()) return;
    QVector<TTecDataAttr> rows;
    for (int r = 0; r < veBTecData->rowCount(); ++r) {
        QTableWidgetItem* n = veBTecData->item(r, 0);
        // A row without a name is dropped together with its value, so clearing the name removes
        // the row. A named row without a value item is kept with an empty text.
        if (!n || n->text().isEmpty()) continue;
        QTableWidgetItem* v = veBTecData->item(r, 1);
        rows.append({n->text(), v ? v->text().trimmed() : QString()});  // templates keep values as typed
    }
    loading_ = true;
    qParam->FieldByName(QStringLiteral("ValMemo"))->SetAsString(WriteTecData(rows));
    loading_ = false;
    modified_ = false;
}

// Checks come first and side effects last: EAbort from a check stops the post before
// AddTecDataDefs adds the grid's names to the known ones.
void TfrmTecDataDef::qParamBeforePost()
{
    qryBeforePost(qParam.get());
    if (qParam->FieldByName(QStringLiteral("ParName"))->AsString().isEmpty() ||
        qParam->FieldByName(QStringLiteral("ParNr"))->AsInteger() <= 0)
        throw EAbort();
    // A template needs a name of its own; other nameless templates do not block this one.
    const QString name = qParam->FieldByName(QStringLiteral("ValText"))->AsString();
    if (name.isEmpty()) {
        edValText->setFocus();
        throw EAbort();
    }
    auto q = CreateROQuery(qParam->Connection);
    QString sql = QStringLiteral("SELECT ValText FROM param WHERE ParNr=%1").arg(ParNr);
    // A stored row must leave itself out of the search, or it would find its own name and refuse
    // the save; a new one without an ID has nothing to leave out.
    const bool newRow = qParam->State() == dsInsert && qParam->FieldByName(QStringLiteral("ID"))->IsNull();
    if (!newRow) sql += QStringLiteral(" AND ID<>:ID");
    q->SQL.SetText(sql);
    if (!newRow) q->ParamByName(QStringLiteral("ID"))->SetValue(qParam->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    q->Open();
    // Compared here and not in the SQL, so the match is exact whatever the database's collation:
    // "Netzteil" and "netzteil" count as two names.
    for (q->First(); !q->Eof(); q->Next())
        if (q->Fields(0)->AsString() == name) {
            if (edValText->isEnabled()) edValText->setFocus();
            throw EAbort();
        }
    q->Close();
    veBTecDataExit();
    AddTecDataDefs(qParam->Connection, GridNames());
}

// Row -1 (nothing selected) and moves past either end do nothing: from row 0, delta -1 gives -1.
// The swap runs under loading_, so CellEdited skips it and its two steps follow by hand, with
// false because a move must not create a template.
void TfrmTecDataDef::MoveRow(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= veBTecData->rowCount() || veBTecData->rowCount() <= 2) return;
    loading_ = true;
    veBTecData->SwapRows(row, to);
    loading_ = false;
    modified_ = true;
    PutIntoEdit(false);
}

bool TfrmTecDataDef::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress) return TForm::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The dialog's keys come first, also where an edit has its own (Ctrl+A).
    if (CommandKey(k)) return true;
    if (watched != veBTecData) {
        if (IsQuoteKey(k->text())) return true;  // the name drop-down
        return TForm::eventFilter(watched, e);
    }
    if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
        const int row = veBTecData->SelectedRow();
        CallGuarded([&] { MoveRow(row, k->key() == Qt::Key_Up ? -1 : 1); });
        return true;
    }
    // Enter walks from the name to the value and from there to the next name. With three rows,
    // Enter in column 1 of row 2 adds row 3 and goes to its name. The row is inserted under
    // loading_, as an empty one is no change to save.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !veBTecData->Editing()) {
        const int row = qMax(0, veBTecData->currentRow());
        if (veBTecData->currentColumn() <= 0) {
            veBTecData->setCurrentCell(row, 1);
        } else {
            if (row >= veBTecData->rowCount() - 1) {
                loading_ = true;
                veBTecData->insertRow(veBTecData->rowCount());
                veBTecData->setItem(row + 1, 0, new QTableWidgetItem());
                veBTecData->setItem(row + 1, 1, new QTableWidgetItem());
                loading_ = false;
            }
            veBTecData->setCurrentCell(row + 1, 0);
        }
        return true;
    }
    return TForm::eventFilter(watched, e);
}

// True means the key is used up. handled starts out true and the default branch alone clears it,
// so Ctrl+A is taken even with no edit running, and a command that breaks off with an exception is
// not passed on as a plain key.
bool TfrmTecDataDef::CommandKey(QKeyEvent* e)
{
    if (e->modifiers() != Qt::ControlModifier) return false;
    bool handled = true;
    CallGuarded([&] {
        switch (e->key()) {
        case Qt::Key_A:
            if (qParam->IsEditing()) spAbortClick();
            break;
        case Qt::Key_D:
            spDeleteClick();
            break;
        case Qt::Key_N:
            spNewClick();
            break;
        case Qt::Key_Q:
            SetModalResult(mrClose);
            break;
        case Qt::Key_R:
            // Reset before Refresh because the current row keeps its ID, while its memo may have
            // changed in the database.
            gridTag_ = -1;
            qParam->Refresh();
            break;
        case Qt::Key_S:
            spSaveClick();
            break;
        default:
            handled = false;
        }
    });
    return handled;
}

// Gets the keys that arrive without passing eventFilter, for example while the close button has
// the focus.
void TfrmTecDataDef::keyPressEvent(QKeyEvent* e)
{
    if (CommandKey(e)) return e->accept();
    TForm::keyPressEvent(e);
}
