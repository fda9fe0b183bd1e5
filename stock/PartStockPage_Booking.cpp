// The stock row's save rule (the typed difference is booked), its delete, and
// the bookings: plus/minus on the variant page and on a stock row, transfers
// between the rows of a variant.
#include "stock/PartStockPage.h"
#include "platform/core/ProgramLocale.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/HelpContext.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DbErrors.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "db/uLookup.h"
#include "parts/fAuswahl.h"
#include "parts/uBauteil.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "documents/TBildList.h"
#include "stock/fBauteil.h"
#include "stock/StockPage.h"
#include "stock/uBewegung.h"
#include "stock/uKiste.h"
#include "stock/StockGrid.h"
#include "stock/uLagerListe.h"

#include <QAction>
#include <optional>
#include <tuple>
#include <QToolTip>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QPalette>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "stock/PartStockPage_Shared.h"

// Reads the stock rows again and returns to the row with this id. The controls stay detached
// through Close, Open and Locate so that they do not follow the steps in between, and both ways
// out attach them again. The result of Locate is not checked: after a delete the id is gone.
void TPartStockPage::ReopenBKiste(qint64 id)
{
    TDataSet* k = qBKiste.get();
    k->DisableControls();
    try {
        k->Close();
        k->Open();
        k->Locate(QStringLiteral("ID"), id);
    } catch (...) {
        k->EnableControls();
        throw;
    }
    k->EnableControls();
}

