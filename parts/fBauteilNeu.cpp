/*
 * Matches the entered part, package and variant names against the database and, on OK, stores what
 * is missing in one transaction. FormShow does the first match with the caller's texts; after that
 * CheckData derives BauteilID, GehauseID and VariID anew from the fields on each edit, and sets
 * colours, radios, check boxes and btnOK to fit. Setting those widgets fires the same signals
 * again, so checking_ holds CheckData off meanwhile. btnOKClick repeats the check and writes
 * package, part and variant in that order, because the variant refers to the other two.
 */
#include "parts/fBauteilNeu.h"

#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "parts/TypTab.h"
#include "parts/fAuswahl.h"
#include "parts/fTypAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/forms/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const char* const kGreen = "#DFFFDF";  // a name that matches an existing record
const char* const kRed = "#FFC0C0";    // missing or conflicting input
const char* const kYellow = "#FFFFA0"; // the article number exists already
// A palette reference instead of a fixed colour, so a filled type field follows the current theme.
const char* const kFace = "palette(button)";

// The hint is more than a tooltip: the part and package pickers reuse it as the caption of the
// selection dialog.
QToolButton* Picker(QWidget* parent, const char* name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    return b;
}
}  // namespace

// Builds the widgets, connects them and loads the lookup data. The caller fills the input strings
// after construction, so matching them has to wait for FormShow.
TfrmBauteilNeu::TfrmBauteilNeu(QWidget* owner, TZConnection* db) : TForm(owner, QStringLiteral("frmBauteilNeu")), db_(db)
{
    TRACE(QStringLiteral("TfrmBauteilNeu.FormCreate"));
    SetCaption(QStringLiteral("Neues Bauteil anlegen"));
    if (!db_) db_ = AppContext().DB ? AppContext().DB : DefaultConnection();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // Lays out one line of the form: caption, field, picker button, and the widget showing what
    // will be created. A null picker or task leaves its cell empty.
    auto row = [this, grid](int r, const QString& caption, QWidget* edit, QWidget* picker, QWidget* task) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(edit);
        grid->addWidget(l, r, 0);
        grid->addWidget(edit, r, 1);
        if (picker) grid->addWidget(picker, r, 2);
        if (task) grid->addWidget(task, r, 3);
    };
    edBauteilBez = new QLineEdit(this);
    edBauteilBez->setObjectName(QStringLiteral("edBauteilBez"));
    spBauteilAusw = Picker(this, "spBauteilAusw", QStringLiteral("Auswahl Bauteil"));
    edBauteilTyp = new QLineEdit(this);
    edBauteilTyp->setObjectName(QStringLiteral("edBauteilTyp"));
    edBauteilTyp->setReadOnly(true);
    spBauteilTyp = Picker(this, "spBauteilTyp", QStringLiteral("Auswahl Typ"));
    edVBez = new QLineEdit(this);
    edVBez->setObjectName(QStringLiteral("edVBez"));
    cboVGehause = new QComboBox(this);
    cboVGehause->setObjectName(QStringLiteral("cboVGehause"));
    // Editable, so that a package the catalogue lacks can be typed. NoInsert keeps Enter from
    // adding the text to the list; the record is created in btnOKClick.
    cboVGehause->setEditable(true);
    cboVGehause->setInsertPolicy(QComboBox::NoInsert);
    spVGehAusw = Picker(this, "spVGehAusw", QStringLiteral("Auswahl Gehäuse"));
    edVArtikelNr = new QLineEdit(this);
    edVArtikelNr->setObjectName(QStringLiteral("edVArtikelNr"));
    rbBauteilNeu = new QRadioButton(QStringLiteral("Bauteil neu anlegen"), this);
    rbBauteilNeu->setObjectName(QStringLiteral("rbBauteilNeu"));
    rbBauteilExist = new QRadioButton(QStringLiteral("Bestehendes Bauteil nutzen"), this);
    rbBauteilExist->setObjectName(QStringLiteral("rbBauteilExist"));
    chkVari = new QCheckBox(QStringLiteral("Neu anlegen"), this);
    chkVari->setObjectName(QStringLiteral("chkVari"));
    chkGeh = new QCheckBox(QStringLiteral("Neu anlegen"), this);
    chkGeh->setObjectName(QStringLiteral("chkGeh"));
    // The common parent makes the two radio buttons exclusive to each other.
    auto* radios = new QWidget(this);
    auto* rl = new QVBoxLayout(radios);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(rbBauteilNeu);
    rl->addWidget(rbBauteilExist);

    row(0, QStringLiteral("Bauteil"), edBauteilBez, spBauteilAusw, radios);
    row(1, QStringLiteral("Typ"), edBauteilTyp, spBauteilTyp, nullptr);
    row(2, QStringLiteral("Variante"), edVBez, nullptr, chkVari);
    row(3, QStringLiteral("Gehäuse"), cboVGehause, spVGehAusw, chkGeh);
    row(4, QStringLiteral("ArtikelNr"), edVArtikelNr, nullptr, nullptr);
    lbArtExist = new QLabel(QStringLiteral("ArtikelNr bereits vorhanden!"), this);
    lbArtExist->setObjectName(QStringLiteral("lbArtExist"));
    lbArtExist->setStyleSheet(QStringLiteral("background-color: %1; padding: 2px 6px;").arg(QLatin1String(kYellow)));
    lbArtExist->hide();
    grid->addWidget(lbArtExist, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral("Neu"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);
    resize(560, 240);

    connect(btnOK, &QPushButton::clicked, this, [this] { CallGuarded([&] { btnOKClick(); }); });
    SetButtonResult(btnCancel, mrCancel);
    connect(spBauteilAusw, &QToolButton::clicked, this, [this] { CallGuarded([&] { spBauteilAuswClick(); }); });
    connect(spBauteilTyp, &QToolButton::clicked, this, [this] { CallGuarded([&] { spBauteilTypClick(); }); });
    connect(spVGehAusw, &QToolButton::clicked, this, [this] { CallGuarded([&] { spVGehAuswClick(); }); });
    // One slot serves the texts as well as the radios and check boxes. These show what CheckData
    // derived rather than take a choice: unticking chkGeh while an unknown package is entered runs
    // CheckData, which ticks it again.
    auto check = [this] { CallGuarded([&] { CheckData(); }); };
    for (QLineEdit* e : {edBauteilBez, edVBez, edVArtikelNr}) connect(e, &QLineEdit::textChanged, this, check);
    connect(cboVGehause, &QComboBox::currentTextChanged, this, check);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbBauteilNeu, rbBauteilExist, chkVari, chkGeh})
        connect(b, &QAbstractButton::toggled, this, check);

    for (TZQuery* q : {&qGeh, &qBaut, &qVari}) {
        q->Connection = db_;
        AttachGenericEvents(q, geOpen | gePost);
    }
    qGeh.Name = QStringLiteral("qGeh");
    qBaut.Name = QStringLiteral("qBaut");
    qVari.Name = QStringLiteral("qVari");
    qGeh.SQL.SetText(QStringLiteral("SELECT * FROM gehause ORDER BY Bezeichnung"));
    qBaut.SQL.SetText(QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung"));
    // The slots are connected already, so CheckData is held off until the lookups are loaded. qGeh
    // must be open before FillPackages walks through it, and LocateName needs both queries open.
    checking_ = true;
    qGeh.Open();
    qBaut.Open();
    Types.Load(db_);
    FillPackages();
    checking_ = false;
    FormCreated();
}

