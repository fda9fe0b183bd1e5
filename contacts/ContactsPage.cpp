// The contacts page: its lists and fields, filter and quick search, the current address, categories and jumps.
#include "contacts/ContactsPage.h"
#include "db/AppEvents.h"
#include "settings/uCodedText.h"
#include "contacts/AdrPosMove.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "orders/OrderGridDraw.h"
#include "parts/fTecDataShowInline.h"
#include "parts/uBauteil.h"

#include "common/GridContext.h"
#include "common/FieldTexts.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "contacts/AdrWidgets.h"
#include "contacts/fAdrInline.h"
#include "contacts/fTelParam.h"
#include "contacts/uAdr.h"
#include "contacts/uAdrPrint.h"
#include "print/templates/PrintButton.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "db/Navigate.h"
#include "platform/db/Field.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QToolButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace adrui;

#include "contacts/ContactsPage_Internal.h"

namespace {
// The order here is the column order of the address grid. SetupAdrFieldsPublic() hides each field
// that is not listed, so a new database column stays invisible until its name is added.
const char* const kAdrGridColumns[] = {"Bezeichnung", "Firma", "Strasse", "PLZ", "Ort", "Name", "Telefon", "Telefon2",
                                       "Internet", "KundNr", "Bemerkung", "GebDatum", "Projekt", "Bank", "BLZ", "Konto",
                                       "SWIFT", "IBAN", "Handbuch", "Info", "Rabatt"};
// The contacts grids lead with the category. The bank columns, Projekt and Rabatt are left out, so
// those fields stay hidden there.
const char* const kAdrKGridColumns[] = {"KontaktArt", "Bezeichnung", "Firma", "Name", "Strasse", "PLZ", "Ort", "Telefon",
                                        "Telefon2", "Internet", "KundNr", "Bemerkung", "GebDatum", "Handbuch", "Info"};
// The mask has a fixed length, so it tells that a value is stored but not how long it is.
const QString kSecretMask = QStringLiteral("••••••");

}  // namespace

// Hooks up the services and the dialer, builds the three pages, then registers what needs finished
// pages. No address list is opened here: that waits for StartList(), which is handed over as a
// start callback.
TContactsPage::TContactsPage(QWidget* tabAdr, QTabWidget* pgAdr, QWidget* tabExtraWissen, QWidget* tabExtraTermin, QObject* parent)
    : QObject(parent), tabAdr(tabAdr), pgAdr(pgAdr), tabExtraWissen(tabExtraWissen), tabExtraTermin(tabExtraTermin)
{
    setObjectName(QStringLiteral("ContactsPage"));
    // Owner marks whose callbacks are installed. The destructor compares it, so that a page going
    // away does not wipe the callbacks of another page that has taken over since.
    PageServices().Contacts.Owner = this;
    // These callbacks capture this and are therefore valid just as long as the page lives; the
    // destructor replaces the whole service with an empty one.
    PageServices().Contacts.AddressText = [this](qint64 id) { return qAdr_IDGetText(id); };
    PageServices().Contacts.NewContactsFrame = [this](QWidget* parent) -> QWidget* { return new TfrmAdrInline(parent, this, false); };
    PageServices().Contacts.RefreshAdr = [this](bool contactsOnly) { RefreshAdr(contactsOnly); };
    OpenUrl = [](const QString& url) { return ShellOpenURL(url); };
    pgAdr->setTabText(0, QStringLiteral("Übersicht"));
    tmrTel = new QTimer(this);
    tmrTel->setObjectName(QStringLiteral("tmrTel"));
    tmrTel->setInterval(1000);
    connect(tmrTel, &QTimer::timeout, this, [this] { CallGuarded([this] { Dialer.TimerTick(); }); });
    Dialer.Log = [](const QString& t, int level, unsigned color) { AppContext().AddLogMsg(t, level, color); };
    Dialer.ReleaseButtons = [this] { ReleaseDialButtons(); };
    // The dialer knows no Qt timer: it switches tmrTel through this hook, and each timeout, one
    // per second, comes back to it as TimerTick().
    Dialer.SetTimer = [this](bool on) { on ? tmrTel->start() : tmrTel->stop(); };
    Dialer.AskSettings = [this] { mnTelKonfigClick(); };
    popTel = new QMenu(tabAdr);
    popTel->setObjectName(QStringLiteral("popTel"));
    QAction* cfg = popTel->addAction(QStringLiteral("Konfiguration"));
    cfg->setObjectName(QStringLiteral("mnTelKonfig"));
    Guarded(this, cfg, [this] { mnTelKonfigClick(); });

    BuildAdrPage();
    new TAdrPosMove(this);
    BuildWissenPage();
    BuildTerminPage();
    AppContext().AddStartList([this] { StartList(); });
    AppContext().AddPageShown(QStringLiteral("tabExtraTermin"), [this] {
        // An empty search box is given "*" as its text; a filled one keeps its text, and the
        // search is run again directly because setting the same text would signal no change.
        if (edTerminSuch->text().isEmpty()) edTerminSuch->setText(QStringLiteral("*"));
        else edTerminSuchChange();
    });
    // The knowledge list is opened on the first showing of its tab and not at start; later
    // showings leave the open list and its position alone.
    AppContext().AddPageShown(QStringLiteral("tabExtraWissen"), [this] {
        if (!qWissen->Active()) DoOpenWissen();
    });
    AppContext().AddNamedHandler(QStringLiteral("DoOpenWissen"), [this] { DoOpenWissen(); });
    // Contacts and parts are not loaded while the address tab is hidden. Passing false on showing
    // makes dsAdrDataChange() catch up, even when the overview page is in front.
    AppContext().AddPageShown(QStringLiteral("tabAdr"), [this] { dsAdrDataChange(false); });
    // Must come after the page builders: the loop dereferences frmKontakte and hands out the query
    // pointers.
    for (TZAbstractQuery* q : {static_cast<TZAbstractQuery*>(qAdr), static_cast<TZAbstractQuery*>(qWissen),
                               static_cast<TZAbstractQuery*>(qTermin), static_cast<TZAbstractQuery*>(frmKontakte->qAdrK)})
        AppContext().RegisterQuery(q);
    RegisterJumps();
}