// Writes the row itself instead of leaving that to the dataset: the edit is copied into a second
// query, w, which reads the row with a lock clause; the count is booked there, then the dataset's
// own edit is cancelled and the rows are read again. Whatever is needed from the edit (id, boxes,
// typed change) must therefore be read before that Cancel.
void TPartStockPage::qBKisteBeforePost(TDataSet* ds)
{
    TDataSet* k = qBKiste.get();
    // Direct callers need not check the state first: without a pending edit nothing happens.
    if (!k->IsEditing()) return;
    TRACE(QStringLiteral("qBKisteBeforePost"));
    if (!ds) k->DataEvent(TDataEvent::deUpdateRecord);  // a value still being typed is part of the row
    qryBeforePost(k);
    TField* fMenge = k->FieldByName(QStringLiteral("Menge"));
    const bool mengeNull = fMenge->IsNull();
    const bool inserting = k->State() == dsInsert;
    // With Art 1 in the current variant no quantity is booked: an edited row keeps the stored
    // quantities, and a new row gets no movement.
    const bool workTime = VariantList()->Active() && !VariantList()->IsEmpty() &&
                          VariantList()->FieldByName(QStringLiteral("Art"))->AsInteger() == 1;
    const qint64 id = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // A row moved to another box touches two boxes, and after the reopen the old one can no longer
    // be read from it. A new row has no old box; the invalid value becomes 0 further down.
    const QVariant oldBox = inserting ? QVariant() : k->FieldByName(QStringLiteral("Kiste_ID"))->OldValue();
    const qint64 newBox = k->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt();
    // The difference counts, not the typed total. A count read as 10 and typed as 7 gives -3; if
    // the database holds 8 by then, the save writes 5 and the other booking survives.
    const double typedChange = inserting ? 0 : fMenge->AsFloat() - StartMenge;
    TZConnection* db = Db();

    // The reason is asked before anything is written, on the change as the database would take it.
    QString reason;
    // The new count is limited to 0 as in the booking, so a change that moves nothing asks
    // nothing: stored 0 with a typed change of -3 stays 0. This read takes no lock and only
    // decides about the question; the booking reads the count again. The question comes before the
    // transaction, so no lock waits for the user's answer.
    if (!inserting && !workTime && typedChange != 0 && AppContext().ParBauteilMengeGrund > 0) {
        auto r = CreateROQuery(db);
        r->SQL.SetText(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID= :ID"));
        r->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        r->Open();
        const double dbMenge = r->IsEmpty() ? 0 : r->Fields(0)->AsFloat();
        if (!r->IsEmpty() && std::max(0.0, dbMenge + typedChange) != dbMenge) AskBewegungGrund(reason);
    }

    qint64 savedId = id;
    // -1 means that nothing was cut. 0 is a real result: the row held nothing that could be taken
    // out.
    double cutTo = -1;  // what a cut booking took out instead of the typed change
    // Another booking came between the user's reading and the save: what the
    // database held then, the change booked and the count now.
    std::optional<std::tuple<double, double, double>> bookedBetween;
    {
        // The row and its movement are written before the same Commit, so that count and journal
        // change together.
        TTransactionGuard tx(db);
        auto w = CreateQuery(db);
        w->BeforePost = qryBeforePost;
        w->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste WHERE ID= :ID") + SQLRowLockClause(db->Kind()));
        // An insert wants no stored row: ID -1 only opens the query with its fields, ready for
        // Append.
        w->ParamByName(QStringLiteral("ID"))->SetAsInteger(inserting ? -1 : id);
        w->Open();
        if (!inserting && w->IsEmpty()) {
            // Deleted meanwhile at another workstation: say so, do not bring it back.
            w->Close();
            // The transaction ends before the message box, which may stay open for as long as the
            // user likes.
            tx.Commit();
            MessageDlg(QStringLiteral("Der Kisten/Lager Eintrag wurde inzwischen gelöscht und wird nicht gespeichert."),
                       mtWarning, mbOK);
            // The BeforeCancel hook is taken off for this Cancel and put back afterwards, because
            // here the program drops the edit and not the user.
            auto cancel = k->BeforeCancel;
            k->BeforeCancel = nullptr;
            k->Cancel();
            k->BeforeCancel = cancel;
            ReopenBKiste(id);
            ErrMsgClear();
            // The exception keeps the post from going on. Direct callers are left as well, so
            // VariantBooking books nothing after a save that failed here.
            throw EAbort();
        }
        const double dbMenge = inserting ? 0 : w->FieldByName(QStringLiteral("Menge"))->AsFloat();
        const double dbMengeV = inserting ? 0 : w->FieldByName(QStringLiteral("MengeV"))->AsFloat();
        // An empty count is not the same as 0. It is remembered so that a save without a booking
        // writes it back empty.
        const bool dbMengeNull = !inserting && w->FieldByName(QStringLiteral("Menge"))->IsNull();
        if (inserting) {
            w->Append();
            CopyRecordFields(k, w.get());
            TField* wFoto = w->FieldByName(QStringLiteral("Foto_ID"));
            wFoto->SetReadOnly(false);
            wFoto->SetValue(k->FieldByName(QStringLiteral("Foto_ID"))->IsNull() ? QVariant() : k->FieldByName(QStringLiteral("Foto_ID"))->Value());
        } else {
            w->Edit();
            CopyChangedStockFields(k, w.get());
        }
        TField* wMenge = w->FieldByName(QStringLiteral("Menge"));
        TField* wMengeV = w->FieldByName(QStringLiteral("MengeV"));
        double change = 0, menge = 0;
        if (inserting) {
            // A new row starts with MengeV 0 whatever the edit holds. An empty count stays empty
            // and gets no movement.
            SetRO(wMengeV, 0);
            if (mengeNull) SetRO(wMenge, QVariant());
            menge = wMenge->AsFloat();
        } else if (!workTime && typedChange != 0) {
            // The user's difference applied to the database's value; never below 0.
            change = typedChange;
            menge = dbMenge + change;
            // Read as 10, typed as 4, stored 3: the change of -6 would give -3, so it is cut to -3
            // and the count ends at 0. MengeV runs the other way and rises by 3 here; with 5 added
            // and a MengeV of 2 it stops at 0.
            if (menge < 0) {
                change = dbMenge > 0 ? -dbMenge : 0;
                menge = dbMenge + change;
            }
            SetRO(wMenge, menge);
            SetRO(wMengeV, std::max(0.0, dbMengeV - change));
        } else {
            // No booking: the quantities stay as the database holds them.
            SetRO(wMenge, dbMengeNull ? QVariant() : QVariant(dbMenge));
            SetRO(wMengeV, dbMengeV);
        }
        w->Post();
        // Read from the posted row, because a new row was not found by an id before; the movement
        // and the later Locate need it.
        savedId = w->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 part = w->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
        const qint64 variant = w->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
        // A new row books its whole count as the change. An edited row books the change left after
        // the cut, so the journal shows what really moved. An insert leaves change at 0 and so
        // cannot book twice.
        if (inserting && !workTime && !mengeNull && menge > 0)
            BauteilBewegen(part, variant, savedId, 0, 0, menge, menge, 0, 0, {}, {}, db);
        else if (change != 0)
            BauteilBewegen(part, variant, savedId, 0, 0, menge, change, 0, 0, {}, reason, db);
        tx.Commit();
        if (typedChange < 0 && change > typedChange) cutTo = std::abs(change);
        // Read as 10, typed as 7, but stored as 8: the message names 8, 10, -3 and the new count
        // 5, since the 7 the user typed is not what was saved.
        if (!inserting && change != 0 && !SameStoredValue(dbMenge, StartMenge)) bookedBetween = {dbMenge, change, menge};
    }

    // The row is already stored through w, so the dataset's copy of the edit is dropped here, and
    // the reopen brings in the stored values.
    auto cancel = k->BeforeCancel;
    k->BeforeCancel = nullptr;
    k->Cancel();
    k->BeforeCancel = cancel;
    ReopenBKiste(savedId);
    if (const auto& stale = PageServices().Parts.MarkVariantSumsStale) stale();
    RefreshBoxContents({newBox, oldBox.isValid() ? oldBox.toLongLong() : 0});
    AfterBooking(VariantID(), savedId);
    // The messages come after the commit and after the lists are read again, so an open message
    // box holds up neither.
    if (bookedBetween) {
        const auto [held, booked, now] = *bookedBetween;
        MessageDlg(QStringLiteral("Inzwischen wurde an einem anderen Arbeitsplatz gebucht: im Lager waren %1, nicht %2. "
                                  "Ihre Änderung um %3 wurde darauf gebucht, der Bestand ist jetzt %4.")
                       .arg(StockAmountText(held), StockAmountText(StartMenge),
                            (booked > 0 ? QStringLiteral("+") : QString()) + StockAmountText(booked), StockAmountText(now)),
                   mtInformation, mbOK);
    }
    if (cutTo >= 0) ShowCutBooking(cutTo, std::abs(typedChange));
    (void)ds;
}

// An edited stock row: only the fields the user changed go to the row read
// under its lock, each checked against what the user saw; a field another
// workstation changed meanwhile that the user changed too refuses the save.
// The quantities follow their own rule (the typed difference is booked).
void TPartStockPage::CopyChangedStockFields(TDataSet* edited, TDataSet* stored)
{
    // Three values decide for each field: what the user read (OldValue), what the edit holds now
    // (Value) and what the database holds (f). Read A, typed B, stored C is a clash. Stored A
    // takes the B; stored B is no clash, as both users wanted the same.
    QStringList clashes;
    for (int i = 0; i < stored->FieldCount(); ++i) {
        TField* f = stored->Fields(i);
        if (f->Calculated()) continue;
        const QString n = f->FieldName();
        TField* s = edited->FindField(n);
        if (!s || s->Calculated() || IsChangeStampField(n)) continue;
        bool skip = false;
        for (const char* own : {"ID", "Menge", "MengeV"})
            if (n.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) skip = true;
        if (skip || SameStoredValue(s->Value(), s->OldValue())) continue;
        if (!SameStoredValue(f->Value(), s->OldValue()) && !SameStoredValue(f->Value(), s->Value())) {
            clashes << s->DisplayLabel();
            continue;
        }
        // The read-only mark is lifted for this one write and then put back as it was.
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(s->IsNull() ? QVariant() : s->Value());
        f->SetReadOnly(ro);
    }
    // Clashes are collected first so that the message can name all the fields. The exception comes
    // before the caller's Post, so a row with a single clash gets none of the changes.
    if (clashes.isEmpty()) return;
    const qint64 id = edited->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The name as the user read it, not as just typed; a row without one is named by its box.
    QString name = edited->FieldByName(QStringLiteral("Bezeichnung"))->OldValue().toString().trimmed();
    if (name.isEmpty())
        if (TField* box = edited->FindField(QStringLiteral("Kiste"))) name = box->AsString().trimmed();
    throw ERowChangedError(QStringLiteral("The stock row was changed by another user since it was read (bauteilkiste ID=%1: %2)")
                               .arg(id)
                               .arg(clashes.join(QStringLiteral(", "))),
                           {}, QStringLiteral("bauteilkiste"), id, name, clashes);
}

// Deletes the row with its own SQL statement, reads the rows again and then throws EAbort, so that
// the dataset does not go on to delete a row that is already gone. AfterBooking gets 0 because
// there is no stock row left to go to.
void TPartStockPage::qBKisteBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("qBKisteBeforeDelete"));
    qryBeforeDelete(ds);
    TDataSet* k = qBKiste.get();
    const qint64 id = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("DELETE FROM bauteilkiste WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ExecSQL();
    ReopenBKiste(id);
    AfterBooking(VariantID(), 0);
    ErrMsgClear();
    throw EAbort();
}