TfrmBauteilNeu::~TfrmBauteilNeu() = default;

// Replaces the whole style sheet of the widget; a null colour clears it and brings back the
// default look.
void TfrmBauteilNeu::Colour(QWidget* w, const char* colour)
{
    w->setStyleSheet(colour ? QStringLiteral("background-color: %1;").arg(QLatin1String(colour)) : QString());
}

// Refills the combo from qGeh and puts the typed text back, even when it matches no entry.
void TfrmBauteilNeu::FillPackages()
{
    const QString text = cboVGehause->currentText();
    // Clearing and refilling would otherwise emit currentTextChanged and run CheckData on a
    // half-filled list.
    const QSignalBlocker block(cboVGehause);
    cboVGehause->clear();
    // The empty entry carries ID 0, so "no package" can be found with findData like a real one.
    cboVGehause->addItem(QString(), qint64(0));
    for (qGeh.First(); !qGeh.Eof(); qGeh.Next())
        cboVGehause->addItem(qGeh.FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                             qGeh.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    cboVGehause->setCurrentText(text);
}

// On success q stands on the matching record, and the callers read its fields straight afterwards.
// An empty name never matches.
bool TfrmBauteilNeu::LocateName(TZQuery& q, const QString& name)
{
    // Exact, case ignored: "_" and "%" are ordinary characters of part names.
    return !name.isEmpty() && q.Locate(QStringLiteral("Bezeichnung"), name, loCaseInsensitive);
}

// Looks for a variant of the part in BauteilID, so that member must be set first. Case is ignored:
// "smd" finds "SMD", and stored then receives "SMD". Returns 0 and leaves stored alone when there
// is none.
qint64 TfrmBauteilNeu::FindVariant(const QString& name, QString* stored)
{
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM bauteilvariante WHERE Bauteil_ID=:B AND UPPER(Bezeichnung)=UPPER(:s1)"));
    q->ParamByName(QStringLiteral("B"))->SetAsInteger(BauteilID);
    q->ParamByName(QStringLiteral("s1"))->SetAsString(name);
    q->Open();
    if (q->IsEmpty()) return 0;
    if (stored) *stored = q->Fields(1)->AsString();
    return q->Fields(0)->AsLargeInt();
}

// Searches the variants of all parts, not just the current one, and both article number columns.
// The parameter appears twice in the SQL but is set once.
bool TfrmBauteilNeu::ArticleExists(const QString& number)
{
    if (number.isEmpty()) return false;
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilvariante WHERE UPPER(ArtikelNr)=UPPER(:s1) OR UPPER(ArtikelNr2)=UPPER(:s1)"));
    q->ParamByName(QStringLiteral("s1"))->SetAsString(number);
    q->Open();
    return !q->IsEmpty();
}

// This is a warning only: btnOK is not touched, so an article number that exists already can still
// be stored.
void TfrmBauteilNeu::ShowArticleWarning(const QString& number)
{
    const bool exists = ArticleExists(number);
    lbArtExist->setVisible(exists);
    Colour(edVArtikelNr, exists ? kYellow : nullptr);
}

void TfrmBauteilNeu::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // A widget gets a show event each time it is shown again. The flag limits FormShow to the
    // first one, so later events do not overwrite the user's entries with the caller's texts.
    if (!shown_) {
        shown_ = true;
        CallGuarded([&] { FormShow(); });
    }
}

