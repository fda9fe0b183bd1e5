// The history page's events: what each control does, and the keys and clicks its filter takes.
#include "devices/HistPage.h"
#include "print/templates/PrintButton.h"
#include "devices/uEinzel.h"

#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"

#include "common/ExtLib.h"
#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridContext.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/labels/InfoLabel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;
using formbuild::Def;
using formbuild::OnClick;
using FT = TFieldType;

#include "devices/HistPage_Internal.h"

// ---- events ---------------------------------------------------------------------

void THistPage::BindEvents()
{
    // The buttons' parent takes the focus first, so a pending edit reaches its field.
    OnClick(spGotoAdr, this, [this] {
        // Focus moves before GotoAdrOf reads q: the edit that had it finishes first, and the
        // address is taken from the record after that.
        spGotoAdr->parentWidget()->setFocus();
        GotoAdrOf(q.get());
    });
    if (spGotoProjekt)
        OnClick(spGotoProjekt, this, [this] {
            // IdOf gives 0 for a missing field as well as for a null one, so an entry without a
            // project link ends here, before the focus moves.
            if (IdOf(q.get(), "Projekt_ID") <= 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoProjektClick"));
            spGotoProjekt->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::Project, IdOf(q.get(), "Projekt_ID"));
        });
    if (spGotoProjektEinzel)
        OnClick(spGotoProjektEinzel, this, [this] {
            if (IdOf(q.get(), "Projekteinzel_ID") <= 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoProjektEinzelClick"));
            spGotoProjektEinzel->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::SingleDevice, IdOf(q.get(), "Projekteinzel_ID"));
        });
    // One list has to answer for the HistoryEntry target; the other kinds register nothing for it.
    if (Kind == THistKind::General)
        Navigator().Register(TNavTarget::HistoryEntry, this, [this](const TNavKey& k) {
            // The result tells whether the entry was reached. It is false for an id of 0 or less,
            // and further down for an id that the open list does not hold.
            if (k.id <= 0) return false;
            ShowTabSheet(tab);
            // The order matters: Locate needs an open dataset, and a pending edit is posted before
            // the record pointer leaves its row.
            if (!q->Active()) DoOpen();
            if (q->IsEditing()) q->Post();
            if (!q->Locate(QStringLiteral("ID"), k.id)) return false;
            AppContext().CentreRecord(q.get());
            return true;
        });
    TZQuery* d = q.get();
    AttachGenericEvents(d, geOpen | geClose | geRefresh | geCancel | geDelete);
    d->OnNewRecord = [this](TDataSet* s) {
        // The time is set to 0:00, so a new entry carries the plain day and not the moment it was
        // made.
        s->FieldByName(QStringLiteral("Datum"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        // Both status fields go through WriteReadOnly, which writes the value even when the field
        // is flagged read-only and puts the flag back afterwards.
        WriteReadOnly(s->FieldByName(QStringLiteral("Status")), 0);
        WriteReadOnly(s->FieldByName(QStringLiteral("FStatus")), 0);
        if (Kind == THistKind::Project || Kind == THistKind::Device) {
            // Project and device lists both store their owner in Projekt_ID. OwnerName is
            // optional, and without it the Projekt text is left alone.
            s->FieldByName(QStringLiteral("Projekt_ID"))->SetValue(Owner());
            if (OwnerName) s->FieldByName(QStringLiteral("Projekt"))->SetAsString(OwnerName());
        } else if (Kind == THistKind::Single) {
            const qint64 unit = Owner();
            WriteReadOnly(s->FieldByName(QStringLiteral("Projekteinzel_ID")), unit);
            // The entry names the unit's serial and device number; it takes no project link, so it
            // stays out of the general list.
            if (unit > 0) {
                // A query of its own reads the unit, so q, which is in the middle of an insert, is
                // not disturbed.
                auto r = CreateROQuery(AppContext().DB);
                r->SQL.SetText(QStringLiteral("SELECT SNr, GNr FROM projekteinzel WHERE ID=:ID"));
                r->ParamByName(QStringLiteral("ID"))->SetValue(unit);
                r->Open();
                if (!r->IsEmpty()) {
                    // Each number is copied on its own, and only if this dataset has the field and
                    // the unit has a value. A unit with a serial number but no device number fills
                    // SNr and leaves GNr as it was.
                    for (const char* n : {"SNr", "GNr"})
                        if (TField* f = s->FindField(QLatin1String(n)); f && !r->FieldByName(QLatin1String(n))->IsNull())
                            WriteReadOnly(f, r->FieldByName(QLatin1String(n))->Value());
                }
            }
        }
    };
    // AufwandExit is the same step that leaving edAufwand runs. Calling it first covers a post
    // made while the focus is still in that edit, so qryBezBeforePost works on the finished
    // record.
    d->BeforePost = [this](TDataSet* s) {
        AufwandExit();
        qryBezBeforePost(s);
    };
    d->AfterOpen = [this](TDataSet*) {
        ButtonsAfterOpen();
        // The first entry was shown before the link lists above were filled.
        DataChange();
        CalcSumme();
    };
    d->AfterClose = [this](TDataSet*) { ButtonsAfterClose(); };
    d->AfterInsert = d->AfterEdit = [this](TDataSet*) {
        spAbort->setEnabled(true);
        spSave->setEnabled(true);
    };
    // One handler serves post, cancel and delete, since each of them ends the edit state and can
    // change the total.
    d->AfterPost = d->AfterCancel = d->AfterDelete = [this](TDataSet*) {
        ButtonsAfterPost();
        // The sibling list shows the same entries: re-read it, and refresh its
        // details when it stands on the entry just written.
        if (Sibling && Sibling->q->Active() && !Sibling->q->ControlsDisabled()) {
            // The id is taken before RefreshQuery, which may move the sibling's record pointer. If
            // both lists stood on entry 17, the sibling's details are rebuilt too; if the sibling
            // stood on 12, re-reading its list is enough.
            const qint64 keep = Sibling->CurrentID();
            RefreshQuery(Sibling->q.get());
            if (keep == CurrentID()) Sibling->DataChange();
        }
        CalcSumme();
    };
    ds->OnDataChange = [this](TDataSource*, TField*) { CallGuarded([this] { DataChange(); }); };

    RecordToolbar().Bind(spNew, TRecordToolbar::acNew);
    RecordToolbar().Bind(spSave, TRecordToolbar::acSave);
    RecordToolbar().Bind(spAbort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(spCopy, TRecordToolbar::acCopy);
    RecordToolbar().Bind(spDelete, TRecordToolbar::acDelete);
    WirePrintButton(spPrint, q.get());
    OnClick(spExp, this, [this] {
        TRACE(QStringLiteral("TfrmMain.spHExp") + N + QStringLiteral("Click"));
        // The tests run from left to right, so the Info field is not touched while the dataset is
        // closed or empty.
        mnHInfoEtikett->setEnabled(q->Active() && !q->IsEmpty() && !q->FieldByName(QStringLiteral("Info"))->AsString().isEmpty());
        // The void pointer drops the type, so code that reads this data must cast it back to
        // exactly the type q.get() returns.
        mnHInfoEtikett->setData(QVariant::fromValue(static_cast<void*>(q.get())));
        popHExp->popup(spExp->mapToGlobal(QPoint(0, spExp->height())));
    });
    connect(mnHInfoEtikett, &QAction::triggered, this, [this] {
        CallGuarded([this] {
            TInfoLabelSource src;
            src.dataset = q.get();
            spInfoEtikett(src);
        });
    });
    // The loop variable is captured by value, so each button keeps its own index. The limit of 7
    // has to match the length of kStatusNames.
    for (int i = 0; i < 7; ++i) OnClick(spStatus[i], this, [this, i] { StatusClick(i); });
    // FStatusClick gets the stored value and not the button's index: the third button (i = 2)
    // sends 3, the fourth sends 4.
    for (int i = 0; i < 4; ++i) OnClick(spBF[i], this, [this, i] { FStatusClick(kBFValues[i]); });
    StatusButtonStates();
    OnClick(spFilter, this, [this] { FilterClick(spFilter); });
    OnClick(spFilterBF, this, [this] { FilterClick(spFilterBF); });
    // This one pointer stands for both finish filters. spFilterVersionF is used without a test of
    // its own, so the two buttons must be created together.
    if (spFilterDatumF) {
        OnClick(spFilterDatumF, this, [this] { FinishFilterClick(spFilterDatumF); });
        OnClick(spFilterVersionF, this, [this] { FinishFilterClick(spFilterVersionF); });
    }
    OnClick(spFilterSearch, this, [this] { DoOpen(); });
    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString& t) {
        CallGuarded([this, t] {
            // With the search filter on, each change of the text reopens the list. With it off,
            // the text only moves the record pointer: an empty text goes to the first entry, and
            // "net" finds the first Bezeichnung beginning with "Netz", since case is ignored and a
            // partial key matches the start.
            if (spFilterSearch->isChecked()) {
                DoOpen();
                return;
            }
            if (!q->Active()) return;
            if (t.isEmpty()) q->First();
            else q->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
        });
    });
    OnClick(spFDatum, this, [this] {
        TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FDatumClick"));
        if (q->Active()) CalendarClick(AppContext().MainWindow, q->FieldByName(QStringLiteral("FDatum")));
    });
    // toggled, not clicked: the layout file's restore sets the button as well.
    connect(spDet, &QToolButton::toggled, this, [this](bool) { CallGuarded([this] { DetToggle(true); }); });
    OnClick(spGetRMACode, this, [this] { spGetNrCodeClick(spGetRMACode, q.get(), TNrCode::RMACode, popNrCode); });
    connect(mnHistRMA, &QAction::triggered, this, [this] { CallGuarded([this] { RMAClick(); }); });

    // Combos write their item into the entry.
    auto onChange = [this](QComboBox* c, const char* field, bool idNull) {
        // Shared by the combos below. The lambda captures the combo, the field name and idNull by
        // value, because the handler outlives this call.
        TComboEvents ev;
        ev.OnChange = [this, c, field, idNull](QComboBox* sender) {
            // The event may come from another combo that stands in for c. Only its index is
            // carried over, so both must hold the same items in the same order; the quiet setter
            // keeps c from raising a change of its own.
            if (sender != c) SetIndexQuiet(c, sender->currentIndex());
            WriteComboValue(c, field, idNull);
        };
        // Qt numbers Left, Up, Right and Down consecutively, so this range test covers exactly the
        // four arrow keys. With a modifier held, the result is false.
        ev.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers m) {
            // Arrow keys move the selection only while the entry is edited.
            return key >= Qt::Key_Left && key <= Qt::Key_Down && m == Qt::NoModifier && !q->IsEditing();
        };
        SetComboEvents(c, ev);
    };
    // The columns that hold ids pass idNull as true, these two pass false. The combos tested for
    // null below may be absent from the page.
    onChange(cboVorg, "Vorgehen", false);
    onChange(cboAbrech, "Abrechnung", false);
    if (cboKost) onChange(cboKost, "Kosten_ID", true);
    if (cboPos) onChange(cboPos, "ProjektPos_ID", true);
    if (cboProjekt) onChange(cboProjekt, "Projekt_ID", true);
    if (cboProjektEinzel) onChange(cboProjektEinzel, "Projekteinzel_ID", true);
    for (QComboBox* c : {cboAdr, cboAdr1}) {
        TComboEvents ev;
        // Both address combos share one handler; the sender tells it which of them was changed.
        ev.OnChange = [this](QComboBox* sender) { AdrChange(sender); };
        SetComboEvents(c, ev);
    }
    // Addresses and contacts entered on the address tab can be chosen at once; the row's choice stays.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        CallGuarded([this, contactsOnly] {
            // When only contacts changed, the address list stays as it is. Otherwise it is
            // refilled with the rows that have Projekt=1 and no ID_ID, where null and 0 both count
            // as none.
            if (!contactsOnly) RefillcboKeep(QStringLiteral("adr"), cboAdr, QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"));
            cboAdr1->setProperty("Tag", 0);
            if (q->Active()) AdrSelect();
        });
    });
    connect(&AppEvents(), &TAppEvents::AddressesClosed, this, [this] {
        // clear() changes the current index and would signal it. Blocked, emptying the list cannot
        // be mistaken for the user choosing no address.
        const QSignalBlocker b(cboAdr);
        cboAdr->clear();
    });
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        WriteStates();
        // While the list is closed or an entry is being edited, cboAdr keeps its present state;
        // otherwise it follows the new mode at once.
        if (!q->Active() || q->IsEditing()) return;
        cboAdr->setEnabled(!ReadOnly());
    });
    grid->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { SelectEditor(f, editor); };
    // Qt raises editingFinished on Return as well as on loss of focus, so both ways of leaving the
    // edit end in AufwandExit.
    connect(edAufwand, &QLineEdit::editingFinished, this, [this] { CallGuarded([this] { AufwandExit(); }); });
}