// After a booking or a save: the variant's sums, the side lists and the labels follow.
void TPartStockPage::RefreshBoxContents(std::initializer_list<qint64> boxes)
{
    TStockPage* st = stock_;
    if (!st) return;
    // Emptied before the check below, so the list is also dropped while the box contents are
    // closed.
    st->slKisteLagerNr.Clear();
    if (!st->qKisteB.Active()) return;
    // 0 stands for "no box" and is passed over. One refresh is enough, so the loop ends at the
    // first match, also when old and new box are the same.
    for (qint64 box : boxes)
        if (box > 0 && box == st->KisteShownID) {
            RefreshQuery(&st->qKisteB);
            return;
        }
}

void TPartStockPage::AfterBooking(qint64 variantId, qint64 stockRowId)
{
    TDataSet* v = VariantList();
    // A variant being edited is left alone, as reading its row again would collide with the typed
    // values. If the refresh leaves the list on another row, the old variant is looked up again.
    if (v->Active() && !v->IsEditing() && !v->IsEmpty()) {
        const qint64 id = VariantID();
        v->RefreshCurrentRow();
        if (VariantID() != id) v->Locate(QStringLiteral("ID"), id);
    }
    RefreshQLager(variantId);
    // Comes after the refresh of the list, which would otherwise lose the position. The labels
    // below follow once both lists are up to date.
    if (stockRowId > 0 && qLagerBVar->Active()) qLagerBVar->Locate(QStringLiteral("ID"), stockRowId);
    UpdateSumLabel();
    CalcBLagerSumMenge();
    ShowVariantState();
    if (const auto& typ = PageServices().Parts.RefreshTyp) typ();
}