// Takes down in the reverse direction of use: first the callbacks others could still call, then
// the dataset events, then the data sources, and last the queries those sources look at.
TContactsPage::~TContactsPage()
{
    if (PageServices().Contacts.Owner == this) PageServices().Contacts = TContactsService();
    for (TZAbstractQuery* q : {static_cast<TZAbstractQuery*>(qAdr), static_cast<TZAbstractQuery*>(qWissen),
                               static_cast<TZAbstractQuery*>(qTermin), static_cast<TZAbstractQuery*>(qAdrB),
                               static_cast<TZAbstractQuery*>(qAdrB1)}) {
        AppContext().UnregisterQuery(q);
        // The close handlers are cut before the deletion, so that a dataset closing on its way out
        // cannot call back into a half-destroyed page.
        q->BeforeClose = nullptr;
        q->AfterClose = nullptr;
    }
    // The tab sheets with their grids and frames are gone by now (the window
    // deletes its widgets first); the datasets go last.
    for (TDataSource* ds : {dsAdr, dsAdrB, dsAdrB1, dsWissen, dsTermin}) ds->OnDataChange = nullptr;
    delete dsAdr;
    delete dsAdrB;
    delete dsAdrB1;
    delete dsWissen;
    delete dsTermin;
    delete qAdr;
    delete qAdrB;
    delete qAdrB1;
    delete qWissen;
    delete qTermin;
}

// The categories are read before the list opens, because KontaktArtText() takes its names from
// them and the category frames should exist when the first address arrives.
void TContactsPage::StartList()
{
    TRACE(QStringLiteral("TContactsPage.StartList"));
    // Without an ini file accessor the dialer keeps the settings it has.
    if (IniFile) Dialer.Settings = ReadDialSettings(IniFile());
    AdrTabCheckAdd();
    spFilterAdrClick(false);
}

// The configured folder counts only if it exists at the time of the call; an empty setting or a
// removed folder falls back to the system's temporary folder.
QString TContactsPage::TempDir() const
{
    const QString t = AppContext().TempDir;
    if (!t.isEmpty() && QDir(t).exists()) return t;
    return QDir::tempPath();
}

// Sets the buttons for a state of the address list. 0 is a list at rest, 2 the same without
// touching New, Copy and Print, 1 a record with changes to save or abort. Any other value switches
// everything off and forgets the cached names; the status buttons test for 3, so a closed list has
// to be reported as 3.
void TContactsPage::AdrToolbarState(int what)
{
    const bool ro = qAdr->ReadOnly() || AppContext().ReadOnlyMode;
    const bool open = qAdr->Active();
    // A record without a positive ID, such as a new one not yet saved, has nothing its contacts
    // could hang on, so its further pages are hidden.
    const bool showPages = open && !qAdr->IsEmpty() && qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt() > 0;
    // The status buttons write the address's status.
    for (QToolButton* s : spAdrS)
        if (s) s->setEnabled(what != 3 && open && !ro && (!qAdr->IsEmpty() || qAdr->IsEditing()));
    // Starts at 1: page 0, the overview, stays visible in each state.
    auto pages = [&] {
        for (int i = 1; i < pgAdr->count(); ++i) pgAdr->setTabVisible(i, showPages);
    };
    switch (what) {
    case 0:
    case 2:
        spASave->setEnabled(false);
        spAAbort->setEnabled(false);
        if (what == 0) {
            spANew->setEnabled(!ro);
            spACopy->setEnabled(!ro);
            spAPrint->setEnabled(true);
            spAdrCpy->setEnabled(true);
        }
        spADelete->setEnabled(!ro && open && !qAdr->IsEmpty());
        pages();
        break;
    case 1:
        spASave->setEnabled(true);
        spAAbort->setEnabled(true);
        pages();
        break;
    default:
        for (QToolButton* b : {spANew, spACopy, spASave, spAAbort, spADelete, spAPrint, spGeburtstag, spTel1, spTel2,
                               spTelMob, spMail, spMail2, spInternet, spAdrCpy})
            b->setEnabled(false);
        // Lists and filled flags go together. cboAdrAllFill() appends, so a flag reset without
        // emptying its list would double the entries.
        adrNames_.clear();
        contactNames_.clear();
        adrNamesFilled_ = contactNamesFilled_ = false;
        lbAdrLv->clear();
    }
}

// The field setup has to run first: it hides ID_ID, which is in neither column list, and the code
// below may show it again.
void TContactsPage::qAdrAfterOpen(TDataSet* ds)
{
    SetupAdrFieldsPublic(ds, false);
    AdrToolbarState(0);
    RefreshAdr(false);
    if (TField* f = ds->FindField(QStringLiteral("ID_ID"))) {
        // During a filtering quick search the parent column is shown and put first, so that a
        // contact among the hits can be told from an address. For an address the cell is empty,
        // see ContactParentText().
        const bool search = spFilterAdr->isChecked() && !edSchnellsucheAdr->text().isEmpty();
        f->SetVisible(search);
        if (search) f->SetIndex(0);
    }
}

