// The rest of the stock row's detail panel: the info label, the manual, the
// box contents form, the LED of the place and the row's pictures.
#include "stock/PartStockPage.h"

#include "db/AppContext.h"
#include "db/PageServices.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "parts/fAuswahl.h"
#include "stock/uLagerListe.h"
#include "stock/uLedKiste.h"
#include "db/QueryFactory.h"
#include "common/GridEditors.h"
#include "platform/db/DataSource.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QLabel>
#include <QToolButton>

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// AddHandbuchButtons creates both buttons and ties them to the Handbuch field of qBKiste. The two
// members only point at them so that the row display can switch them. ShowPanelExtras uses both
// pointers without a null check, so this has to run before it.
void TPartStockPage::BuildManualButtons(QWidget* host)
{
    THandbuchButtons* hb = AddHandbuchButtons(host, qBKiste.get(), QStringLiteral("Handbuch"),
                                              QStringLiteral("spHandbuch18"), TManualFolder::Bauteil, dbedBKHandbuch);
    spHandbuch18 = hb->spChoose;
    spHandbuch18Exec = hb->spExec;
    spHandbuch18->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
    spHandbuch18Exec->setToolTip(QStringLiteral("Öffne Handbuch"));
}

void TPartStockPage::SetupPanelExtras()
{
    connect(spBLLED, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBLLEDClick(); }); });
    connect(spBKFach, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            // The callback is looked up at the click, not when the button is wired. The stock page
            // fills this service in its constructor and resets it in its destructor, so it may be
            // missing at either end of the program's life; the click then does nothing.
            if (const auto& show = PageServices().Stock.ShowBoxContents; inMain_ && show) show(spBKFach);
        });
    });
    // The info label itself is printed by the label service the shell wires to spBKInfoEtikett.
}

// Brings buttons and pictures in line with the current stock row. It can be called at any time:
// with a closed or empty dataset the helpers below yield an empty text or 0 without touching a
// field.
void TPartStockPage::ShowPanelExtras()
{
    TDataSet* k = qBKiste.get();
    const bool open = k->Active();
    // A first record being inserted leaves the dataset empty until it is posted, yet its fields
    // already hold input. For this reason editing counts as having a row.
    const bool empty = !open || (k->IsEmpty() && !k->IsEditing());
    const bool ro = !open || k->ReadOnly() || ReadOnlyMode();
    auto text = [&](const char* n) { return empty ? QString() : k->FieldByName(QLatin1String(n))->AsString(); };
    auto id = [&](const char* n) { return empty ? 0 : k->FieldByName(QLatin1String(n))->AsLargeInt(); };
    spHandbuch18Exec->setEnabled(!text("Handbuch").isEmpty());
    spHandbuch18->setEnabled(!ro && !empty);
    // The label can be printed from the row's own info or from the placeholder the edit shows in
    // its place, so either one is enough.
    spBKInfoEtikett->setEnabled(!empty && (!dbedBKisteInfo->placeholderText().isEmpty() || !text("Info").isEmpty()));
    ShowLedButton();
    // Needs just an open list, not a row: the box dialog can also be entered without a current
    // stock row.
    spBKFach->setEnabled(open && !ReadOnlyMode());
    if (!BildKisteBauteil) return;
    const qint64 box = id("Kiste_ID");
    // The box's picture is looked up just for a row that lies in a box; 0 stands for no picture in
    // both values.
    const qint64 foto = id("Foto_ID"), boxFoto = box > 0 ? BildKisteBauteil->GetKisteFotoID(box) : 0;
    // Every keystroke is a data change: the strip reloads only for other pictures.
    if (foto != BildKisteBauteil->FotoID || boxFoto != BildKisteBauteil->FotoID2)
        BildKisteBauteil->SetFotoID(false, foto, 0, 0, boxFoto, 0, 0, QString());
    TField* x = empty ? nullptr : k->FieldByName(QStringLiteral("LagerPosX"));
    TField* y = empty ? nullptr : k->FieldByName(QStringLiteral("LagerPosY"));
    // Stored positions count from 1, the picture strip from 0: LagerPosX 3 and LagerPosY 1 are
    // passed as 2 and 0. A stored 0 is held at 0 rather than becoming -1. If either coordinate is
    // null, -1 is passed as the first argument, meaning no position.
    if (x && y && !x->IsNull() && !y->IsNull())
        BildKisteBauteil->SetPosBauteil(1, std::max(0, x->AsInteger() - 1), std::max(0, y->AsInteger() - 1), 0);
    else
        BildKisteBauteil->SetPosBauteil(-1, 0, 0, 0);
}