bool THistPage::eventFilter(QObject* o, QEvent* e)
{
    // A double click on either version edit stamps the matching field. The event is consumed even
    // in read-only mode, so the edit's own word selection does not happen.
    if (e->type() == QEvent::MouseButtonDblClick && (o == versionEdit_ || o == fVersionEdit_)) {
        const QString field = o == versionEdit_ ? QStringLiteral("Version") : QStringLiteral("FVersion");
        CallGuarded([this, field] {
            TRACE(field == QLatin1String("Version") ? QStringLiteral("TfrmMain.DBEdit54DblClick") : QStringLiteral("TfrmMain.DBEdit76DblClick"));
            if (ReadOnly()) return;
            // A StampVersion set from outside takes precedence; the general function is the
            // fallback and gets an empty name if there is no OwnerName.
            if (StampVersion) StampVersion(field);
            else ::StampHistoryVersion(q.get(), field, OwnerName ? OwnerName() : QString());
        });
        return true;
    }
    // Right button on a filter button: its popup.
    if (e->type() == QEvent::MouseButtonRelease && (o == spFilter || o == spFilterBF)) {
        auto* me = static_cast<QMouseEvent*>(e);
        // Only the right button is taken here. A left release falls through to the end, so the
        // button still gets its normal click.
        if (me->button() == Qt::RightButton) {
            auto* b = static_cast<QToolButton*>(o);
            (o == spFilter ? popStatus : popFStatus)->popup(b->mapToGlobal(QPoint(0, b->height())));
            return true;
        }
    }
    // The page's edit and the grid's in-place editor follow the same key rules.
    if (e->type() == QEvent::KeyPress && (o == edAufwand || o == aufwandEditor_)) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const QString t = ke->text();
        // Typing means one printable character, Backspace or Delete. Tab and Return carry control
        // characters, which are not printable, so they neither start an edit nor get blocked.
        const bool typing = (t.size() == 1 && t[0].isPrint()) || ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete;
        // Without an open list, or in read-only mode, the key is swallowed before it can alter the
        // text.
        if (typing && (!q->Active() || ReadOnly())) return true;
        // Typing starts an edit (an empty list gets its first entry).
        if (typing && !q->IsEditing()) CallGuarded([this] { EnsureEditing(); });
        if (t.size() == 1 && t[0].isPrint()) {
            auto* ed = static_cast<QLineEdit*>(o);
            // The checks below look at the text that will remain once the key replaces the
            // selection: with "12" selected in "12,5", rest is ",5".
            QString rest = ed->text();
            if (ed->hasSelectedText()) rest.remove(ed->selectionStart(), ed->selectedText().size());
            const QChar ch = t[0];
            const QChar dec = QLocale().decimalPoint().front();
            // Point and comma both mean the decimal separator. Where the locale uses a comma, a
            // typed "." is inserted as "," and the original key is dropped; "1,5" takes no second
            // separator of either kind.
            if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
                if (rest.contains(dec)) return true;
                if (ch != dec) {
                    ed->insert(QString(dec));
                    return true;
                }
            } else if (ch == QLatin1Char('-')) {
                if (rest.contains(QLatin1Char('-'))) return true;
            } else if (ch != QLatin1Char(':') && !ch.isDigit()) {
                // Whatever is not a digit, colon, minus or separator is dropped, so the "h" of
                // "4h" never arrives.
                return true;
            }
            if (rest.count(QLatin1Char(':')) > 2) return true;
        }
        if (o == aufwandEditor_ && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            // AufwandExit is reached through edAufwand, so the grid editor's text is copied there
            // first. The key is then passed on, and the editor still handles Return itself.
            edAufwand->setText(aufwandEditor_->text());
            CallGuarded([this] { AufwandExit(); });
        }
        return false;
    }
    // Leaving the grid editor without Return, by a click elsewhere for instance, takes the same
    // path.
    if (e->type() == QEvent::FocusOut && o == aufwandEditor_) {
        edAufwand->setText(aufwandEditor_->text());
        CallGuarded([this] { AufwandExit(); });
        return false;
    }
    if (e->type() == QEvent::KeyPress && o == edSearch) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && ke->modifiers() == Qt::NoModifier) {
            CallGuarded([this] {
                // A search of only "*" keeps the filter on; anything else toggles it.
                if (!(spFilterSearch->isChecked() && edSearch->text() == QLatin1String("*")))
                    spFilterSearch->setChecked(!spFilterSearch->isChecked());
                // setChecked raises no click, so the button's own handler does not run and the
                // list has to be reopened here. For a lone "*" this simply repeats the search.
                DoOpen();
            });
            return true;
        }
        // The filter goes on before the character reaches the edit. The key is then passed on, the
        // text changes, and the textChanged handler finds the button checked and reopens the list.
        if (ke->text() == QLatin1String("*") && !spFilterSearch->isChecked()) spFilterSearch->setChecked(true);
        return false;
    }
    return QObject::eventFilter(o, e);
}