// ---- bookings ------------------------------------------------------------------

bool TPartStockPage::BookingAmount(QLineEdit* edit, bool minus, double& amount)
{
    // True means the text can be used, not that there is something to book: the amount can be 0 or
    // carry a sign, and the callers deal with both. "-5" is accepted for the minus button and
    // refused for plus; "+5" the other way round.
    const QString text = edit->text().trimmed();
    QString why;
    switch (ReadBookingAmount(text, amount)) {
    case TBookingAmount::Ok:
        // A sign the button contradicts is no amount to guess at.
        if (text.startsWith(QLatin1Char(minus ? '+' : '-')))
            why = QStringLiteral("Die Menge \"%1\" hat das Vorzeichen \"%2\", gebucht werden sollte mit \"%3\".")
                      .arg(text, QString(text.at(0)), minus ? QStringLiteral("-") : QStringLiteral("+"));
        break;
    case TBookingAmount::NoNumber:
        // Never the last good amount: the user sees what was not understood.
        why = QStringLiteral("Die Menge \"%1\" ist keine Zahl.").arg(text);
        break;
    case TBookingAmount::TooLarge:
        why = QStringLiteral("Die Menge \"%1\" ist zu groß für einen Lagerbestand.").arg(text);
        break;
    }
    if (why.isEmpty()) return true;
    MessageDlg(why + QStringLiteral(" Es wurde nichts gebucht."), mtWarning, mbOK);
    return false;
}

bool TPartStockPage::StockCountHolds(double count, double amount)
{
    // The limit itself is already too much: the sum must stay below it.
    if (count + amount < kMaxBookingAmount) return true;
    MessageDlg(QStringLiteral("Der Bestand %1 und die Menge %2 ergeben zu viel für einen Lagerbestand. Es wurde nichts gebucht.")
                   .arg(StockAmountText(count), StockAmountText(amount)),
               mtWarning, mbOK);
    return false;
}