// Takes over the caller's texts and makes the first match. Unlike CheckData it also writes the
// stored spelling of part, package and variant back into the public strings.
void TfrmBauteilNeu::FormShow()
{
    TRACE(QStringLiteral("TfrmBauteilNeu.FormShow"));
    // The setText calls below would each start CheckData while the other fields are still
    // unfilled.
    checking_ = true;
    edBauteilBez->setText(BauteilBez);
    cboVGehause->setCurrentText(VGehause);
    edVBez->setText(VBez);
    edVArtikelNr->setText(VArtikelNr);
    edBauteilTyp->clear();
    bool ok = true;
    // A name that is given but unknown passes here without a mark. BauteilID stays 0 and the type
    // field stays empty, which turns OK off further down until a type is picked.
    if (!BauteilBez.isEmpty() && LocateName(qBaut, BauteilBez)) {
        BauteilBez = qBaut.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        edBauteilBez->setText(BauteilBez);
        BauteilID = qBaut.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        TypID = qBaut.FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
        edBauteilTyp->setText(Types.Path(TypID));
    } else if (BauteilBez.isEmpty()) {
        Colour(edBauteilBez, kRed);
        ok = false;
    }
    // An existing part brings its own type, so the picker is open for new parts only.
    spBauteilTyp->setEnabled(BauteilID == 0);
    rbBauteilExist->setChecked(BauteilID > 0);
    rbBauteilNeu->setChecked(BauteilID == 0);
    if (!VGehause.isEmpty() && LocateName(qGeh, VGehause)) {
        VGehause = qGeh.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        GehauseID = qGeh.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        cboVGehause->setCurrentIndex(cboVGehause->findData(GehauseID));
        Colour(cboVGehause, kGreen);
    }
    chkGeh->setChecked(GehauseID == 0 && !VGehause.isEmpty());
    chkVari->setChecked(true);
    VariID = 0;
    // A new part cannot have variants yet, so the lookup is needed for a known part only. A hit is
    // a conflict, since this dialog creates variants: the field turns red and OK stays off.
    if (BauteilID > 0) {
        QString stored;
        VariID = FindVariant(VBez, &stored);
        if (VariID > 0) {
            VBez = stored;
            edVBez->setText(stored);
            chkVari->setChecked(false);
            Colour(edVBez, kRed);
            ok = false;
        }
    }
    if (!edBauteilTyp->text().isEmpty()) {
        Colour(edBauteilTyp, kFace);
    } else {
        Colour(edBauteilTyp, kRed);
        ok = false;
    }
    ShowArticleWarning(VArtikelNr);
    btnOK->setEnabled(ok);
    checking_ = false;
}