// Prepares the fields of a freshly opened address or contacts dataset: order, visibility, widths
// and the text handlers. The handlers hang on the field objects, so qAdrAfterOpen() calls this
// after each opening of the address list.
void TContactsPage::SetupAdrFieldsPublic(TDataSet* ds, bool contacts)
{
    // Default columns in their order; the other fields stay hidden.
    QStringList order;
    if (contacts)
        for (const char* c : kAdrKGridColumns) order << QLatin1String(c);
    else
        for (const char* c : kAdrGridColumns) order << QLatin1String(c);
    // The position advances only for fields that exist. If Firma were missing from the address
    // query, Strasse would take index 1 and no gap would arise.
    int pos = 0;
    for (const QString& n : order)
        if (TField* f = ds->FindField(n)) f->SetIndex(pos++);
    // The keys are in lower case because the lookup below lowers the field name; a key with a
    // capital letter would not be found.
    static const QHash<QString, int> widths{{"bezeichnung", 24}, {"plz", 6}, {"kontaktart", 12}, {"gebdatum", 9},
                                            {"projekt", 8}, {"rabatt", 7}, {"telefon", 14}, {"telefon2", 14}};
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        f->SetVisible(order.contains(f->FieldName(), Qt::CaseInsensitive));
        // Secret columns get their mask here, ahead of any painting, in the address list as well
        // as in the contacts lists.
        if (IsAdrSecretColumn(f->FieldName())) SetupSecretField(f);
        // Columns readable side by side; the user may widen them.
        if (const auto w = widths.constFind(f->FieldName().toLower()); w != widths.constEnd()) f->SetDisplayWidth(*w);
        else if (f->IsStringType() || f->IsMemoType()) f->SetDisplayWidth(std::min(f->DisplayWidth(), 18));
    }
    // KontaktArt holds a number but shows a category name, so it is aligned like text.
    if (TField* f = ds->FindField(QStringLiteral("KontaktArt"))) f->SetAlignment(TAlignment::taLeftJustify);
    if (TField* f = ds->FindField(QStringLiteral("ID_ID"))) {
        f->SetDisplayLabel(QStringLiteral("Kontakt"));
        f->SetDisplayWidth(34);  // "Kontakt von: " and the address's name, not cut off
        // The cell shows a composed text while the field holds the parent's key, so typing into it
        // must not be possible.
        f->SetReadOnly(true);
        f->OnGetText = [this](TField* fl, QString& text, bool) { text = ContactParentText(fl->AsLargeInt()); };
    }
    if (TField* f = ds->FindField(QStringLiteral("Status")))
        f->OnGetText = [](TField* fl, QString& text, bool) { text = AdrStatusText(fl->Value()); };
    if (TField* f = ds->FindField(QStringLiteral("KontaktArt")))
        f->OnGetText = [this](TField* fl, QString& text, bool) { text = KontaktArtText(fl->Value()); };
    // The flag columns hold numbers; the shared pair of handlers translates in both directions, so
    // reading and typing use the same words.
    for (const char* c : kAdrFlagColumns)
        if (TField* f = ds->FindField(QLatin1String(c))) {
            f->OnGetText = qJaNeinGetText;
            f->OnSetText = qJaNeinSetText;
        }
    if (TField* f = ds->FindField(QStringLiteral("Bemerkung"))) f->OnGetText = qBeschreibungGetText;
    if (TField* f = ds->FindField(QStringLiteral("GebDatum"))) {
        // The grid shows a two-digit year, the editor four digits. With two digits in the editor,
        // confirming an unchanged 05.03.1948 could bring it back in another century.
        f->OnGetText = [](TField* fl, QString& text, bool display) {
            if (fl->IsNull()) {
                text.clear();
                return;
            }
            text = fl->AsDateTime().date().toString(display ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM.yyyy"));
        };
        // Takes a typed birthday. Blank text clears the field, and opens an edit only if there was
        // a value to clear. Text that gives no date is dropped and the old value stays.
        f->OnSetText = [](TField* fl, const QString& text) {
            TDataSet* d = fl->DataSet();
            // An empty list has no record to write into, so typing in its blank row starts a new
            // one.
            if (d->IsEmpty() && !d->IsEditing()) d->Append();
            if (text.trimmed().isEmpty()) {
                if (!fl->IsNull()) {
                    if (!d->IsEditing()) d->Edit();
                    fl->Clear();
                }
                return;
            }
            // The current year is passed along as the reference for reading the typed text; it
            // comes from AppContext() like the other uses of today's date on this page.
            const std::optional<QDate> date = ParseGebDatum(text, AppContext().Today().year());
            if (!date) return;
            if (!d->IsEditing()) d->Edit();
            fl->SetAsDateTime(QDateTime(*date, QTime(0, 0)));
        };
    }
    if (TField* f = ds->FindField(QStringLiteral("IDGUIDT"))) f->OnGetText = qIDGUIDTGetText;
    // The two options show the items of their texts ("ja|nein").
    for (const auto& [name, text] : {std::pair{"OptZ", 170}, std::pair{"OptQ", 169}})
        if (TField* f = ds->FindField(QLatin1String(name))) {
            // The Tag carries the number of the language text whose items the field shows: 170 for
            // OptZ, 169 for OptQ.
            f->Tag = text;
            f->SetAlignment(TAlignment::taCenter);
            f->OnGetText = qslLanguageGetText;
        }
}

// Chooses the cell editor, the first match winning: the general editors, then secret columns, then
// flags, then the option texts. If nothing matches, editor is left as it came in.
void TContactsPage::AdrGridSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor)
{
    if (AppContext().ReadOnlyMode || !field) return;
    if (grdSelectEditor(grid, field, editor)) return;
    // Returns for a secret column even when the values are shown, so that the later editors do not
    // get hold of it. In that case the grid's own editor stays in place.
    if (IsAdrSecretColumn(field->FieldName())) {
        // Editing a cell would show the value: without the explicit request it stays masked.
        if (!secretsShown_) editor = GetGridEdit(field->IsNull() ? QString() : kSecretMask, true);
        return;
    }
    for (const char* flag : kAdrFlagColumns) {
        if (field->FieldName().compare(QLatin1String(flag), Qt::CaseInsensitive) != 0) continue;
        // The lambda runs when the user picks an item, long after this method has returned. It
        // therefore captures the field pointer by value and looks at the dataset's state anew.
        SetJaNeinEditor(
            [field](QComboBox* combo) {
                CallGuarded([field, combo] {
                    TDataSet* d = field->DataSet();
                    if (d->IsEmpty()) d->Append();
                    else if (!d->IsEditing()) d->Edit();
                    // The position in the combo is the stored value, so the order of its items
                    // must match the numbers in the database.
                    field->SetAsInteger(combo->currentIndex());
                });
            },
            field, editor);
        return;
    }
    // OptQ and OptZ: the items of their texts, the empty item for NULL.
    grdBeschreibungSelectEditor(grid, field, editor);
}

