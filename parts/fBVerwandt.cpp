/*
 * Lets the user put a part variant into a group of related or substitute parts, take it out again,
 * and maintain the groups themselves. The caller sets VerwandtVarianteID, optionally
 * VerwandtGruppeID, and shows the form modally; FormShow then positions the group list. qVerwandt
 * is the master: its AfterScroll reopens qBauteil with the members of the current group, and the
 * data events of both sources lead to SetButtons. Edits to a group pass through
 * qVerwandtBeforePost and qVerwandtBeforeDelete, which can veto them. The chosen membership is not
 * written here: the caller gets mrOK with the group's ID, or mrNo with 0.
 */
#include "parts/fBVerwandt.h"

#include "db/Navigate.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/SqlLike.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Buttons start disabled; SetButtons enables them according to the state of the group list. The
// object name is set apart from the visible text.
QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setEnabled(false);
    return b;
}
}  // namespace

TfrmBVerwandt::TfrmBVerwandt(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmBVerwandt")), dsVerwandt(&qVerwandt, QStringLiteral("dsVerwandt")),
      dsBauteil(&qBauteil, QStringLiteral("dsBauteil")), db_(db)
{
    TRACE(QStringLiteral("TfrmBVerwandt.FormCreate"));
    SetCaption(QStringLiteral("Ersatz/Verwandte Bauteile"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // A connection passed in wins, then the one of the application context, then the default
    // connection. Both queries and the helper queries of the handlers use db_, so it must be
    // settled before they are set up.
    if (!db_) db_ = AppContext().DB ? AppContext().DB : DefaultConnection();
    resize(820, 560);

    qVerwandt.Name = QStringLiteral("qVerwandt");
    qVerwandt.Connection = db_;
    qVerwandt.SQL.SetText(QStringLiteral("SELECT * FROM bauteilverwandt\nORDER BY Bezeichnung"));
    qBauteil.Name = QStringLiteral("qBauteil");
    qBauteil.Connection = db_;
    // Members of one group, bound through VID. The left joins keep a variant in the list even when
    // it has no housing or manufacturer; an inner join would hide it and make the group look
    // empty, which SetButtons takes as permission to delete.
    qBauteil.SQL.SetText(QStringLiteral(
        "SELECT v.Bauteil_ID, v.ID AS BauteilVariante_ID, b.Bezeichnung AS Bauteil,\n"
        "v.Bezeichnung AS Variante,\n"
        "g.Bezeichnung AS Gehause,\n"
        "v.ArtikelNr, v.ArtikelNr2, v.Barcode,\n"
        "a.Bezeichnung AS Hersteller\n"
        "FROM bauteilvariante v\n"
        "LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)\n"
        "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\n"
        "LEFT JOIN adr a ON (a.ID = v.Adr_ID)\n"
        "WHERE v.BauteilVerwandt_ID = :VID"));
    // Posting and deleting are not in these masks: qVerwandtBeforePost and qVerwandtBeforeDelete
    // call the generic handlers themselves, at the point where their own checks are done.
    AttachGenericEvents(&qVerwandt, geOpen | geCancel | geClose | geRefresh);
    AttachGenericEvents(&qBauteil, geOpen | geClose);

    auto* top = new QGridLayout;
    auto label = [this, top](const QString& text, QWidget* buddy, int r, int c) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        top->addWidget(l, r, c);
    };
    edBauteil = new QLineEdit(this);
    edBauteil->setObjectName(QStringLiteral("edBauteil"));
    edBauteil->setReadOnly(true);
    edBauteil->setStyleSheet(QStringLiteral("QLineEdit{background: palette(button);}"));
    edGFilter = new QLineEdit(this);
    edGFilter->setObjectName(QStringLiteral("edGFilter"));
    DBEdit1 = new TDBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->SetDataSource(&dsVerwandt);
    DBEdit1->SetDataField(QStringLiteral("Bezeichnung"));
    DBEdit1->SetReadOnly(true);
    label(QStringLiteral("Bauteil:"), edBauteil, 0, 0);
    top->addWidget(edBauteil, 0, 1, 1, 3);
    label(QStringLiteral("Filter Gruppe:"), edGFilter, 1, 0);
    top->addWidget(edGFilter, 1, 1);
    label(QStringLiteral("Gewählte Gruppe:"), DBEdit1, 1, 2);
    top->addWidget(DBEdit1, 1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* panVGruppe = new QGroupBox(QStringLiteral("Gruppen"), split);
    panVGruppe->setObjectName(QStringLiteral("panVGruppe"));
    auto* gl = new QVBoxLayout(panVGruppe);
    auto* bar = new QHBoxLayout;
    spVNew = Tool(panVGruppe, "spVNew", QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spVSave = Tool(panVGruppe, "spVSave", QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spVDelete = Tool(panVGruppe, "spVDelete", QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    spVAbort = Tool(panVGruppe, "spVAbort", QStringLiteral("Abbruch"), QStringLiteral("Eingabe abbrechen"));
    for (QToolButton* b : {spVNew, spVSave, spVDelete, spVAbort}) bar->addWidget(b);
    bar->addStretch(1);
    gl->addLayout(bar);
    auto* fields = new QHBoxLayout;
    DBEdit2 = new TDBEdit(panVGruppe, QStringLiteral("DBEdit2"));
    DBEdit2->SetDataSource(&dsVerwandt);
    DBEdit2->SetDataField(QStringLiteral("Bezeichnung"));
    dbtID = new TDBText(panVGruppe, QStringLiteral("dbtID"));
    dbtID->SetDataSource(&dsVerwandt);
    dbtID->SetDataField(QStringLiteral("ID"));
    dbtID->setMinimumWidth(40);
    auto* lbGBez = new QLabel(QStringLiteral("Bezeichnung:"), panVGruppe);
    lbGBez->setObjectName(QStringLiteral("lbGBez"));
    lbGBez->setBuddy(DBEdit2);
    auto* lbID = new QLabel(QStringLiteral("ID:"), panVGruppe);
    lbID->setObjectName(QStringLiteral("lbID"));
    fields->addWidget(lbGBez);
    fields->addWidget(DBEdit2, 1);
    fields->addWidget(lbID);
    fields->addWidget(dbtID);
    gl->addLayout(fields);
    grdVerw = new TDBGrid(panVGruppe, QStringLiteral("grdVerw"));
    grdVerw->SetDataSource(&dsVerwandt);
    gl->addWidget(grdVerw, 1);

    auto* panVBauteile = new QGroupBox(QStringLiteral("Bauteile in der Gruppe"), split);
    panVBauteile->setObjectName(QStringLiteral("panVBauteile"));
    auto* bl = new QVBoxLayout(panVBauteile);
    DBGrid2 = new TDBGrid(panVBauteile, QStringLiteral("DBGrid2"));
    DBGrid2->SetDataSource(&dsBauteil);
    DBGrid2->SetReadOnly(true);
    DBGrid2->SetOptions(DBGrid2->Options() | dgRowSelect);
    bl->addWidget(DBGrid2);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({380, 420});

    btnOK = new QPushButton(QStringLiteral("In Gruppe aufnehmen"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnRemove = new QPushButton(QStringLiteral("Aus Gruppe entfernen"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    // In a Qt dialog an auto-default button reacts to Enter pressed in an edit field. Turned off,
    // Enter in the filter cannot take the variant into a group by accident.
    for (QPushButton* b : {btnOK, btnCancel, btnRemove}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    lay->addLayout(buttons);

    // Runs after each open, as the fields belong to the opened result. FindField with a null check
    // lets a missing column pass, since SELECT * takes whatever the table has. ID is read-only
    // because the grid allows editing.
    qVerwandt.AfterOpen = [this](TDataSet* ds) {
        for (const char* hidden : {"IDGUID", "IDGUIDT", "AendDatum"})
            if (TField* f = ds->FindField(QLatin1String(hidden))) f->SetVisible(false);
        if (TField* f = ds->FindField(QStringLiteral("ID"))) {
            f->SetReadOnly(true);
            f->SetDisplayWidth(5);
        }
        if (TField* f = ds->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(30);
    };
    // The IDs are hidden but stay in the result: DBGrid2DblClick reads them for its jump. The
    // umlaut goes into the display label only, so the column alias stays plain ASCII.
    qBauteil.AfterOpen = [](TDataSet* ds) {
        for (const char* hidden : {"Bauteil_ID", "BauteilVariante_ID"})
            if (TField* f = ds->FindField(QLatin1String(hidden))) f->SetVisible(false);
        if (TField* f = ds->FindField(QStringLiteral("Gehause"))) f->SetDisplayLabel(QStringLiteral("Gehäuse"));
    };
    // Master-detail link. The member query is closed before VID changes and reopened so that it
    // runs with the new value. Without a current group VID becomes 0; with the group list closed,
    // the member list stays closed too.
    qVerwandt.AfterScroll = [this](TDataSet*) {
        qBauteil.Close();
        qBauteil.ParamByName(QStringLiteral("VID"))->SetValue(CurrentGroup());
        if (qVerwandt.Active()) qBauteil.Open();
    };
    // Gives each new group its own GUID and time stamp, computed at the moment the record is
    // created. The read-only flag is lifted first so that the value can be set.
    qVerwandt.OnNewRecord = [](TDataSet* ds) {
        for (const auto& [name, value] : {qMakePair("IDGUID", QVariant(GetGUID(false))),
                                          qMakePair("IDGUIDT", QVariant(DateTimeToFloat(QDateTime::currentDateTime())))}) {
            TField* f = ds->FieldByName(QLatin1String(name));
            f->SetReadOnly(false);
            f->SetValue(value);
        }
    };
    qVerwandt.BeforePost = [this](TDataSet* ds) { qVerwandtBeforePost(ds); };
    qVerwandt.BeforeDelete = [this](TDataSet* ds) { qVerwandtBeforeDelete(ds); };
    // The buttons depend on both lists: saving and aborting on the edit state of the group,
    // deleting on whether the member list is empty. That is why dsBauteil reports here as well.
    dsVerwandt.OnDataChange = [this](TDataSource*, TField*) { SetButtons(); };
    dsVerwandt.OnStateChange = [this](TDataSource*) { SetButtons(); };
    dsBauteil.OnDataChange = [this](TDataSource*, TField*) { SetButtons(); };

    // Turns a member function into a slot that runs inside CallGuarded. Qt does not support
    // exceptions leaving a slot, and handlers here do raise them, for example through Abort() in
    // qVerwandtBeforePost. Connect new handlers the same way.
    auto guarded = [this](void (TfrmBVerwandt::*f)()) { return [this, f] { CallGuarded([&] { (this->*f)(); }); }; };
    connect(edGFilter, &QLineEdit::textChanged, this, guarded(&TfrmBVerwandt::edGFilterChange));
    connect(spVNew, &QToolButton::clicked, this, guarded(&TfrmBVerwandt::spVNewClick));
    connect(spVSave, &QToolButton::clicked, this, [this] { CallGuarded([&] { if (qVerwandt.IsEditing()) qVerwandt.Post(); }); });
    connect(spVDelete, &QToolButton::clicked, this, guarded(&TfrmBVerwandt::spVDeleteClick));
    connect(spVAbort, &QToolButton::clicked, this, guarded(&TfrmBVerwandt::spVAbortClick));
    connect(btnOK, &QPushButton::clicked, this, guarded(&TfrmBVerwandt::btnOKClick));
    connect(btnRemove, &QPushButton::clicked, this, guarded(&TfrmBVerwandt::btnRemoveClick));
    SetButtonResult(btnCancel, mrCancel);
    DBGrid2->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { DBGrid2DblClick(); }); };
    // Keys go to the form first, whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    setTabOrder(edGFilter, grdVerw);
    setTabOrder(grdVerw, DBEdit2);
    setTabOrder(DBEdit2, DBGrid2);
    setTabOrder(DBGrid2, btnOK);
    FormCreated();
}

TfrmBVerwandt::~TfrmBVerwandt()
{
    // The handlers are detached before the datasets close, because closing can fire them:
    // SetButtons would then work on a form being torn down, and AfterScroll could reopen qBauteil
    // just after it was closed.
    dsVerwandt.OnDataChange = nullptr;
    dsVerwandt.OnStateChange = nullptr;
    dsBauteil.OnDataChange = nullptr;
    qVerwandt.AfterScroll = nullptr;
    qBauteil.Close();
    qVerwandt.Close();
}

// ID of the group under the cursor, or 0 when the list is closed or empty. 0 means "no group"
// throughout the form. The cast is needed because the query is read through non-const methods.
qint64 TfrmBVerwandt::CurrentGroup() const
{
    auto& q = const_cast<TZQuery&>(qVerwandt);
    if (!q.Active() || q.IsEmpty()) return 0;
    return q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

void TfrmBVerwandt::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Qt sends a show event each time the window appears, for instance after being hidden. The
    // flag keeps FormShow to the first one, so a later event does not reload the list and move the
    // cursor.
    if (!shown_) {
        shown_ = true;
        CallGuarded([&] { FormShow(); });
    }
}

// Loads in a fixed order: first the variant, whose group decides the start position, then the
// group list, then the jump to that group, then its members.
void TfrmBVerwandt::FormShow()
{
    TRACE(QStringLiteral("TfrmBVerwandt.FormShow"));
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT b.Bezeichnung AS BBez, v.Bezeichnung AS VBez, g.Bezeichnung AS GBez, "
                                  "v.BauteilVerwandt_ID AS VID\nFROM bauteilvariante v\n"
                                  "LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)\n"
                                  "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\nWHERE v.ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(VerwandtVarianteID);
    q->Open();
    if (!q->IsEmpty()) {
        // Part, variant and housing in one line: "A", "B" and "C" become "A: B/C". If the variant
        // is not found, the field stays as it is and the caller's group is kept.
        edBauteil->setText(q->FieldByName(QStringLiteral("BBez"))->AsString() + QStringLiteral(": ") +
                           q->FieldByName(QStringLiteral("VBez"))->AsString() + QLatin1Char('/') +
                           q->FieldByName(QStringLiteral("GBez"))->AsString());
        // The variant's own group wins over the one used last.
        const qint64 own = q->FieldByName(QStringLiteral("VID"))->AsLargeInt();
        // A variant without a group keeps the caller's suggestion. With 5 from the caller and 8
        // stored at the variant, the list starts at 8. The public field is overwritten even if the
        // user cancels later, so callers must look at the modal result before using it.
        if (own > 0) VerwandtGruppeID = own;
    }
    qVerwandt.Open();
    if (VerwandtGruppeID > 0) qVerwandt.Locate(QStringLiteral("ID"), VerwandtGruppeID);
    // Called by hand so that the member list is filled in any case, even when there was no group
    // to locate or Locate did not move the cursor.
    if (qVerwandt.AfterScroll) qVerwandt.AfterScroll(&qVerwandt);
    grdVerw->scrollTo(grdVerw->currentIndex(), QAbstractItemView::PositionAtCenter);
    SetButtons();
}

// Derives the button states from the datasets alone and stores nothing, so it can be called at any
// time, also while a list is closed. In read-only mode neither new groups nor deletion are
// offered.
void TfrmBVerwandt::SetButtons()
{
    const bool open = qVerwandt.Active();
    const bool editing = open && qVerwandt.IsEditing();
    spVNew->setEnabled(open && !AppContext().ReadOnlyMode);
    spVSave->setEnabled(editing);
    spVAbort->setEnabled(editing);
    // A group that still has variants stays.
    spVDelete->setEnabled(open && !qVerwandt.IsEmpty() && (!qBauteil.Active() || qBauteil.IsEmpty()) &&
                          !AppContext().ReadOnlyMode);
}

// Does not filter the list despite the label: it moves the cursor to a matching group, ignoring
// case and accepting part of the name. With empty text or no match the cursor stays where it is. A
// move also changes the group that btnOKClick returns.
void TfrmBVerwandt::edGFilterChange()
{
    const QString text = edGFilter->text();
    if (text.isEmpty() || !qVerwandt.Active()) return;
    if (qVerwandt.Locate(QStringLiteral("Bezeichnung"), text, loCaseInsensitive | loPartialKey))
        grdVerw->scrollTo(grdVerw->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TfrmBVerwandt::spVNewClick()
{
    if (!qVerwandt.Active()) return;
    qVerwandt.Append();
    grdVerw->setFocus();
}

// While a group is being entered or changed, this discards the input instead of deleting the
// record; a further call then deletes.
void TfrmBVerwandt::spVDeleteClick()
{
    if (!qVerwandt.Active()) return;
    if (qVerwandt.IsEditing()) qVerwandt.Cancel();
    else if (!qVerwandt.IsEmpty()) qVerwandt.Delete();
}

void TfrmBVerwandt::spVAbortClick()
{
    if (qVerwandt.IsEditing()) qVerwandt.Cancel();
}

// Reports the group under the cursor, 0 if there is none. The field must be set before the modal
// result, which ends the dialog.
void TfrmBVerwandt::btnOKClick()
{
    VerwandtGruppeID = CurrentGroup();
    SetModalResult(mrOK);
}

// mrNo sets removal apart from mrCancel, where the membership is to stay untouched.
void TfrmBVerwandt::btnRemoveClick()
{
    VerwandtGruppeID = 0;
    SetModalResult(mrNo);
}

void TfrmBVerwandt::DBGrid2DblClick()
{
    // The jump leaves the dialog open.
    if (!qBauteil.Active() || qBauteil.IsEmpty()) return;
    const qint64 v = qBauteil.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    if (v > 0) Navigator().Go(TNavTarget::Variant, v, qBauteil.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt());
}

// Runs before a group is stored, new or changed. Abort() raises an exception that stops the post,
// so the record remains in edit mode unless it was cancelled here first.
void TfrmBVerwandt::qVerwandtBeforePost(TDataSet* ds)
{
    TField* name = ds->FieldByName(QStringLiteral("Bezeichnung"));
    // Trimming serves the test only: a name of nothing but blanks is refused, while blanks around
    // a real name are stored as typed.
    if (name->AsString().trimmed().isEmpty()) {
        ShowMessage(LangConstText(27));
        Abort();
    }
    // The name as typed, matched literally.
    auto q = CreateROQuery(db_);
    QString sql = QStringLiteral("SELECT ID FROM bauteilverwandt WHERE Bezeichnung LIKE :Bez") +
                  LikeEscapeClause(db_->Kind());
    // A changed group must not count as its own duplicate: saving group 7 under its old name would
    // otherwise find row 7 and be refused. A new record has no stored row to exclude.
    const bool editing = ds->State() == dsEdit;
    if (editing) sql += QStringLiteral(" AND ID <> :ID");
    q->SQL.SetText(sql);
    // Escaping keeps wildcards in the name from matching other groups: "5%" finds a group of
    // exactly that name, not each one starting with 5.
    q->ParamByName(QStringLiteral("Bez"))->SetValue(LikeEscape(name->AsString()));
    if (editing) q->ParamByName(QStringLiteral("ID"))->SetValue(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    q->Open();
    if (!q->IsEmpty()) {
        const qint64 existing = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        if (MessageDlg(LangConstText(151), LangConstText(152), mtWarning, mbYesNo) == mrYes) {
            // On Yes the entry is dropped before the jump to the existing group, so the cursor
            // does not leave a row still being edited. On No the entry stays open for another
            // name. Either way the Abort() below stops the post, as the duplicate must not be
            // stored.
            ds->Cancel();
            if (ds->Locate(QStringLiteral("ID"), existing))
                grdVerw->scrollTo(grdVerw->currentIndex(), QAbstractItemView::PositionAtCenter);
        }
        Abort();
    }
    // Last on purpose: the generic preparation is for a record that has passed the checks above.
    qryBeforePost(ds);
}

// Releases the members before the group row goes, so that no variant keeps pointing to a deleted
// group. The generic handler runs before the update: if it raises an exception, the variants keep
// their group.
void TfrmBVerwandt::qVerwandtBeforeDelete(TDataSet* ds)
{
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) Abort();
    qryBeforeDelete(ds);
    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilvariante SET BauteilVerwandt_ID = NULL WHERE BauteilVerwandt_ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    SQLExecute(*q);
}

// Returns true when the key is used up and must not reach a control. Ctrl combined with Alt or
// Shift is let through; on Windows AltGr arrives as Ctrl+Alt, so characters typed with it still
// get into the edit fields.
bool TfrmBVerwandt::FormKeyPress(int key, Qt::KeyboardModifiers mods)
{
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::ShiftModifier));
    if (ctrl) {
        switch (key) {
        // Takes the place of "select all" in the edit fields, because the form sees the key before
        // they do.
        case Qt::Key_A: spVAbortClick(); return true;
        case Qt::Key_D: spVDeleteClick(); return true;
        case Qt::Key_F:
            if (edGFilter->isEnabled() && edGFilter->isVisible()) edGFilter->setFocus();
            return true;
        case Qt::Key_N: spVNewClick(); return true;
        case Qt::Key_S:
            if (qVerwandt.IsEditing()) qVerwandt.Post();
            return true;
        default: return false;
        }
    }
    // The key counts as used even while a group is being edited. Passed on, it could reach the
    // default Escape handling of a Qt dialog, which closes it.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        // While a group is being typed, Escape never closes the dialog.
        if (!qVerwandt.IsEditing()) SetModalResult(mrCancel);
        return true;
    }
    return false;
}

// Handles keys that arrive at the form itself; those meant for a child control are caught earlier
// in eventFilter.
void TfrmBVerwandt::keyPressEvent(QKeyEvent* e)
{
    bool used = false;
    CallGuarded([&] { used = FormKeyPress(e->key(), e->modifiers()); });
    if (!used) TForm::keyPressEvent(e);
}

// Sees the key presses of the controls that existed at the end of the constructor, where the
// filter is installed. A control created later needs installEventFilter as well, or the shortcuts
// do not get priority there. Returning true keeps the key from the control.
bool TfrmBVerwandt::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        bool used = false;
        CallGuarded([&] { used = FormKeyPress(k->key(), k->modifiers()); });
        if (used) return true;
    }
    return TForm::eventFilter(watched, e);
}