// Visibility follows the settings, the enabled state follows the row. Since the port can arrive
// later, this has to be called again after the settings are read and on each change of row.
void TPartStockPage::ShowLedButton()
{
    // Without a port the button has nothing to send to; the port comes with the settings, after the page is built.
    spBLLED->setVisible(!LedSettings().COMPort.isEmpty());
    TDataSet* k = qBKiste.get();
    const bool empty = !k->Active() || (k->IsEmpty() && !k->IsEditing());
    // A box or a place number is enough to address a place. A number made of blanks is trimmed and
    // counts as none.
    spBLLED->setEnabled(!empty && (k->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt() >= 1 ||
                                   !k->FieldByName(QStringLiteral("Lagernr"))->AsString().trimmed().isEmpty()));
}

void TPartStockPage::spBLLEDClick()
{
    TDataSet* v = VariantList();
    // The conditions are tested again because settings and rows can change between the last
    // display and the click. In addition a variant row must exist. isHidden() is true just for a
    // button hidden explicitly, while isVisible() would also depend on the parents being shown.
    if (LedSettings().COMPort.isEmpty() || spBLLED->isHidden() || !spBLLED->isEnabled() || !v->Active() || v->IsEmpty()) return;
    SendLedFromRow(qBKiste.get());
}

// Adds to widgets the parts page has already built and finds them by object name, so that page
// must exist first. If the panel or its horizontal layout is missing, the return below also skips
// the combo and dataset hooks; the methods working with these widgets therefore check their
// pointers.
void TPartStockPage::BuildVariantExtras()
{
    QWidget* host = PartsWidget<QWidget>("panBLagerPM");
    auto* row = host ? qobject_cast<QHBoxLayout*>(host->layout()) : nullptr;
    if (!row) return;
    edBLMenge = new TDBEdit(host, QStringLiteral("edBLMenge"));
    edBLMenge->SetDataSource(dsVariant_.get());
    edBLMenge->SetDataField(QStringLiteral("Menge"));
    edBLMenge->setReadOnly(true);
    edBLMenge->setFocusPolicy(Qt::ClickFocus);
    edBLMenge->setMaximumWidth(80);
    edBLMenge->setAlignment(Qt::AlignRight);
    row->insertWidget(0, edBLMenge);
    row->insertSpacing(1, 8);
    auto* caption = new QLabel(QStringLiteral("Bauteil gesamt:"), host);
    caption->setObjectName(QStringLiteral("lbBLagerSum"));
    lbBLagerSumM = new QLabel(QStringLiteral("0"), host);
    lbBLagerSumM->setObjectName(QStringLiteral("lbBLagerSumM"));
    lbBLagerSumM->setToolTip(QStringLiteral("Lagermenge des Bauteils in allen Kisten"));
    // Index of the last item. With 7 items it is 6: the spacing goes to 6, the caption to 7, the
    // sum to 8, and the stretch is pushed to 9.
    const int stretch = row->count() - 1;  // the stretch stays last
    row->insertSpacing(stretch, 12);
    row->insertWidget(stretch + 1, caption);
    row->insertWidget(stretch + 2, lbBLagerSumM);
    dsLagerBVar->OnDataChange = [this](TDataSource*, TField*) { CallGuarded([this] { dsLagerBVarDataChange(); }); };

    // The package picker beside the package drop-down of the variant.
    if (auto* cases = PartsWidget<QComboBox>("cboCase"); cases && cases->parentWidget() && cases->parentWidget()->layout()) {
        QLayout* grid = cases->parentWidget()->layout();
        // The combo sits in a row layout nested in its parent's layout. The loop looks for the row
        // that contains it; items that are plain widgets give a null layout and are skipped.
        for (int i = 0; i < grid->count(); ++i) {
            auto* box = qobject_cast<QHBoxLayout*>(grid->itemAt(i)->layout());
            if (!box || box->indexOf(cases) < 0) continue;
            spBLCase = new QToolButton(cases->parentWidget());
            spBLCase->setObjectName(QStringLiteral("spBLCase"));
            spBLCase->setText(QStringLiteral("…"));
            spBLCase->setToolTip(QStringLiteral("Auswahl Gehäuse"));
            // Stays off until the first data change of dsVariant_ decides whether the variant can
            // be edited.
            spBLCase->setEnabled(false);
            box->insertWidget(box->indexOf(cases) + 1, spBLCase);
            connect(spBLCase, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBLCaseClick(); }); });
            break;
        }
    }
    for (const char* name : {"cboCase", "cboAdrLG", "cboBVariBWare", "cboBLagerLib", "cboBLagerLibRef", "cboBVariPinout"}) {
        auto* c = PartsWidget<QComboBox>(name);
        if (!c) continue;
        TComboEvents e = ComboEvents(c);
        // The earlier key handler is kept in prev and asked after cboBLagerDown. A key that
        // cboBLagerDown claims never reaches it, because the || stops there.
        e.OnKeyDown = [this, prev = e.OnKeyDown](QComboBox* box, int key, Qt::KeyboardModifiers mods) {
            return cboBLagerDown(key, mods) || (prev && prev(box, key, mods));
        };
        SetComboEvents(c, e);
    }
    dsVariant_->OnDataChange = [this](TDataSource*, TField*) {
        // detached_ keeps a late data change from reaching widgets and lists the page has already
        // let go of.
        if (detached_ || !spBLCase) return;
        TDataSet* v = VariantList();
        spBLCase->setEnabled(v->Active() && (!v->IsEmpty() || v->IsEditing()) && !v->ReadOnly() && !ReadOnlyMode());
    };
    auto prevClose = qLagerBVar->AfterClose;
    // The handler already installed is kept and runs first. Setting lagerBVarShown_ to -1, which
    // equals neither a row ID nor the 0 for no row, makes the next data change build the tooltip
    // again even for the same row.
    qLagerBVar->AfterClose = [this, prevClose](TDataSet* ds) {
        if (prevClose) prevClose(ds);
        lagerBVarShown_ = -1;
        if (edBLMenge) edBLMenge->setToolTip(QString());
    };
}