// Masks the display text only. The text asked for with display false is the real value, which is
// why AdrGridSelectEditor() supplies its own masked editor. An empty value stays empty, so one can
// see that nothing is stored.
void TContactsPage::SetupSecretField(TField* f)
{
    f->SetSecret(true);
    f->OnGetText = [this](TField* fl, QString& text, bool display) {
        text = fl->AsString();
        if (display && !secretsShown_ && !text.isEmpty()) text = kSecretMask;
    };
}

// The one place that switches between masked and plain values. The flag is set first, because the
// repaint at the end reads it through the text handlers of SetupSecretField().
void TContactsPage::ShowSecrets(bool on)
{
    secretsShown_ = on;
    // Keeps the button in step when the call did not come from it, as in AdrTabCheckAdd().
    if (spAdrSecrets->isChecked() != on) spAdrSecrets->setChecked(on);
    // The list is a copy, so adding the frames' edits does not change the page's own list.
    QList<TDBEdit*> edits = secretEdits;
    for (TfrmAdrInline* f : QList<TfrmAdrInline*>{frmKontakte} + frames) edits << f->secretEdits;
    for (TDBEdit* e : edits) e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    for (TDBGrid* g : {grdAddr}) g->viewport()->update();
    for (TfrmAdrInline* f : QList<TfrmAdrInline*>{frmKontakte} + frames) f->grdAdrK->viewport()->update();
}

// ---- filter and quick search ---------------------------------------------------

void TContactsPage::spFilterAdrClick(bool withSender)
{
    TRACE(QStringLiteral("TfrmMain.spFilterAdrClick"));
    // The ID has to be read before Close(), since afterwards there is no current record.
    const qint64 id = qAdr->Active() && !qAdr->IsEmpty() ? qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qAdr->Close();
    TAdrFlags checked{};
    for (int i = 0; i < 6; ++i) checked[i] = adrChkItems[i]->isChecked();
    const TAdrFilter f = AdrFilterSQL(spFilterAdr->isChecked(), edSchnellsucheAdr->text(), spFilterAdrChk->isChecked(),
                                      checked, AppContext().DB->Kind());
    qAdr->SQL.SetText(f.SQL.join(QLatin1Char('\n')));
    // The parameter exists in the statement only when there is a search text to compare, so it
    // must not be set otherwise.
    if (f.HasLike) qAdr->ParamByName(QStringLiteral("Like1"))->SetValue(f.Like);
    qAdr->Open();
    if (withSender && id > 0) qAdr->Locate(QStringLiteral("ID"), id);
}

// With the filter on, each change of the text runs the query again. With it off the list stays
// whole and only the cursor moves: "mei" goes to the first entry beginning with "Meier" or the
// like, and an empty text goes to the top.
void TContactsPage::edSchnellsucheAdrChange()
{
    if (spFilterAdr->isChecked()) {
        spFilterAdrClick(true);
        return;
    }
    if (!qAdr->Active()) return;
    const QString t = edSchnellsucheAdr->text();
    if (t.isEmpty()) qAdr->First();
    else qAdr->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
}

// The button's state shows whether the ticks filter anything, not whether it was clicked. The
// click has just toggled it, so the state is worked out again from the ticks before the menu
// opens.
void TContactsPage::spFilterAdrChkClick()
{
    TAdrFlags checked{};
    for (int i = 0; i < 6; ++i) checked[i] = adrChkItems[i]->isChecked();
    spFilterAdrChk->setChecked(AdrFlagFilterDown(checked));
    popAdrChk->popup(spFilterAdrChk->mapToGlobal(QPoint(0, spFilterAdrChk->height())));
}

void TContactsPage::mnAdrChkClick(QAction*)
{
    // The item's own check state is already toggled by the menu.
    TAdrFlags checked{};
    for (int i = 0; i < 6; ++i) checked[i] = adrChkItems[i]->isChecked();
    // The button is set before the query is rebuilt, because spFilterAdrClick() reads its state.
    spFilterAdrChk->setChecked(AdrFlagFilterDown(checked));
    spFilterAdrClick(true);
}

// ---- lookup lists and reference texts -------------------------------------------

void TContactsPage::RefreshAdr(bool contactsOnly)
{
    if (!contactsOnly) {
        adrNames_.clear();
        adrNamesFilled_ = false;
    }
    contactNames_.clear();
    contactNamesFilled_ = false;
    // Reference-text caches of the other pages empty themselves through this.
    ClearListe(false);
    // The pages' address and contact combos refill themselves and keep their selection.
    emit AppEvents().AddressesChanged(contactsOnly);
}