void TPartStockPage::ShowCutBooking(double done, double asked, bool pending)
{
    const QString d = StockAmountText(done), a = StockAmountText(asked);
    MessageDlg(pending ? QStringLiteral("Es sind nur %1 im Lager: statt %2 werden %1 ausgebucht, wenn der Datensatz gespeichert wird.").arg(d, a)
                       : QStringLiteral("Es waren nur %1 im Lager: statt %2 wurden %1 ausgebucht.").arg(d, a),
               mtInformation, mbOK);
}

void TPartStockPage::btnLagerManiMClick() { VariantBooking(true); }
void TPartStockPage::btnLagerManiPClick() { VariantBooking(false); }

qint64 TPartStockPage::PickStockRow(qint64 partId, qint64 variantId, double amount, bool minus)
{
    // The rows are read from the database and not from the stock list, because that list can also
    // show rows of related variants. The order by ID makes "the first row" the same one each time.
    auto rows = CreateROQuery(Db());
    rows->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID= :VID ORDER BY ID"));
    rows->ParamByName(QStringLiteral("VID"))->SetAsInteger(variantId);
    rows->Open();
    QList<qint64> ids;
    for (rows->First(); !rows->Eof(); rows->Next()) ids << rows->Fields(0)->AsLargeInt();
    if (ids.isEmpty()) return 0;
    // With the button checked nobody is asked: the row selected in the stock list is taken, or the
    // variant's first one when the selection belongs to another variant.
    if (spBVarKiste_->isChecked() && qLagerBVar->Active() && !qLagerBVar->IsEmpty()) {
        const qint64 sel = qLagerBVar->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids.contains(sel) ? sel : ids.first();
    }
    if (ids.size() == 1) return ids.first();
    // Several rows: the user chooses; a cancel books nothing.
    const qint64 chosen = ChooseStockRow ? ChooseStockRow(partId, variantId, amount, minus) : 0;
    // The answer counts only if it is one of the rows read above; a cancel gives 0, which the
    // caller takes as "book nothing".
    return ids.contains(chosen) ? chosen : 0;
}

void TPartStockPage::VariantBooking(bool minus)
{
    // Refused before anything is asked: no reason prompt for a booking that cannot happen.
    if (ReadOnlyMode()) throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    TDataSet* v = VariantList();
    // A new variant is saved first, so that a stock row can refer to its id. Only plus does this.
    if (!minus && v->State() == dsInsert) {
        v->Post();
    }
    const qint64 variant = VariantID();
    if (variant <= 0) return;
    double amount = 0;
    if (!BookingAmount(edLagerMani_, minus, amount) || amount == 0) return;
    // From here on the button alone gives the direction: "-5" with the minus button takes out 5.
    amount = std::abs(amount);
    TRACE(minus ? QStringLiteral("btnLagerManiMClick") : QStringLiteral("btnLagerManiPClick"));
    // A pending edit of a stock row is saved and booked first; otherwise the refresh after this
    // booking would meet a row still being edited, and the count read below would lack the typed
    // change.
    qBKisteBeforePost(nullptr);
    const qint64 part = v->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    if (!minus) {
        auto has = CreateROQuery(Db());
        has->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID= :VID"));
        has->ParamByName(QStringLiteral("VID"))->SetAsInteger(variant);
        has->Open();
        // The first plus on a variant without stock rows creates an empty one for PickStockRow to
        // find. Minus creates none and ends there with 0.
        if (has->Fields(0)->AsInteger() == 0) {
            if (AddEmptyBKiste(variant, Db()) == 0) return;
            RefreshQLager(variant);
            if (qBKiste->Active()) qBKiste->Refresh();
        }
    }
    const qint64 row = PickStockRow(part, variant, amount, minus);
    if (row <= 0) return;
    {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(row);
        q->Open();
        // Checked before the reason is asked: minus on an empty row ends here, and plus is refused
        // if the sum grows too large.
        if (minus && (q->IsEmpty() || q->Fields(0)->AsFloat() <= 0)) return;
        if (!minus && !StockCountHolds(q->IsEmpty() ? 0 : q->Fields(0)->AsFloat(), amount)) return;
    }
    TStockBooking b;
    b.BauteilKisteID = row;
    b.Amount = minus ? -amount : amount;
    if (AppContext().ParBauteilMengeGrund > 0) AskBewegungGrund(b.Grund);
    const TStockBookingResult done = BookStockRow(b, Db());
    ReadAfterBooking([&] {
        if (qBKiste->Active()) RefreshQuery(qBKiste.get());
        AfterBooking(variant, row);
    });
    // The result tells what was really booked: a Change of -3 for an amount of 5 is reported as 3
    // instead of 5.
    if (done.Found && std::abs(done.Change) < amount) ShowCutBooking(std::abs(done.Change), amount);
}