// Lets the database add up the part's stock over all its rows, independent of the variant or box
// on display. Without a current part or a connection the label shows 0.
void TPartStockPage::CalcBLagerSumMenge()
{
    if (!lbBLagerSumM) return;
    TDataSet* b = PartList();
    const qint64 part = b->Active() && !b->IsEmpty() ? b->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    double sum = 0;
    if (part > 0 && Db() && Db()->Connected()) {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT SUM(Menge) FROM bauteilkiste WHERE Bauteil_ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(part);
        q->Open();
        // A SUM without GROUP BY returns one row even if the part has no stock; its value is then
        // NULL.
        sum = q->IsEmpty() ? 0 : q->Fields(0)->AsFloat();
    }
    // Whole pieces, as the label always showed; a fraction (metres of wire) is kept in German form.
    lbBLagerSumM->setText(sum == std::floor(sum) ? QString::number(qint64(sum))
                                                 : QLocale(QLocale::German).toString(sum, 'f', 4).remove(QRegularExpression(QStringLiteral("0+$"))));
}

void TPartStockPage::dsLagerBVarDataChange()
{
    if (!edBLMenge) return;
    TDataSet* l = qLagerBVar.get();
    const qint64 id = l->Active() && !l->IsEmpty() ? l->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // Data changes also come while the user types in the same row. The tooltip text is built once
    // per row ID; whoever needs it rebuilt for the same row sets lagerBVarShown_ to -1 first.
    if (id == lagerBVarShown_) return;
    lagerBVarShown_ = id;
    edBLMenge->setToolTip(LagerPlaceText(l));
}

// Does not write the package field itself. The choice is put into cboCase and announced as if the
// user had picked it there, so both ways of choosing a package run through the same handler of the
// parts page.
void TPartStockPage::spBLCaseClick()
{
    TDataSet* v = VariantList();
    if (!v->Active() || ReadOnlyMode() || (v->IsEmpty() && !v->IsEditing())) return;
    TField* pkg = v->FieldByName(QStringLiteral("Gehause_ID"));
    TfrmAuswahl dlg(spBLCase->window(), Db());
    dlg.SelectMode = 2;
    dlg.BauteilID = PartID();
    dlg.BauteilVarianteID = VariantID();
    dlg.GehauseID = pkg->AsLargeInt();
    dlg.setWindowTitle(spBLCase->toolTip());
    // Cancelling, choosing no package and choosing the present one all end here, so the variant is
    // not put into edit mode for nothing.
    if (dlg.ShowModal() != mrOK || dlg.GehauseID <= 0 || dlg.GehauseID == pkg->AsLargeInt()) return;
    auto* cases = PartsWidget<QComboBox>("cboCase");
    // The combo's items carry the package ID as their data. A package the combo does not list
    // gives -1 and the choice is dropped.
    const int i = cases ? cases->findData(dlg.GehauseID) : -1;
    if (i < 0) return;
    {
        // Keeps setCurrentIndex from reporting a change. The inner block ends the blocking before
        // activated is emitted below; with the blocker still alive that signal would be swallowed
        // too.
        const QSignalBlocker block(cases);
        cases->setCurrentIndex(i);
    }
    // As a choice in the drop-down: the parts page takes the package over.
    emit cases->activated(i);
}

bool TPartStockPage::cboBLagerDown(int key, Qt::KeyboardModifiers modifiers) const
{
    TDataSet* v = VariantList();
    // Left, Up, Right and Down have consecutive key codes, so the range covers exactly the arrow
    // keys. They are claimed while the variant is merely browsed, so that they do not step the
    // combo's value. With a modifier such as Alt they pass, which still lets Alt+Down open the
    // list.
    return key >= Qt::Key_Left && key <= Qt::Key_Down && modifiers == Qt::NoModifier && v->Active() && !v->IsEditing();
}