// Fills the two name lists on first need and keeps them until RefreshAdr() or a closed list
// empties them. Both come from the table adr: a record without ID_ID is an address, one with ID_ID
// above 0 is a contact of that address.
void TContactsPage::cboAdrAllFill()
{
    auto* box = tabAdr->findChild<QCheckBox*>(QStringLiteral("chkAdrGesperrt"));
    // The marker uses the caption of the check box, so it follows the language of the form: a
    // blocked "Meier" becomes "Meier (Gesperrt)".
    const QString blocked = box ? box->text() : QStringLiteral("Gesperrt");
    auto fill = [blocked](QList<QPair<QString, qint64>>& list, const QString& where) {
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Gesperrt FROM adr\nWHERE ") + where);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            QString text = q->Fields(1)->AsString();
            if (q->Fields(2)->AsInteger() == 1) text += QStringLiteral(" (") + blocked + QLatin1Char(')');
            list << qMakePair(text, q->Fields(0)->AsLargeInt());
        }
    };
    // Without a connection the flag stays false, so the next call tries again instead of keeping
    // an empty list.
    if (!adrNamesFilled_ && AppContext().DB->Connected()) {
        fill(adrNames_, QStringLiteral("(ID_ID IS NULL OR ID_ID=0)"));
        adrNamesFilled_ = true;
    }
    if (!contactNamesFilled_ && AppContext().DB->Connected()) {
        fill(contactNames_, QStringLiteral("(ID_ID>0)"));
        contactNamesFilled_ = true;
    }
}

// Turns a key into its name, addresses first, then contacts. An unknown or non-positive key gives
// an empty text. Grid cells call this while painting, which is why it works on the cached lists
// and not on a query.
QString TContactsPage::qAdr_IDGetText(qint64 id)
{
    if (id <= 0) return {};
    cboAdrAllFill();
    for (const auto& p : adrNames_)
        if (p.second == id) return p.first;
    for (const auto& p : contactNames_)
        if (p.second == id) return p.first;
    return {};
}

// Searches the addresses alone, since a parent is an address. A key that is not found gives an
// empty cell rather than the bare words in front of the name.
QString TContactsPage::ContactParentText(qint64 parentId)
{
    if (parentId <= 0) return {};
    cboAdrAllFill();
    for (const auto& p : adrNames_)
        if (p.second == parentId) return LangConstText(82) + QLatin1Char(' ') + p.first;
    return {};
}

// The categories are asked first. Without a match NULL and 0 show nothing, while a number whose
// category no longer exists shows as digits, 7 as "7", so that the record does not look
// uncategorised.
QString TContactsPage::KontaktArtText(const QVariant& value)
{
    for (const auto& c : categories)
        if (value.isValid() && !value.isNull() && c.second == value.toInt()) return c.first;
    if (!value.isValid() || value.isNull() || value.toInt() == 0) return {};
    return QString::number(value.toInt());
}

// ---- the current address ----------------------------------------------------------