// Changes only the field of the row in edit state. The movement is written when the row is saved,
// where qBKisteBeforePost books the difference to StartMenge; a cancel leaves the stock as it was.
// With 3 in the row and an amount of 5 the field goes to 0 and the message speaks of a booking
// still to come.
void TPartStockPage::btnKisteManiMClick()
{
    TDataSet* k = qBKiste.get();
    // An empty list is accepted only while a new row is being entered.
    if (!k->Active() || (k->IsEmpty() && !k->IsEditing())) return;
    TField* m = k->FieldByName(QStringLiteral("Menge"));
    if (m->AsFloat() <= 0) return;
    double amount = 0;
    if (!BookingAmount(edKisteMani, true, amount) || amount == 0) return;
    TRACE(QStringLiteral("btnKisteManiMClick"));
    if (!k->IsEditing()) k->Edit();
    const double before = m->AsFloat();
    m->SetAsFloat(std::max(0.0, before - std::abs(amount)));
    // Nothing is booked yet: the row is saved (or cancelled) by the user.
    if (before < std::abs(amount)) ShowCutBooking(before, std::abs(amount), true);
}

// The counterpart of btnKisteManiMClick, with the same delay until the save. Several clicks add up
// in one edit: 10 with two clicks of 5 becomes 20 and is booked once as +10.
void TPartStockPage::btnKisteManiPClick()
{
    TDataSet* k = qBKiste.get();
    if (!k->Active() || (k->IsEmpty() && !k->IsEditing())) return;
    double amount = 0;
    if (!BookingAmount(edKisteMani, false, amount) || amount <= 0) return;
    TField* m = k->FieldByName(QStringLiteral("Menge"));
    if (!StockCountHolds(m->AsFloat(), amount)) return;
    TRACE(QStringLiteral("btnKisteManiPClick"));
    if (!k->IsEditing()) k->Edit();
    m->SetAsFloat(m->AsFloat() + amount);
}

void TPartStockPage::btnKisteManiPMouseUp()
{
    TDataSet* k = qBKiste.get();
    if (!k->Active() || k->RecordCount() < 2 || ReadOnlyMode()) return;
    // Text that is no number counts as 0 here, so the menu stays away without a message.
    const double amount = StrToFloatAnySep(edKisteMani->text(), 0);
    if (amount <= 0) return;
    TRACE(QStringLiteral("btnKisteManiPMouseUp"));
    // Saved first, because the loop below moves through the rows and compares their counts. The
    // save can reopen the dataset, so position and id are read only afterwards.
    qBKisteBeforePost(nullptr);
    const int rec = k->RecNo();
    const qint64 current = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const qint64 variant = k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    popKisteMani->clear();
    k->DisableControls();
    try {
        for (k->First(); !k->Eof(); k->Next()) {
            auto f = [k](const char* n) { return k->FieldByName(QLatin1String(n)); };
            // Only rows of the same variant: a transfer never changes what a row holds.
            if (f("ID")->AsLargeInt() == current || f("BauteilVariante_ID")->AsLargeInt() != variant ||
                f("Menge")->AsFloat() < amount)
                continue;
            QString caption = LangConstText(166) + QStringLiteral(": ") + f("Kiste")->AsString();
            if (!f("Lagernr")->AsString().isEmpty()) caption += QLatin1Char(' ') + f("Lagernr")->AsString();
            QString pos;
            // Positions that are 0 are left out: 2, 0 and 5 give " 2/5".
            if (f("LagerPosX")->AsInteger() != 0) pos += QLatin1Char(' ') + f("LagerPosX")->AsString();
            if (f("LagerPosY")->AsInteger() != 0) pos += QLatin1Char('/') + f("LagerPosY")->AsString();
            if (f("LagerPosZ")->AsInteger() != 0) pos += QLatin1Char('/') + f("LagerPosZ")->AsString();
            QAction* a = popKisteMani->addAction(caption + pos);
            a->setData(f("ID")->AsLargeInt());
        }
        // Back to the user's row before the controls are attached again, so that they do not show
        // the walk through the rows.
        k->SetRecNo(rec);
    } catch (...) {
        k->SetRecNo(rec);
        k->EnableControls();
        throw;
    }
    k->EnableControls();
    if (popKisteMani->isEmpty()) return;
    popKisteMani->setProperty("Tag", current);
    popKisteMani->popup(btnKisteManiP->mapToGlobal(QPoint(0, btnKisteManiP->height())));
}