// Derives the IDs from the texts from scratch, so a match for an earlier text cannot linger. TypID
// is deliberately not cleared: if "R1" matched a part of type 12 and the user goes on to "R1x",
// which is unknown, type 12 stays as the type of the new part.
void TfrmBauteilNeu::CheckData()
{
    if (checking_) return;
    checking_ = true;
    // Clears the flag on every exit, also when a query throws; otherwise later edits would no
    // longer be checked.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{checking_};
    BauteilID = 0;
    VariID = 0;
    const QString name = edBauteilBez->text();
    if (!name.isEmpty()) {
        Colour(edBauteilBez, nullptr);
        if (LocateName(qBaut, name)) {
            BauteilID = qBaut.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            TypID = qBaut.FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
            edBauteilTyp->setText(Types.Path(TypID));
            Colour(edBauteilBez, kGreen);
        }
    } else {
        Colour(edBauteilBez, kRed);
    }
    spBauteilTyp->setEnabled(BauteilID == 0);
    // In an exclusive pair the active button cannot be switched off by itself. The call that
    // passes true decides and releases the other one.
    rbBauteilExist->setChecked(BauteilID > 0);
    rbBauteilNeu->setChecked(BauteilID == 0);
    bool ok = !edBauteilTyp->text().isEmpty() && TypID != 0;
    Colour(edBauteilTyp, ok ? kFace : kRed);

    Colour(cboVGehause, nullptr);
    GehauseID = 0;
    const QString package = cboVGehause->currentText();
    if (!package.isEmpty() && LocateName(qGeh, package)) {
        GehauseID = qGeh.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // Selecting the entry also replaces the typed text with the stored spelling, for example
        // "to92" with "TO92". The text change this causes is stopped by checking_.
        cboVGehause->setCurrentIndex(cboVGehause->findData(GehauseID));
        Colour(cboVGehause, kGreen);
    }
    chkGeh->setChecked(GehauseID == 0 && !package.isEmpty());

    // Without a known part there is nothing to collide with. Otherwise a variant of the same name
    // clears chkVari and blocks OK, and VariID holds the ID of that existing variant.
    if (BauteilID < 1) {
        chkVari->setChecked(true);
        Colour(edVBez, nullptr);
    } else if (const qint64 v = FindVariant(edVBez->text(), nullptr); v == 0) {
        chkVari->setChecked(true);
        Colour(edVBez, nullptr);
    } else {
        VariID = v;
        chkVari->setChecked(false);
        Colour(edVBez, kRed);
        ok = false;
    }
    ShowArticleWarning(edVArtikelNr->text());
    // OK needs a part name, a type and a variant name not yet taken for this part. Package and
    // article number may be empty.
    btnOK->setEnabled(ok && !name.isEmpty());
}