void TContactsPage::dsAdrDataChange(bool withSender)
{
    const bool open = qAdr->Active() && !qAdr->IsEmpty();
    // Gives an empty text for a closed or empty list and for a field the query lacks, so the lines
    // below need no checks.
    auto v = [&](const char* f) {
        TField* fl = open ? qAdr->FindField(QLatin1String(f)) : nullptr;
        return fl ? fl->AsString() : QString();
    };
    spInternet->setEnabled(!v("Internet").isEmpty());
    // A pressed dial button stays enabled on an address without a number, since otherwise it could
    // not be released after moving on during a call.
    spTel1->setEnabled(!v("Telefon").isEmpty() || spTel1->isChecked());
    spTel2->setEnabled(!v("Telefon2").isEmpty() || spTel2->isChecked());
    spTelMob->setEnabled(!v("Mobil").isEmpty() || spTelMob->isChecked());
    spMail->setEnabled(!v("EMail").trimmed().isEmpty());
    spMail2->setEnabled(!v("EMail2").trimmed().isEmpty());
    spGeburtstag->setEnabled(!AppContext().ReadOnlyMode && open);
    const qint64 id = open ? qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // A closed list (no database yet) decides nothing about the pages.
    if (qAdr->Active())
        for (int i = 1; i < pgAdr->count(); ++i) pgAdr->setTabVisible(i, id >= 1);

    TField* geb = open ? qAdr->FindField(QStringLiteral("GebDatum")) : nullptr;
    const QDate d = geb && !geb->IsNull() ? geb->AsDateTime().date() : QDate();
    // 0 means no mark. The mark comes with a fixed dark text colour so the date stays readable on
    // it in a dark theme too.
    const unsigned mark = d.isValid() ? BirthdayMarkColor(d, AppContext().Today()) : 0;
    dbedAdrGebDat->setStyleSheet(mark ? QStringLiteral("background-color: %1; color: #1F1F1F;").arg(ToQColor(TColor(mark)).name())
                                      : QString());
    if (HandbuchAdr) HandbuchAdr->UpdateState();
    if (BildAdr) {
        TField* foto = open ? qAdr->FindField(QStringLiteral("Foto_ID")) : nullptr;
        BildAdr->SetFotoID(false, foto ? foto->AsLargeInt() : 0, 0, 0, 0, 0, 0, QString());
    }
    const int lv = AdrLvDigit(d);
    lbAdrLv->setText(lv >= 1 ? QStringLiteral("Lv.") + QString::number(lv) : QString());

    const bool onTab = MainTabShown(QStringLiteral("tabAdr"));
    // Moving through the overview does not load contacts for each address passed. They are loaded
    // when another page is in front or the caller passes false, which pgAdrChange() does on
    // turning the page.
    if (id != contactsAdrId_ && onTab && (pgAdr->currentIndex() != 0 || !withSender)) {
        contactsAdrId_ = id;
        const qint64 parentIdId = open ? qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt() : 0;
        // A contact shows the contacts of its address, itself among them: for ID 50 with ID_ID 12
        // the frames open for 12; for ID 12 without a parent they open for 12 as well.
        const qint64 parent = parentIdId >= 1 ? parentIdId : id;
        frmKontakte->OpenFor(parent);
        for (TfrmAdrInline* f : frames) f->OpenFor(parent);
    }
    // The frames follow only if they were loaded for this very record. After a move in the
    // overview contactsAdrId_ still names the previous address, and a new record has no contacts
    // yet.
    const bool follow = id >= 1 && contactsAdrId_ == id && qAdr->State() != dsInsert;
    frmKontakte->SetFollowsAddress(follow);
    for (TfrmAdrInline* f : frames) f->SetFollowsAddress(follow);
    // Parts and orders have their own remembered ID, because they load on each change of address,
    // also in the overview. Without a valid ID both lists stay closed.
    if (id != partsAdrId_ && onTab) {
        partsAdrId_ = id;
        qAdrB->Close();
        qAdrB1->Close();
        if (id >= 1) {
            const QString n = QString::number(id);
            // Both halves of the UNION share this column list, which keeps their columns matching.
            // The long texts are cast to 255 characters so that DISTINCT and UNION can compare
            // them; longer texts are cut in this list.
            const QStringList head{QStringLiteral("SELECT DISTINCT b.ID AS Bauteil_ID, l.ID AS BauteilVariante_ID,"),
                                   QStringLiteral("b.Bezeichnung AS Bezeichnung,"),
                                   QStringLiteral("CAST(b.Beschreibung AS CHAR(255)) AS Beschreibung,"),
                                   QStringLiteral("l.Bezeichnung AS LBez, l.EPreis AS EPreis,"),
                                   QStringLiteral("c.Bezeichnung AS CBez,"),
                                   QStringLiteral("CAST(l.Bemerkung AS CHAR(255)) AS Bemerkung, l.Status")};
            // The first half finds variants linked to the address through bauteiladr, the second
            // those naming it in their own Adr_ID. UNION drops a variant found both ways. The
            // final sort is by columns 3 and 5, Bezeichnung and LBez, so inserting a column before
            // them shifts the sort.
            QStringList sql = head;
            sql << QStringLiteral("FROM bauteiladr a") << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = a.Bauteil_ID)")
                << QStringLiteral("LEFT JOIN bauteilvariante l ON (b.ID = l.Bauteil_ID)")
                << QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)") << QStringLiteral("WHERE a.Adr_ID=") + n
                << QStringLiteral(" AND l.ID=a.BauteilVariante_ID") << QStringLiteral("UNION") << head
                << QStringLiteral("FROM bauteilvariante l") << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = l.Bauteil_ID)")
                << QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)") << QStringLiteral("WHERE l.Adr_ID=") + n
                // By position: Firebird sorts a UNION by its column numbers only.
                << QStringLiteral("ORDER BY 3, 5");
            qAdrB->SQL.SetText(sql.join(QLatin1Char('\n')));
            // A failure of the parts list is logged and the message cleared, so that the order
            // list below still opens.
            try {
                qAdrB->Open();
                if (TField* f = qAdrB->FindField(QStringLiteral("Bauteil_ID"))) f->SetDisplayLabel(QStringLiteral("ID"));
                if (TField* f = qAdrB->FindField(QStringLiteral("BauteilVariante_ID"))) f->SetDisplayLabel(QStringLiteral("VID"));
                if (TField* f = qAdrB->FindField(QStringLiteral("EPreis"))) f->DisplayFormat = QStringLiteral("0.00###");
                if (TField* f = qAdrB->FindField(QStringLiteral("Status")))
                    f->OnGetText = [](TField* fl, QString& text, bool) { text = BVariStatusText(fl->Value()); };
            } catch (const Exception& e) {
                AppContext().AddLogMsg(QStringLiteral("E: ") + e.Message() + QStringLiteral("  ") + sql.join(QLatin1Char(' ')), 0,
                                   0xC0C0FF);
                ErrMsgClear();
            }
            // UseLief12 tells which supplier counts. With 0 or NULL an order appears if the
            // address is either one; with 1 it must be Lief1, with 2 Lief2. An order with
            // suppliers 12 and 30 and UseLief12 = 2 is thus listed under 30 and not under 12.
            qAdrB1->SQL.SetText(QStringLiteral(
                "SELECT * FROM bestellen\n"
                "WHERE (((UseLief12 = 0 OR UseLief12 IS NULL) And (Lief1_Adr_ID = :AdrID OR Lief2_Adr_ID = :AdrID))\n"
                " OR (UseLief12 = 1 AND Lief1_Adr_ID = :AdrID) OR (UseLief12 = 2 AND Lief2_Adr_ID = :AdrID)\n)\n"
                "ORDER BY Archiv, Bezeichnung"));
            qAdrB1->ParamByName(QStringLiteral("AdrID"))->SetValue(id);
            qAdrB1->Open();
            // The order grid's columns and texts: names where the table holds keys.
            if (const auto& show = PageServices().Ordering.ShowOrderListColumns) show(qAdrB1);
            // Set after the shared order columns, so that for the two suppliers the names from
            // this page's cache are what the grid shows.
            for (const char* c : {"Lief1_Adr_ID", "Lief2_Adr_ID"})
                if (TField* f = qAdrB1->FindField(QLatin1String(c)))
                    f->OnGetText = [this](TField* fl, QString& text, bool) { text = qAdr_IDGetText(fl->AsLargeInt()); };
        }
    }
    if (open) {
        const QVariant st = qAdr->FieldByName(QStringLiteral("Status"))->Value();
        // NULL counts as status 0. A value outside 0 to 7 has no button and leaves the buttons as
        // they are; the range check also guards the array index.
        const int s = st.isNull() ? 0 : st.toInt();
        if (s >= 0 && s <= 7) spAdrS[s]->setChecked(true);
    }
}

// Passing false loads the contacts that moving through the overview had put off.
void TContactsPage::pgAdrChange()
{
    dsAdrDataChange(false);
    AppContext().FormNeuberechnung();
}

// The main tab is shown first, because dsAdrDataChange() loads contacts only while tabAdr is the
// visible one.
void TContactsPage::ShowContactsPage()
{
    ShowTabSheet(tabAdr);
    pgAdr->setCurrentIndex(1);
}

