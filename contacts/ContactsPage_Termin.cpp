// The appointments page of the extras tab.
#include "contacts/ContactsPage.h"
#include "common/GridDrawRule.h"

#include "db/Navigate.h"
#include "print/templates/PrintTemplate.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "contacts/AdrWidgets.h"
#include "contacts/fAdrInline.h"
#include "contacts/uTermin.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace adrui;

namespace {
// Takes the first & out of a caption, so B&estellung becomes Bestellung. Text without one comes
// back unchanged.
QString NoAmp(const QString& s)
{
    QString t = s;
    const int p = int(t.indexOf(QLatin1Char('&')));
    if (p >= 0) t.remove(p, 1);
    return t;
}

// An event filter that turns Return without a modifier key into a call of the given function. The
// key is consumed by returning true; other events and combinations such as Shift with Return pass
// on to the grid.
class TTerminKeys : public QObject {
public:
    // The parent owns the filter object, so the code that installs it keeps no pointer.
    TTerminKeys(QObject* parent, std::function<void()> enter) : QObject(parent), enter_(std::move(enter)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            enter_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> enter_;
};
}  // namespace

void TContactsPage::BuildTerminPage()
{
    // This method sets up the query and its handlers but does not open it; edTerminSuchChange
    // builds the SQL and opens it.
    qTermin = new TZReadOnlyQuery(QStringLiteral("qTermin"));
    qTermin->Connection = AppContext().DB;
    dsTermin = new TDataSource(qTermin, QStringLiteral("dsTermin"));
    QWidget* w = tabExtraTermin;
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* lb = new QLabel(QStringLiteral("&Suche"), w);
    lb->setObjectName(QStringLiteral("lbTerminSuch"));
    edTerminSuch = new QLineEdit(w);
    edTerminSuch->setObjectName(QStringLiteral("edTerminSuch"));
    edTerminSuch->setMinimumWidth(200);
    lb->setBuddy(edTerminSuch);
    spTerminPrint = Btn(w, "spTerminPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    // Printing needs an open query. AfterOpen and AfterClose below switch the button from here on.
    spTerminPrint->setEnabled(false);
    // The boxes start ticked, so the first search covers the four sources.
    auto box = [w](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, w);
        c->setObjectName(QLatin1String(name));
        c->setChecked(true);
        return c;
    };
    chkTerminProjekt = box("chkTerminProjekt", QStringLiteral("&Projekt"));
    chkTerminEinzelgeraet = box("chkTerminEinzelgeraet", QStringLiteral("&Einzelgerät"));
    chkTerminBestellung = box("chkTerminBestellung", QStringLiteral("B&estellung"));
    chkTerminAdresse = box("chkTerminAdresse", QStringLiteral("&Adresse"));
    top->addWidget(lb);
    top->addWidget(edTerminSuch);
    top->addWidget(spTerminPrint);
    top->addSpacing(12);
    for (QCheckBox* c : {chkTerminProjekt, chkTerminEinzelgeraet, chkTerminBestellung, chkTerminAdresse}) {
        top->addWidget(c);
        // The clicked signal comes from the user and not from setChecked, so setting a box in code
        // does not start a search.
        connect(c, &QCheckBox::clicked, this, [this](bool) { CallGuarded([this] { edTerminSuchChange(); }); });
    }
    top->addStretch(1);
    lay->addLayout(top);
    grdTermin = new TDBGrid(w, QStringLiteral("grdTermin"));
    grdTermin->SetDataSource(dsTermin);
    grdTermin->SetReadOnly(true);
    // The list is for looking up and jumping: no cell editing, and the selection covers the whole
    // row.
    grdTermin->SetOptions((grdTermin->Options() & ~dgEditing) | dgRowSelect);
    lay->addWidget(grdTermin, 1);

    connect(edTerminSuch, &QLineEdit::textChanged, this, [this](const QString&) { CallGuarded([this] { edTerminSuchChange(); }); });
    qTermin->BeforeOpen = [](TDataSet* ds) { qryBeforeOpen(ds); };
    qTermin->BeforeClose = [](TDataSet* ds) { qryBeforeClose(ds); };
    qTermin->AfterOpen = [this](TDataSet* ds) {
        spTerminPrint->setEnabled(true);
        // ID and Typ are hidden but must stay in the SELECT: the double click and the colouring
        // read them. The settings are applied after each opening, and FindField lets a missing
        // column pass.
        for (const char* h : {"ID", "Typ"})
            if (TField* f = ds->FindField(QLatin1String(h))) f->SetVisible(false);
        if (TField* f = ds->FindField(QStringLiteral("Bereich"))) f->SetDisplayWidth(14);
        if (TField* f = ds->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(40);
        for (const char* d : {"Termin1", "Termin2"})
            if (TField* f = ds->FindField(QLatin1String(d))) {
                f->SetDisplayWidth(11);
                // Shows the day without a time; a NULL date stays blank.
                f->OnGetText = [](TField* fl, QString& text, bool) {
                    text = fl->IsNull() ? QString() : fl->AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
                };
            }
    };
    qTermin->AfterClose = [this](TDataSet*) { spTerminPrint->setEnabled(false); };
    grdTermin->OnDrawColumnCell = SharedDrawWithRule([this](TField* field, TGridDrawState state, TGridCanvas& canvas) {
        if (!field || (field->FieldName() != QLatin1String("Termin1") && field->FieldName() != QLatin1String("Termin2"))) return;
        // Selected and focused cells keep their usual colours, so the selection stays visible.
        if (state.Selected || state.Focused) return;
        if (field->IsNull()) {
            canvas.BrushColor = clBtnFace;
            return;
        }
        const QDate today = AppContext().Today();
        QDate d = field->AsDateTime().date();
        // Typ 3 is a birthday, and its stored date lies in the year of birth; it is converted
        // against today before the colour is chosen. Typ comes from the query's current record, so
        // the query must stand on the drawn row.
        if (qTermin->FieldByName(QStringLiteral("Typ"))->AsInteger() == 3) d = BirthdayCompareDate(d, today);
        // The shared drawing darkens a highlighted row.
        canvas.BrushColor = TColor(TerminColor(d, today));
        canvas.FontColor = clBlack;
    });
    grdTermin->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdTerminDblClick(); }); };
    // Return in the grid does the same as a double click.
    grdTermin->installEventFilter(new TTerminKeys(this, [this] { CallGuarded([this] { grdTerminDblClick(); }); }));
    OnClick(spTerminPrint, this, [this] {
        if (!qTermin->Active()) return;
        // A print function set in the application context takes precedence. Without one the list
        // is written as a page into the temporary folder and opened.
        if (AppContext().PrintDataset) {
            AppContext().PrintDataset(qTermin);
            return;
        }
        const QString file = QDir(TempDir()).filePath(QStringLiteral("Termine.htm"));
        WriteDataSetHtml(qTermin, QStringLiteral("Termine"), file);
        OpenPrintedPage(file);
    });
}

