/*
 * Shows the names of a value series as a checkable preview and, once confirmed, hands the ticked
 * names, the type, the listed packages and the box to BauteilSerieAnlegen. A change of series,
 * factor, unit or prefix rebuilds the preview through UpdateList. Packages move from cboCase into
 * lstCase, whose items carry the database ID in Qt::UserRole. The type comes from the caller's
 * callbacks, so these must be set before the picker is used, and SetTyp is what unlocks
 * btnAnlegen.
 */
#include "parts/fBauteilErzeuge.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "parts/uBauteilSerie.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBauteilErzeuge::TfrmBauteilErzeuge(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmBauteilErzeuge")), db_(db)
{
    TRACE(QStringLiteral("TfrmBauteilErzeuge.FormCreate"));
    SetCaption(QStringLiteral("Bauteile automatisch generieren"));
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint) & ~Qt::WindowContextHelpButtonHint);
    // The connection is settled before the combos are filled below: the argument wins, then the
    // application's database, then the default connection.
    if (!db_) db_ = AppContext().DB ? AppContext().DB : DefaultConnection();
    resize(640, 520);

    auto combo = [this](const char* name, const QStringList& items, const QString& chosen) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        c->setCurrentText(chosen);
        return c;
    };
    auto edit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    cboReihe = combo("cboReihe", BauteilSerienNamen(), QStringLiteral("E24"));
    cboFaktor = combo("cboFaktor", {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")}, QStringLiteral("1"));
    // The empty entry between m and K stands for the plain unit without a multiplier and is passed
    // on as an empty string.
    cboEinheit = combo("cboEinheit",
                       {QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("µ"), QStringLiteral("m"), QString(),
                        QStringLiteral("K"), QStringLiteral("M"), QStringLiteral("G")},
                       QStringLiteral("K"));
    edEinheit = edit("edEinheit", QStringLiteral("Ohm"));
    edPrefix = edit("edPrefix", QStringLiteral("R"));
    edTyp = edit("edTyp", QString());
    edTyp->setReadOnly(true);
    edTyp->setStyleSheet(QStringLiteral("QLineEdit{background: palette(button);}"));
    spBauteilTyp = new QToolButton(this);
    spBauteilTyp->setObjectName(QStringLiteral("spBauteilTyp"));
    spBauteilTyp->setText(QStringLiteral("..."));
    spBauteilTyp->setToolTip(QStringLiteral("Auswahl Typ"));
    cboCase = combo("cboCase", {}, QString());
    cboCase->setMinimumContentsLength(16);
    spCaseAdd = new QToolButton(this);
    spCaseAdd->setObjectName(QStringLiteral("spCaseAdd"));
    spCaseAdd->setText(QStringLiteral("+"));
    spCaseAdd->setToolTip(QStringLiteral("Gehäuse hinzufügen"));
    spCaseAdd->setEnabled(false);
    cboKiste = combo("cboKiste", {}, QString());
    cboKiste->setMinimumContentsLength(16);

    auto* top = new QGridLayout;
    top->setHorizontalSpacing(6);
    // The buddy lets the caption's Alt letter move the focus to the field beside it.
    auto label = [this, top](const QString& text, QWidget* buddy, int r, int c) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        top->addWidget(l, r, c);
    };
    label(QStringLiteral("&Reihe"), cboReihe, 0, 0);
    top->addWidget(cboReihe, 0, 1);
    label(QStringLiteral("&Faktor"), cboFaktor, 0, 2);
    top->addWidget(cboFaktor, 0, 3);
    label(QStringLiteral("&Einheit"), cboEinheit, 0, 4);
    auto* unit = new QHBoxLayout;
    unit->addWidget(cboEinheit);
    unit->addWidget(edEinheit, 1);
    top->addLayout(unit, 0, 5);
    label(QStringLiteral("&Präfix"), edPrefix, 1, 0);
    top->addWidget(edPrefix, 1, 1);
    label(QStringLiteral("&Typ"), edTyp, 1, 2);
    auto* typ = new QHBoxLayout;
    typ->addWidget(edTyp, 1);
    typ->addWidget(spBauteilTyp);
    top->addLayout(typ, 1, 3, 1, 3);
    label(QStringLiteral("&Gehäuse"), cboCase, 2, 0);
    auto* cas = new QHBoxLayout;
    cas->addWidget(cboCase, 1);
    cas->addWidget(spCaseAdd);
    top->addLayout(cas, 2, 1, 1, 2);
    label(QStringLiteral("&Kiste"), cboKiste, 2, 3);
    top->addWidget(cboKiste, 2, 4, 1, 2);
    top->setColumnStretch(5, 1);

    lstVorschau = new QListWidget(this);
    lstVorschau->setObjectName(QStringLiteral("lstVorschau"));
    lstCase = new QListWidget(this);
    lstCase->setObjectName(QStringLiteral("lstCase"));
    lstCase->setToolTip(QStringLiteral("Doppelklick entfernt das Gehäuse"));
    auto* lists = new QHBoxLayout;
    lists->addWidget(lstVorschau, 1);
    lists->addWidget(lstCase, 1);

    btnAnlegen = new QPushButton(QStringLiteral("Anlegen"), this);
    btnAnlegen->setObjectName(QStringLiteral("btnAnlegen"));
    btnAnlegen->setEnabled(false);
    // Without auto-default the button does not become the default when it gets the focus, so Enter
    // goes to btnCancel instead of starting a run.
    btnAnlegen->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("&Schließen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAnlegen);
    buttons->addWidget(btnCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(lists, 1);
    lay->addLayout(buttons);

    // Appends one entry per row, with the text from column B and the ID as item data, so the SQL
    // must supply columns of these names. Existing entries stay, which the empty box entry below
    // relies on.
    auto fill = [this](QComboBox* c, const QString& sql) {
        auto q = CreateROQuery(db_);
        q->SQL.SetText(sql);
        q->Open();
        for (; !q->Eof(); q->Next())
            c->addItem(q->FieldByName(QStringLiteral("B"))->AsString(), q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    };
    fill(cboCase, QStringLiteral("SELECT ID, Bezeichnung AS B FROM gehause ORDER BY Bezeichnung"));
    // Qt selects the first entry added to an empty combo; going back to -1 makes the user pick a
    // package on purpose.
    cboCase->setCurrentIndex(-1);
    // Index 0 means "no box"; btnAnlegenClick turns it into ID 0.
    cboKiste->addItem(QString(), qint64(0));
    fill(cboKiste, QStringLiteral("SELECT ID, Bezeichnung AS B FROM kiste ORDER BY Bezeichnung"));
    // The signals are connected further down, so the first preview has to be built by hand.
    UpdateList();

    // Turns a member function into a slot that runs inside CallGuarded. The lambda takes no
    // arguments, so the same helper fits clicked, textChanged and currentIndexChanged.
    auto guarded = [this](auto f) { return [this, f] { CallGuarded([&] { (this->*f)(); }); }; };
    for (QComboBox* c : {cboReihe, cboFaktor, cboEinheit})
        connect(c, &QComboBox::currentIndexChanged, this, guarded(&TfrmBauteilErzeuge::UpdateList));
    for (QLineEdit* e : {edPrefix, edEinheit, edTyp})
        connect(e, &QLineEdit::textChanged, this, guarded(&TfrmBauteilErzeuge::UpdateList));
    for (QComboBox* c : {cboCase, cboKiste})
        connect(c, &QComboBox::currentIndexChanged, this, guarded(&TfrmBauteilErzeuge::cboCaseChange));
    connect(spBauteilTyp, &QToolButton::clicked, this, guarded(&TfrmBauteilErzeuge::spBauteilTypClick));
    connect(spCaseAdd, &QToolButton::clicked, this, guarded(&TfrmBauteilErzeuge::spCaseAddClick));
    connect(lstCase, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { CallGuarded([&] { lstCaseDblClick(lstCase->row(item)); }); });
    connect(btnAnlegen, &QPushButton::clicked, this, guarded(&TfrmBauteilErzeuge::btnAnlegenClick));
    SetButtonResult(btnCancel, mrCancel);
    // Each call puts its second widget directly after its first, so the chain has to be built from
    // front to back.
    setTabOrder(cboReihe, cboFaktor);
    setTabOrder(cboFaktor, cboEinheit);
    setTabOrder(cboEinheit, edEinheit);
    setTabOrder(edEinheit, edPrefix);
    setTabOrder(edPrefix, spBauteilTyp);
    setTabOrder(spBauteilTyp, cboCase);
    setTabOrder(cboCase, spCaseAdd);
    setTabOrder(spCaseAdd, cboKiste);
    setTabOrder(cboKiste, lstVorschau);
    setTabOrder(lstVorschau, lstCase);
    setTabOrder(lstCase, btnAnlegen);
    FormCreated();
}

// Rebuilds the preview and carries the ticks over by position, not by name. With three names and
// the second unticked, going from K to M leaves the second unticked; if the new list has five
// names, all five start ticked.
void TfrmBauteilErzeuge::UpdateList()
{
    QList<bool> ticks;
    for (int i = 0; i < lstVorschau->count(); ++i) ticks << (lstVorschau->item(i)->checkState() == Qt::Checked);
    lstVorschau->clear();
    const QString serie = cboReihe->currentText();
    // Series whose name starts with "0.." take no multiplier: the combo is disabled and an empty
    // string is passed, while the text of edEinheit still goes in.
    const bool integer = serie.startsWith(QLatin1String("0.."));
    cboEinheit->setEnabled(!integer);
    const QStringList names =
        BauteilSerieNamen(serie, cboFaktor->currentText().toInt(), integer ? QString() : cboEinheit->currentText(),
                          edEinheit->text(), edPrefix->text(), QLocale().decimalPoint().at(0));
    // Another series forgets the ticks; another unit or prefix keeps them.
    if (ticks.size() != names.size()) ticks.clear();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(names[i], lstVorschau);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An empty ticks list means everything is ticked. Otherwise its size equals that of names,
        // so the index is in range.
        item->setCheckState(ticks.isEmpty() || ticks[i] ? Qt::Checked : Qt::Unchecked);
    }
}

// Preselects the type already chosen, or else the one CurrentPartTyp reports, or else 0. If TypID
// is 0 and the callback returns 12, the picker opens on 12. A result of 0 keeps the previous type.
void TfrmBauteilErzeuge::spBauteilTypClick()
{
    if (!ChooseTyp) return;
    const qint64 preselect = TypID > 0 ? TypID : CurrentPartTyp ? CurrentPartTyp() : 0;
    const qint64 id = ChooseTyp(preselect);
    if (id > 0) SetTyp(id);
}

// Keeps the ID, its display text and the state of btnAnlegen in step, so a type should be set
// through here and not by writing TypID. Without a TypPath callback the bare number is shown.
void TfrmBauteilErzeuge::SetTyp(qint64 id)
{
    TypID = id;
    edTyp->setText(TypPath ? TypPath(id) : QString::number(id));
    btnAnlegen->setEnabled(TypID > 0);
}

// Allows adding when a package is selected and its ID is not yet in lstCase. With no selection the
// ID is 0 and the button stays off.
void TfrmBauteilErzeuge::cboCaseChange()
{
    const qint64 id = cboCase->currentIndex() >= 0 ? cboCase->currentData().toLongLong() : 0;
    bool listed = false;
    for (int i = 0; i < lstCase->count(); ++i) listed = listed || lstCase->item(i)->data(Qt::UserRole).toLongLong() == id;
    spCaseAdd->setEnabled(id > 0 && !listed);
}

// Evaluates the button state anew and uses it as the test, so a direct call cannot add a package
// twice either.
void TfrmBauteilErzeuge::spCaseAddClick()
{
    cboCaseChange();
    if (!spCaseAdd->isEnabled()) return;
    auto* item = new QListWidgetItem(cboCase->currentText(), lstCase);
    item->setData(Qt::UserRole, cboCase->currentData());
    spCaseAdd->setEnabled(false);
}

// Removes the package at the given row; a row outside the list yields a null item and changes
// nothing. The text is copied first because deleting the item also takes it out of the list.
void TfrmBauteilErzeuge::lstCaseDblClick(int row)
{
    QListWidgetItem* item = lstCase->item(row);
    if (!item) return;
    const QString text = item->text();
    delete item;
    // If the removed package is the one still shown in cboCase, it can be added again at once,
    // without a change of selection.
    if (!spCaseAdd->isEnabled() && text == cboCase->currentText()) spCaseAdd->setEnabled(true);
}

// Runs the creation after a Yes to the confirmation. The check on TypID repeats what the disabled
// button enforces, for callers that come here directly.
void TfrmBauteilErzeuge::btnAnlegenClick()
{
    if (lstVorschau->count() == 0 || TypID <= 0) return;
    if (MessageDlg(LangConstText(100), LangConstText(101), mtConfirmation, mbYesNo) != mrYes) return;
    TRACE(QStringLiteral("TfrmBauteilErzeuge.btnAnlegenClick"));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out, including an exception from a callback
    // or from the creation itself.
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // BeforeRun is called before any writing starts. AfterRun follows only when
    // BauteilSerieAnlegen returns normally; an exception skips it.
    if (BeforeRun) BeforeRun();
    QStringList names;
    for (int i = 0; i < lstVorschau->count(); ++i)
        if (lstVorschau->item(i)->checkState() == Qt::Checked) names << lstVorschau->item(i)->text();
    QList<qint64> cases;
    for (int i = 0; i < lstCase->count(); ++i) cases << lstCase->item(i)->data(Qt::UserRole).toLongLong();
    // Both the empty entry at index 0 and no selection at -1 give 0, meaning no box.
    const qint64 kiste = cboKiste->currentIndex() > 0 ? cboKiste->currentData().toLongLong() : 0;
    BauteilSerieAnlegen(db_, names, TypID, cases, kiste);
    if (AfterRun) AfterRun();
}