// Writes the status of the clicked button into the record but does not post it: the change stays
// open until the address is saved or aborted.
void TContactsPage::spAdrS0Click(int tag)
{
    if (!qAdr->Active() || qAdr->IsEmpty()) return;
    if (!qAdr->CanModify() || AppContext().ReadOnlyMode) {
        // The click has already moved the mark to the new button; this sets it back to the stored
        // status.
        dsAdrDataChange(true);
        return;
    }
    TField* st = qAdr->FieldByName(QStringLiteral("Status"));
    // Clicking the current status opens no edit. NULL shows as 0 but is not equal to it, so
    // clicking button 0 then does store a 0.
    if (!st->IsNull() && st->AsInteger() == tag) return;
    if (!qAdr->IsEditing()) qAdr->Edit();
    CheckActiveControlToDB();
    // The field may be locked against typing; the lock is lifted just for this write and put back
    // as it was.
    const bool ro = st->ReadOnly();
    st->SetReadOnly(false);
    st->SetAsInteger(tag);
    st->SetReadOnly(ro);
}

void TContactsPage::spAdrBankDetClick(bool)
{
    // The state of the button decides, not the argument, so the method can also be called from
    // code to bring arrow and panel in line.
    const bool down = spAdrBankDet->isChecked();
    spAdrBankDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
    panAdrBank->setVisible(down);
}

// ---- categories -------------------------------------------------------------------------

void TContactsPage::AdrTabCheckAdd()
{
    TRACE(QStringLiteral("AdrTabCheckAdd"));
    // More than two pages means the categories have been added already. Without stored categories
    // the method runs through again, so the menu is emptied before it is filled.
    if (pgAdr->count() > 2) return;
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT ParNr, ValInt, ValText, ValMemo FROM param\nWHERE ParNr=22 ORDER BY ValInt, ValText"));
    q->Open();
    mnMoveAdrKontakt->clear();
    auto addMove = [this](const QString& caption, int tag) {
        QAction* a = mnMoveAdrKontakt->addAction(caption);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag](bool) {
            // The target is settled at the click, not when the menu is built: the list the menu
            // was opened for, or else the general contacts list.
            CallGuarded([this, tag] { mnMoveAdrKontaktMoveXClick(tag, MoveTarget ? MoveTarget : frmKontakte->qAdrK); });
        });
    };
    // The move to the general contacts page takes a marker instead of a category;
    // mnMoveAdrKontaktMoveXClick() turns it into NULL. It is offered only if there are categories
    // to move back from.
    if (!q->IsEmpty()) addMove(pgAdr->tabText(1), 0x7FAA55AA);
    int index = 2;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString caption = q->FieldByName(QStringLiteral("ValText"))->AsString();
        const int value = q->FieldByName(QStringLiteral("ValInt"))->AsInteger();
        auto* page = new QWidget(pgAdr);
        page->setObjectName(QStringLiteral("tabAdrKat%1").arg(index));
        page->setProperty("Tag", -1);
        pgAdr->insertTab(index, page, caption);
        // A new page takes over the visibility of the contacts page, so it does not appear while
        // no address is selected.
        pgAdr->setTabVisible(index, pgAdr->isTabVisible(1));
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        auto* frame = new TfrmAdrInline(page, this, true);
        QString letters;
        // Keeps plain letters only, so the name can serve as an identifier: "Büro 2" becomes
        // "Bro".
        for (QChar c : caption)
            if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) letters += c;
        frame->SetKontaktName(letters);
        frame->SetKontaktArt(value);
        l->addWidget(frame);
        frames << frame;
        AppContext().RegisterEditedSet(frame->qAdrK);
        frame->LoadSortOrder();
        // At program start the list is still closed and this is skipped. If an address is already
        // current, the new frame loads at once, for the parent if the record is itself a contact.
        if (qAdr->Active() && !qAdr->IsEmpty()) {
            const qint64 idid = qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
            frame->OpenFor(idid >= 1 ? idid : qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        }
        categories << qMakePair(caption, value);
        addMove(caption, value);
        ++index;
    }
    // The frames have just been created, so the current masking is applied once more to include
    // them.
    ShowSecrets(secretsShown_);
}

// Goes to an address and, if given, to one of its contacts. Filters are removed step by step and
// only as far as they hide the record. The result tells whether the address was reached; a contact
// not found still gives true and leaves the overview in front.
bool TContactsPage::spGotoAdrClick(qint64 adrId, qint64 contactId, bool keepFilters)
{
    TRACE(QStringLiteral("TfrmMain.spGotoAdrClick"));
    if (adrId == 0) return false;
    // With keepFilters an address that is visible in the filtered list is simply selected; if it
    // is hidden, the steps below apply as usual.
    const bool shown = keepFilters && qAdr->Active() && qAdr->Locate(QStringLiteral("ID"), adrId);
    // An address that is gone leaves the filters as the user set them.
    auto exists = [adrId] {
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT ID FROM adr WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(adrId);
        q->Open();
        return !q->IsEmpty();
    };
    // A filtered list, or one never opened, is opened unfiltered first.
    if (!shown && (spFilterAdr->isChecked() || !qAdr->Active())) {
        if (qAdr->Active() && !exists()) return false;
        spFilterAdr->setChecked(false);
        spFilterAdrClick(false);
    }
    // The tick filter may hide it too.
    if (qAdr->Active() && spFilterAdrChk->isChecked() && !qAdr->Locate(QStringLiteral("ID"), adrId) && exists()) {
        // Only the button is released; the ticks in the menu stay, so the user can see what was
        // set.
        spFilterAdrChk->setChecked(false);
        spFilterAdrClick(false);
    }
    if (!qAdr->Active() || !qAdr->Locate(QStringLiteral("ID"), adrId)) return false;
    ShowTabSheet(tabAdr);
    AppContext().CentreRecord(qAdr);
    pgAdr->setCurrentIndex(0);
    if (contactId == 0) return true;
    // Passing false makes the contacts load now. The overview has just been put in front, so
    // otherwise the frame could still hold another address's contacts when it is searched.
    dsAdrDataChange(false);
    if (frmKontakte->qAdrK->Active() && frmKontakte->qAdrK->Locate(QStringLiteral("ID"), contactId)) {
        AppContext().CentreRecord(frmKontakte->qAdrK);
        pgAdr->setCurrentIndex(1);
    }
    return true;
}