void TContactsPage::edTerminSuchChange()
{
    TRACE(QStringLiteral("TfrmMain.edTerminSuchChange"));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Puts the cursor back on the early return for empty SQL and when opening the query throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The query is closed before its SQL is replaced. Its AfterClose also disables the print
    // button, which stays so if no new query is opened.
    qTermin->Close();
    TTerminSources src;
    src.Projekt = chkTerminProjekt->isChecked();
    src.Einzelgeraet = chkTerminEinzelgeraet->isChecked();
    src.Bestellung = chkTerminBestellung->isChecked();
    src.Adresse = chkTerminAdresse->isChecked();
    // The captions go into the search without their mnemonic mark, so a changed box caption also
    // changes the text handed to TerminSQL.
    src.BezProjekt = NoAmp(chkTerminProjekt->text());
    src.BezEinzel = NoAmp(chkTerminEinzelgeraet->text());
    src.BezBestellung = NoAmp(chkTerminBestellung->text());
    src.BezAdresse = NoAmp(chkTerminAdresse->text());
    // The device caption comes from a tab on the main window; if that tab is not found, BezGeraet
    // keeps its initial value.
    if (QWidget* t = MainTabSheet(QStringLiteral("tabPGeraet"))) src.BezGeraet = NoAmp(TabSheetCaption(t));
    const TTerminSQL t = TerminSQL(AppContext().DB, src, edTerminSuch->text(), AppContext().Today());
    qTermin->SQL.SetText(t.SQL.join(QLatin1Char('\n')));
    // Empty SQL means there is nothing to look up: the query stays closed and the grid empty.
    if (t.SQL.isEmpty()) return;
    for (const auto& p : t.Params) qTermin->ParamByName(p.first)->SetValue(p.second);
    qTermin->Open();
}

void TContactsPage::grdTerminDblClick()
{
    // Opens the record behind the selected appointment. Typ decides the target: 3 leads to an
    // address or contact on this page, the others to pages reached through the navigator.
    if (!qTermin->Active() || qTermin->IsEmpty()) return;
    const qint64 id = qTermin->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) return;
    const int typ = qTermin->FieldByName(QStringLiteral("Typ"))->AsInteger();
    if (typ == 3) {
        // An active address filter could hide the record to be located. Since setChecked does not
        // send clicked, the filter's handler is called directly.
        if (spFilterAdr->isChecked()) {
            spFilterAdr->setChecked(false);
            spFilterAdrClick(false);
        }
        // The appointment row gives only an ID, so ID_ID is read from the database to tell a
        // top-level address from a contact.
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT ID_ID FROM adr WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        if (q->IsEmpty()) return;
        const qint64 parent = q->Fields(0)->AsLargeInt();
        // A parent below 1 marks a top-level address. The tab is changed only if the address is
        // found.
        if (parent < 1) {
            if (qAdr->Locate(QStringLiteral("ID"), id)) {
                ShowTabSheet(tabAdr);
                pgAdr->setCurrentIndex(0);
            }
            return;
        }
        if (!qAdr->Locate(QStringLiteral("ID"), parent)) return;
        ShowTabSheet(tabAdr);
        pgAdr->setCurrentIndex(1);
        // The order matters: first the address is located, then the page follows the new address,
        // and only then is the contact looked up in its list.
        dsAdrDataChange(false);
        frmKontakte->qAdrK->Locate(QStringLiteral("ID"), id);
        return;
    }
    // Orders, projects, devices and single devices on their own pages.
    switch (typ) {
    // Typ 3 has already returned above, and a value not listed here does nothing.
    case 1: Navigator().Go(TNavTarget::Project, id); break;
    case 2: Navigator().Go(TNavTarget::OrderLine, id, 1); break;  // every order filter cleared first
    case 4: Navigator().Go(TNavTarget::Device, id); break;
    case 5: Navigator().Go(TNavTarget::SingleDevice, id); break;
    default: break;
    }
}