// The chosen menu entry carries the id of the giving row; the current row receives. The amount is
// read again from the field at this moment. The "&" is removed from the caption because Qt uses it
// in menu texts to mark the shortcut key.
void TPartStockPage::mnKisteManiClick(QAction* item)
{
    if (!item) return;
    TRACE(QStringLiteral("mnKisteManiClick"));
    TDataSet* k = qBKiste.get();
    if (!k->Active() || k->IsEmpty()) return;
    const qint64 target = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const double amount = StrToFloatAnySep(edKisteMani->text(), 0);
    TransferStock(item->data().toLongLong(), target, amount, item->text().remove(QLatin1Char('&')), Db());
    ReadAfterBooking([&] {
        RefreshQuery(k);
        k->Locate(QStringLiteral("ID"), target);
        AfterBooking(VariantID(), target);
    });
}

void TPartStockPage::edLagerManiChange()
{
    ShowVariantState();
}

void TPartStockPage::ShowVariantState()
{
    if (const auto& show = PageServices().Parts.ShowVariantState) show();
}

void TPartStockPage::edKisteManiChange()
{
    if (!edKisteMani) return;
    TDataSet* k = qBKiste.get();
    const bool editing = k->IsEditing();
    const bool open = k->Active() && (!k->IsEmpty() || editing);
    const qint64 id = open ? k->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    const bool ro = ReadOnlyMode() || (k->Active() && k->ReadOnly());
    // A booking acts on the stock row shown, only while it is one of the variant's.
    const bool plus = StockFollowsVariant() && !(ro || (id <= 0 && !editing) || !open);
    // A new row has no id yet, so being edited is enough for it; any other row needs one.
    btnKisteManiP->setEnabled(plus);
    // The order of the test matters: plus is false for a closed dataset, so its field is not read
    // then.
    btnKisteManiM->setEnabled(plus && k->FieldByName(QStringLiteral("Menge"))->AsFloat() > 0);
    edKisteMani->setEnabled(!ReadOnlyMode());
}

// Digits, a leading "-" and the decimal separator ("," and "." both give it); other keys go.
bool TPartStockPage::ManiKey(QObject* edit, QEvent* e, const std::function<void()>& minus, const std::function<void()>& plus)
{
    // True means the key is swallowed, false that the edit handles it itself. The object passed in
    // must be a QLineEdit, as it is cast without a check.
    if (e->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const QString t = ke->text();
    // Keys without text and control characters, such as the arrows, Backspace and Enter, go
    // through to the edit.
    if (t.isEmpty() || t.at(0).unicode() < 32) return false;
    const QChar c = t.at(0);
    // Typing never books: "-5" is an amount being typed, not a click on the minus button.
    (void)minus;
    (void)plus;
    auto* le = static_cast<QLineEdit*>(edit);
    // A minus is let through only at the very front and only once; in "12" with the cursor after
    // the 1 it is swallowed.
    if (c == QLatin1Char('-')) return le->cursorPosition() != 0 || le->text().startsWith(QLatin1Char('-'));
    if (c == QLatin1Char('+')) return true;
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
        // The separator is inserted here in the program's own form, and the key is then swallowed
        // so that the typed character does not appear as well.
        le->insert(ProgramLocale().decimalPoint());
        return true;
    }
    if (c.isDigit()) return false;
    // A swallowed key is said, not dropped unseen.
    QToolTip::showText(le->mapToGlobal(QPoint(0, le->height())), QStringLiteral("Nur Ziffern und ein Komma"), le);
    return true;
}