// Puts the current contact of the target list into another category and posts at once. An empty or
// closed list, or one without KontaktArt, is left alone.
void TContactsPage::mnMoveAdrKontaktMoveXClick(int tag, TDataSet* target)
{
    if (!target || !target->Active() || target->IsEmpty()) return;
    TField* f = target->FindField(QStringLiteral("KontaktArt"));
    if (!f) return;
    if (!target->IsEditing()) target->Edit();
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    if (tag == 0x7FAA55AA) f->Clear();
    else f->SetAsInteger(tag);
    f->SetReadOnly(ro);
    target->Post();
    // Each frame has its own query, so the other open ones are read again to show the contact in
    // its new place.
    for (TfrmAdrInline* fr : QList<TfrmAdrInline*>{frmKontakte} + frames)
        if (fr->qAdrK != target && fr->qAdrK->Active()) RefreshQuery(fr->qAdrK);
}

// ---- the records of the addresses and the knowledge page, and the jumps out of an address's lists ----

namespace {

// Confirms that a dataset really stands on the record. The jumps report success by this and not by
// the mere fact that a page was shown.
bool AdrJumpOnKey(TDataSet* d, qint64 id)
{
    return d && d->Active() && !d->IsEmpty() && d->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id;
}

}  // namespace

// Registers how a navigation key leads to a record of these pages. Each handler returns true only
// if the record asked for was reached.
void TContactsPage::RegisterJumps()
{
    TNavigator& nav = Navigator();
    nav.Register(TNavTarget::Address, this, [this](const TNavKey& k) {
        if (k.id <= 0 || !spGotoAdrClick(k.id, 0, k.flag == kNavKeepFilters) || !AdrJumpOnKey(qAdr, k.id)) return false;
        // The second key names a part variant in the address's list. It is an extra: if it is not
        // found, the jump to the address still counts.
        if (k.id2 > 0 && qAdrB->Active()) {
            // Lets pending events run first, so that the parts list is searched after the move to
            // the address has been worked off.
            QApplication::processEvents();
            if (qAdrB->Locate(QStringLiteral("BauteilVariante_ID"), k.id2)) AppContext().CentreRecord(qAdrB);
        }
        return true;
    });
    nav.Register(TNavTarget::Contact, this, [this](const TNavKey& k) {
        if (k.id <= 0) return false;
        qint64 adr = k.id2;
        // The caller may give the address as second key; otherwise it is read from the contact. A
        // record that is no contact gives 0, which spGotoAdrClick() turns down.
        if (adr <= 0) {
            auto q = CreateROQuery(AppContext().DB);
            q->SQL.SetText(QStringLiteral("SELECT ID_ID FROM adr WHERE ID=:ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(k.id);
            q->Open();
            if (q->IsEmpty()) return false;
            adr = q->Fields(0)->AsLargeInt();
        }
        // A contact that is gone still shows its address.
        return spGotoAdrClick(adr, k.id) && AdrJumpOnKey(frmKontakte->qAdrK, k.id);
    });
    if (tabExtraWissen)
        nav.Register(TNavTarget::Knowledge, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            ShowTabSheet(tabExtraWissen);
            if (!qWissen->Active()) DoOpenWissen();
            // Open changes are posted before the search moves the cursor off the edited record.
            if (qWissen->IsEditing()) qWissen->Post();
            if (!qWissen->Locate(QStringLiteral("ID"), k.id)) {
                // Hidden by the search, the status or the topic filter: list everything.
                for (QToolButton* b : {spFilterWissen, spWissenFilterS, spFilterWissenThema})
                    if (b) b->setChecked(false);
                // The list is rebuilt without filters and searched once more; if the entry is
                // still missing it does not exist, and the jump fails with the filters left off.
                spFilterWissenClick(false);
                if (spFilterWissenThema) spFilterWissenThemaClick();
                if (!qWissen->Locate(QStringLiteral("ID"), k.id)) return false;
            }
            AppContext().CentreRecord(qWissen);
            return true;
        });
}

// A row with a variant leads to the variant and passes the part along as second key; a row without
// one leads to the part itself.
void TContactsPage::grdAdrBautDblClick()
{
    if (!qAdrB->Active() || qAdrB->IsEmpty()) return;
    TRACE(QStringLiteral("TfrmMain.grdAdrBautDblClick"));
    const qint64 part = qAdrB->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    TField* variant = qAdrB->FieldByName(QStringLiteral("BauteilVariante_ID"));
    if (part <= 0) return;
    if (variant->IsNull() || variant->AsLargeInt() <= 0) Navigator().Go(TNavTarget::Part, part);
    else Navigator().Go(TNavTarget::Variant, variant->AsLargeInt(), part);
}

void TContactsPage::grdAdrBestDblClick()
{
    if (!qAdrB1->Active() || qAdrB1->IsEmpty()) return;
    TRACE(QStringLiteral("TfrmMain.grdAdrBestDblClick"));
    const qint64 id = qAdrB1->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) return;
    // Archiv is read from the table and not from the list, which may be older: the order could
    // have been archived or deleted meanwhile. A deleted order leads nowhere, and the current
    // value goes along with the jump.
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT ID, Archiv FROM bestellen WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    if (q->IsEmpty()) return;
    Navigator().Go(TNavTarget::OrderLine, id, 0, q->FieldByName(QStringLiteral("Archiv"))->AsInteger());
}