// Stores the missing records and closes the dialog with mrOK. On failure the IDs go back to their
// earlier values and the exception travels on.
void TfrmBauteilNeu::btnOKClick()
{
    TRACE(QStringLiteral("TfrmBauteilNeu.btnOKClick"));
    // Brings the IDs up to date with the fields once more, as they decide below which records get
    // created.
    CheckData();
    if (TypID == 0 || edBauteilBez->text().isEmpty() || !chkVari->isChecked()) return;  // stays open
    const qint64 partBefore = BauteilID, packageBefore = GehauseID, variantBefore = VariID;
    try {
        // Package, part and variant land together or not at all.
        TTransactionGuard tx(db_);
        const QString package = cboVGehause->currentText();
        if (GehauseID == 0 && !package.isEmpty() && chkGeh->isChecked()) {
            qGeh.Append();
            qGeh.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(package);
            qGeh.Post();
            // The new ID is read back after Post because the variant below refers to it; the same
            // holds for the part.
            GehauseID = qGeh.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        }
        if (BauteilID == 0 && rbBauteilNeu->isChecked()) {
            qBaut.Append();
            qBaut.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(edBauteilBez->text());
            qBaut.FieldByName(QStringLiteral("tree_typ_ID"))->SetAsInteger(TypID);
            qBaut.Post();
            BauteilID = qBaut.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        }
        if (BauteilID > 0 && chkVari->isChecked()) {
            // The statement is set on each run and supplies the columns for the insert. As
            // CheckData found no such variant, the result is normally empty before Append.
            qVari.Close();
            qVari.SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE Bauteil_ID=:B AND UPPER(Bezeichnung)=UPPER(:s1)"));
            qVari.ParamByName(QStringLiteral("B"))->SetAsInteger(BauteilID);
            qVari.ParamByName(QStringLiteral("s1"))->SetAsString(edVBez->text());
            qVari.Open();
            qVari.Append();
            qVari.FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(BauteilID);
            // Empty texts and a missing package leave their columns unset instead of storing an
            // empty string or 0.
            if (!edVBez->text().isEmpty()) qVari.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(edVBez->text());
            if (GehauseID > 0) qVari.FieldByName(QStringLiteral("Gehause_ID"))->SetAsInteger(GehauseID);
            if (!edVArtikelNr->text().isEmpty()) qVari.FieldByName(QStringLiteral("ArtikelNr"))->SetAsString(edVArtikelNr->text());
            qVari.Post();
            VariID = qVari.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            qVari.Close();
        }
        tx.Commit();
    } catch (...) {
        // Nothing was stored: the dialog shows the state before OK again.
        BauteilID = partBefore;
        GehauseID = packageBefore;
        VariID = variantBefore;
        qVari.Close();
        // Both queries may still hold rows appended before the failure. Rereading drops them, so
        // LocateName does not match a record that was never stored.
        CallGuarded([&] {
            qGeh.Refresh();
            qBaut.Refresh();
        });
        throw;
    }
    ClearListe(false);
    // Reached after a successful commit only; a failure has left through the throw above, without
    // setting a result.
    SetModalResult(mrOK);
}

// Takes an existing part from the selection dialog. The chosen ID serves to fetch name and type;
// BauteilID itself is set by CheckData, which finds the part by its name.
void TfrmBauteilNeu::spBauteilAuswClick()
{
    TfrmAuswahl dlg(this, db_);
    dlg.SelectMode = 3;
    dlg.BauteilID = BauteilID;
    dlg.SetCaption(spBauteilAusw->toolTip());
    if (dlg.ShowModal() != mrOK || dlg.BauteilID <= 0) return;
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT Bezeichnung, tree_typ_ID FROM bauteil WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(dlg.BauteilID);
    q->Open();
    if (q->IsEmpty()) return;
    edBauteilBez->setText(q->Fields(0)->AsString());  // runs CheckData
    // Follows setText so that the type of the chosen record has the last word over what CheckData
    // put there.
    TypID = q->Fields(1)->AsLargeInt();
    edBauteilTyp->setText(Types.Path(TypID));
}

// Lets the user choose the type of a new part. Cancelling, choosing nothing or choosing the same
// type again changes nothing.
void TfrmBauteilNeu::spBauteilTypClick()
{
    TfrmTypAuswahl dlg(this);
    FillTypTree(dlg.tvTyp, Types, false);
    QTreeWidgetItem* node = TypID > 0 ? FindTypNode(dlg.tvTyp, TypID) : nullptr;
    // Opens on the current type, or on the first top-level node when there is none or the tree
    // lacks it.
    dlg.tvTyp->setCurrentItem(node ? node : dlg.tvTyp->topLevelItem(0));
    dlg.ShowBild = true;
    dlg.LayoutNr = 1;
    if (dlg.ShowModal() != mrOK || dlg.SelectedID <= 0 || dlg.SelectedID == TypID) return;
    TypID = dlg.SelectedID;
    edBauteilTyp->setText(Types.Path(TypID));
    // edBauteilTyp is not connected to the check, so it has to be started here for the red mark to
    // go and OK to be enabled.
    CheckData();
}

// Chooses a package by ID and passes it on through the combo, whose text change makes CheckData
// look the package up again.
void TfrmBauteilNeu::spVGehAuswClick()
{
    TfrmAuswahl dlg(this, db_);
    dlg.SelectMode = 2;
    dlg.BauteilID = BauteilID;
    dlg.GehauseID = GehauseID;
    dlg.SetCaption(spVGehAusw->toolTip());
    if (dlg.ShowModal() != mrOK || dlg.GehauseID == GehauseID) return;
    GehauseID = dlg.GehauseID;
    // Searches the IDs stored with the entries. ID 0 finds the empty entry, so a result without a
    // package clears the text.
    const int i = cboVGehause->findData(GehauseID);
    if (i >= 0) cboVGehause->setCurrentIndex(i);  // runs CheckData
}
