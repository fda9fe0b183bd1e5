// The three services' answers mapped into the web-shop dialog, and the
// supplier tab's button that opens it and writes back what was taken over.
#include "online/fWebShop.h"

#include "common/ECXMLParser.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "online/uSecret.h"
#include "online/uWebQuery.h"
#include "online/uWebabfrage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// "0.00##" / "0.###": at least minDec, at most maxDec decimals, locale separator.
QString FormatDecimals(double v, int minDec, int maxDec)
{
    // Formats with all maxDec decimals first and then strips zeros from the end, never below
    // minDec. With a decimal comma and limits 2 and 4, 1.5 becomes "1,5000" and then "1,50", while
    // 0.125 ends as "0,125".
    const QLocale l;
    QString s = l.toString(v, 'f', maxDec);
    const QString sep = l.decimalPoint();
    const int dot = s.indexOf(sep);
    if (dot < 0) return s;
    int keep = s.size();
    while (keep > dot + 1 + minDec && s.at(keep - 1) == QLatin1Char('0')) --keep;
    // With minDec 0 all decimals can go, and then the separator must go too: 10 with limits 0 and
    // 3 becomes "10,000", "10," and finally "10".
    if (keep == dot + 1) keep = dot;
    return s.left(keep);
}

// Qt stacks override cursors, so each set needs its own restore. The destructor does that on the
// early returns of the query methods and when an exception passes through.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Gives a scalar as plain text: "abc" without its quotes, 5 as "5", true as "true". Null becomes
// an empty string, so callers can treat it like an absent value.
QString JText(const ordered_json& j)
{
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    if (j.is_null()) return {};
    return QString::fromStdString(j.dump());
}

// Never throws for a missing member or a value that is no object; both give an empty string, the
// same as null.
QString ShopMember(const ordered_json& o, const char* name)
{
    if (!o.is_object()) return {};
    const auto it = o.find(name);
    return it == o.end() ? QString() : JText(*it);
}

// Accepts whole numbers only: " 10 " gives 10, while an empty text or "2.5" gives def.
int IntOr(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

}  // namespace

// Cuts the number out of a price with a currency sign on either side: "$1.25" gives 1.25 and
// "0,125 €" gives 0.125. Everything before the first digit or separator is dropped, then the text
// ends at the first blank or other character. Without any digit the result is 0, which
// AbfrageMouser takes as no price.
double MouserPriceValue(const QString& text)
{
    QString s = text;
    auto numeric = [](QChar c) { return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.'); };
    while (!s.isEmpty() && !numeric(s.at(0))) s.remove(0, 1);
    const int blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0) s = s.left(blank);
    int n = 0;
    while (n < s.size() && numeric(s.at(n))) ++n;
    return StrToFloatAnySep(s.left(n), 0);
}

// Asks for the first order number and maps the answer by position and name into the dialog.
// Request and answer travel through the shared object of WebFarnell(), so OrderNr must be set
// before the call, and the references into w.JSON hold only while that object is not asked again.
void TfrmWebShop::AbfrageFarnell()
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.AbfrageFarnell"));
    TBusyCursor busy;
    ResetForQuery();
    for (QLineEdit* e : {edBeschreibung, edBezeichnung, edStatus, edLager}) e->clear();
    lbStatus->clear();
    ShowColumns(false, false);
    iMengeVPE = 1;
    iMengeDiv = 1;
    TWebabfrage& w = WebFarnell();
    w.OrderNr = OrderNrList.value(0).trimmed();
    const bool ok = WebAbfrageFarnell();
    // The address and the raw answer go into the tree before anything is checked, so a failed
    // query can be looked at as well.
    QTreeWidgetItem* top = TopNode(QStringLiteral("WebQuery HttpGET"));
    new QTreeWidgetItem(top, {Masked(w.URL)});
    new QTreeWidgetItem(top, {Masked(w.Response)});
    if (!w.ErrorText.isEmpty()) new QTreeWidgetItem(top, {Masked(w.ErrorText)});
    memDebug->clear();
    if (ok && w.HasJSON) {
        ShowJSONData_(nullptr, w.JSON, 0);
        const ordered_json& j = w.JSON;
        // ordered_json keeps the members in the order of the answer, which is what makes begin()
        // and the second member below meaningful. A sorted json type would break this reading.
        if (j.is_object() && !j.empty() && j.begin().key() == "premierFarnellPartNumberReturn") {
            const ordered_json& res = j.begin().value();
            const ordered_json* product = nullptr;
            // The first member has to read 1, as number or as text, and the second has to be a
            // list with exactly one product. Anything else leaves `product` null: the fields stay
            // empty, no rows are added and CompareVariante keeps btnOK off.
            if (!res.is_object() || res.empty() || JText(res.begin().value()) != QLatin1String("1")) {
                edStatus->setText(QStringLiteral("No data"));
            } else if (res.size() >= 2) {
                const ordered_json& list = std::next(res.begin()).value();
                if (list.is_array() && list.size() == 1) product = &list[0];
            }
            QString description, partNumber, unit, minQty, packSize;
            if (product && product->is_object()) {
                const ordered_json& p = *product;
                description = ShopMember(p, "displayName");
                partNumber = ShopMember(p, "translatedManufacturerPartNumber");
                unit = ShopMember(p, "unitOfMeasure");
                minQty = ShopMember(p, "translatedMinimumOrderQuality");
                const QString status = ShopMember(p, "productStatus");
                packSize = ShopMember(p, "packSize");
                lbStatus->setText(status);
                // Both factors fall back to 1 when the text is no whole number. ShowWebShop hands
                // them to the tier write-back as MengeDiv and MengeVPE.
                iMengeDiv = IntOr(minQty, 1);
                iMengeVPE = IntOr(packSize, 1);
                // Sets the text only. Whether it is seen is decided at the end of the method, so a
                // product with one of these states that still has prices shows no notice.
                if (status == QLatin1String("NO_LONGER_MANUFACTURED") || status == QLatin1String("NO_LONGER_STOCKED"))
                    edStatus->setText(status);
                if (p.contains("stock")) {
                    const ordered_json& s = p["stock"];
                    if (s.is_object() && s.contains("level")) edLager->setText(JText(s["level"]));
                    if (s.is_object() && s.contains("status")) {
                        // A listed code replaces the stock level written just before: level 0 with
                        // status -4 shows "Not Stocked". For other codes, or a status that is no
                        // number, the level stays.
                        const int st = IntOr(JText(s["status"]), 0);
                        const char* t = st == -7 ? "On Demand" : st == -4 ? "Not Stocked" : st == -3 ? "No Longer Manufactured"
                                        : st == -2 ? "Short Lead Time" : st == -1 ? "Awaiting for Delivery" : nullptr;
                        if (t) edLager->setText(QLatin1String(t));
                    }
                }
            }
            FillDescription(description, partNumber);
            if (product && product->is_object() && product->contains("prices") && (*product)["prices"].is_array()) {
                for (const ordered_json& e : (*product)["prices"]) {
                    if (!e.is_object()) continue;
                    int count = 0;
                    QString fromText;
                    double from = 0, to = 0, cost = 0;
                    for (auto it = e.begin(); it != e.end(); ++it) {
                        if (it.key() == "from") {
                            fromText = JText(it.value());
                            from = StrToFloatAnySep(fromText, 0);
                            ++count;
                        } else if (it.key() == "to") {
                            to = StrToFloatAnySep(JText(it.value()), 0);
                            ++count;
                        } else if (it.key() == "cost") {
                            cost = StrToFloatAnySep(JText(it.value()), 0);
                            ++count;
                        }
                    }
                    // A tier counts only with all three members and a range that is not empty: 1
                    // to 9 is taken, 10 to 10 is dropped. Only the lower bound is stored, as "Ab
                    // Menge".
                    if (count == 3 && to > from) {
                        // Order number, unit and pack sizes are filled in although ShowColumns hid
                        // their columns; PriceRows still reads them.
                        AddPriceRow({fromText, FormatDecimals(cost, 2, 4), OrderNrList.value(0), unit, minQty, packSize}, 5, true);
                        chkPreise->setChecked(true);
                    }
                }
            }
            if (product && product->is_object() && product->contains("datasheets") && (*product)["datasheets"].is_array()) {
                for (const ordered_json& d : (*product)["datasheets"]) {
                    if (!d.is_object() || !d.contains("description") || !d.contains("url")) continue;
                    AddLinkRow(JText(d["description"]), JText(d["url"]));
                    // Checks the box while every link row is still unchecked. The user has to
                    // check a row as well, otherwise ShowWebShop finds no link and leaves Handbuch
                    // alone.
                    chkDatenblatt->setChecked(true);
                }
            }
            memDebug->appendPlainText(QStringLiteral("iMengeVPE: ") + QString::number(iMengeVPE));
            memDebug->appendPlainText(QStringLiteral("iMengeDiv: ") + QString::number(iMengeDiv));
            CompareVariante();
        }
    }
    // Stands outside the answer checks so that it also settles the notice after a failed query.
    // The text was cleared at the start, so it is shown only when this query set it and no price
    // row exists.
    edStatus->setVisible(lstPreise->topLevelItemCount() == 0 && !edStatus->text().isEmpty());
}

void TfrmWebShop::AbfrageMouser()
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.AbfrageMouser"));
    TBusyCursor busy;
    ResetForQuery();
    edBeschreibung->clear();
    edBezeichnung->clear();
    lbStatus->clear();
    ShowColumns(false, false);
    iMengeVPE = 1;
    iMengeDiv = 1;
    memDebug->clear();
    TWebabfrage& w = WebMouser();
    // Without a key nothing is asked; the lists are already empty and btnOK is off, so the dialog
    // can only be cancelled.
    if (w.Key.isEmpty()) return;
    w.OrderNr = OrderNrList.value(0);
    const bool ok = WebAbfrageMouser();
    QTreeWidgetItem* top = TopNode(QStringLiteral("WebQuery HttpPOST"));
    new QTreeWidgetItem(top, {Masked(w.URL)});
    // The node shows the whole body in one line with a visible mark for each line end, and its
    // children show the same body line by line.
    auto* body = new QTreeWidgetItem(top, {Masked(QString(w.Body).replace(QLatin1Char('\r'), QStringLiteral("¶")))});
    QStringList lines = w.Body.split(QLatin1Char('\r'));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();  // the SOAP form ends every line
    for (const QString& line : lines) new QTreeWidgetItem(body, {Masked(line)});
    memDebug->clear();
    if (ok && w.XML) {
        TXMLItem* x = w.XML->Root();
        while (x && x->SubItemCount() == 1 && x->Name().isEmpty()) x = x->SubItem(0);  // the document node
        // Remembered for the raw view: with an empty envelope or body x becomes null, and the tree
        // then shows the document from here.
        TXMLItem* start = x;
        if (x && x->Name() == QLatin1String("soap:Envelope")) {
            x = x->SubItemCount() ? x->SubItem(0) : nullptr;
            if (x && x->Name() == QLatin1String("soap:Body")) x = x->SubItemCount() ? x->SubItem(0) : nullptr;
        }
        ShowXMLData_(nullptr, x ? x : start, 0);
        TXMLItem* part = nullptr;
        // Looks for the first MouserPart among the direct children of a level and, if there is
        // none, goes down into the last child only. Wrapper elements are passed this way without
        // knowing their names; the search ends at a level without children.
        for (TXMLItem* cur = x; cur && !part;) {
            for (int i = 0; i < cur->SubItemCount() && !part; ++i)
                if (cur->SubItem(i)->Name() == QLatin1String("MouserPart")) part = cur->SubItem(i);
            if (part || cur->SubItemCount() == 0) break;
            TXMLItem* last = cur->SubItem(cur->SubItemCount() - 1);
            cur = last->SubItemCount() > 0 ? last : nullptr;
        }
        QString description, partNumber, restriction;
        TXMLItem* breaks = nullptr;
        if (part) {
            for (int i = 0; i < part->SubItemCount(); ++i) {
                TXMLItem* c = part->SubItem(i);
                const QString& n = c->Name();
                if (n == QLatin1String("PriceBreaks")) breaks = c;
                else if (n == QLatin1String("ManufacturerPartNumber")) partNumber = c->Text();
                else if (n == QLatin1String("Description")) description = c->Text();
                else if (n == QLatin1String("DataSheetUrl") || n == QLatin1String("ImagePath") || n == QLatin1String("ProductDetailUrl")) {
                    AddLinkRow(n, c->Text());
                    chkDatenblatt->setChecked(true);
                } else if (n == QLatin1String("Mult")) iMengeDiv = IntOr(c->Text(), 1);
                else if (n == QLatin1String("AvailabilityInStock")) edLager->setText(c->Text());
                else if (n == QLatin1String("RestrictionMessage")) restriction = c->Text();
                else if (n == QLatin1String("LifecycleStatus")) lbStatus->setText(c->Text());
            }
            memDebug->appendPlainText(QStringLiteral("iMengeVPE: ") + QString::number(iMengeVPE));
            memDebug->appendPlainText(QStringLiteral("iMengeDiv: ") + QString::number(iMengeDiv));
            for (int i = 0; breaks && i < breaks->SubItemCount(); ++i) {
                TXMLItem* b = breaks->SubItem(i);
                // The list is PriceBreaks with a capital B, its entries are written with a small
                // one; the comparison is case-sensitive, and both forms of the entry name are
                // accepted.
                if (b->Name() != QLatin1String("Pricebreaks") && b->Name() != QLatin1String("Pricebreak")) continue;
                // IndexOfName gives a negative index for an absent element; quantity or price then
                // counts as 0 and the tier is dropped below.
                const int qi = b->IndexOfName(QStringLiteral("Quantity")), pi = b->IndexOfName(QStringLiteral("Price"));
                const double qty = qi >= 0 ? StrToFloatAnySep(b->SubItem(qi)->Text().trimmed(), 0) : 0;
                const double price = pi >= 0 ? MouserPriceValue(b->SubItem(pi)->Text()) : 0;
                if (qty > 0 && price > 0) {
                    // Only three columns are known here, so info and pack columns stay empty in
                    // the row.
                    AddPriceRow({FormatDecimals(qty, 0, 3), FormatDecimals(price, 2, 4), OrderNrList.value(0)}, 2, true);
                    chkPreise->setChecked(true);
                }
            }
            FillDescription(description, partNumber);
            CompareVariante();
            // The restriction text explains an empty price list; with at least one tier it is not
            // shown.
            if (lstPreise->topLevelItemCount() == 0) SetStatusField(restriction, !restriction.isEmpty());
        }
    } else if (!w.ErrorText.isEmpty()) {
        // The raw answer is added below the error only for "Response Error"; other errors show
        // their text alone.
        auto* err = new QTreeWidgetItem(top, {w.ErrorText});
        if (w.ErrorText == QLatin1String("Response Error") && !w.Response.isEmpty()) new QTreeWidgetItem(err, {Masked(w.Response)});
        // Refused without TLS: the user learns why nothing was asked.
        if (w.ErrorText == kMouserSoapRefused) SetStatusField(w.ErrorText, true);
    }
}

// Works in three steps, each needing the one before: TLS library, access token, product query.
// Every failure returns before CompareVariante, so btnOK stays off. The order number column is
// shown because one product can bring several package variations, each with its own number.
void TfrmWebShop::AbfrageDigikey()
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.AbfrageDigikey"));
    TBusyCursor busy;
    ResetForQuery();
    edBezeichnung->clear();
    edBeschreibung->clear();
    lbStatus->clear();
    // spGotoLiefOnlineClick prefers this address, so a value from an earlier query would open the
    // page of the wrong article.
    ArtikelURL.clear();
    ShowColumns(true, false);
    TWebabfrage& w = WebDigikey();
    if (!OpenSSLFound()) {
        SetStatusField(QStringLiteral("OpenSSL DLL's V3 not installed!"), true);
        return;
    }
    if (!AbfrageDigikeyOAuth(db_)) {
        if (!w.ErrorText.isEmpty()) SetStatusField(w.ErrorText, true);
        return;
    }
    // Shows only how long the token is: 20 characters appear as 20 asterisks.
    TopNode(QStringLiteral("WebQuery AccessToken"))->addChild(new QTreeWidgetItem({QString(w.Token.size(), QLatin1Char('*'))}));
    w.OrderNr = OrderNrList.value(0);
    const bool ok = DigikeyProductQuery(db_);
    QTreeWidgetItem* top = TopNode(QStringLiteral("WebQuery HttpGET"));
    new QTreeWidgetItem(top, {Masked(w.URL)});
    if (!ok) {
        const QString t = w.ErrorText.isEmpty() ? QStringLiteral("E: DigiKeyAPI no answer (") + QString::number(w.HTTPStatus) + QLatin1Char(')')
                                                : w.ErrorText;
        SetStatusField(t, true);
        ErrMsgLog(Masked(t), 0, clLogError);
        return;
    }
    // The body goes into the tree before the status is judged, so the reason in an error answer
    // can be read there.
    if (w.HasJSON) ShowJSONData_(nullptr, w.JSON, 0);
    if (w.HTTPStatus != 200 || !w.HasJSON) {
        const QString t = QStringLiteral("E: DigiKeyAPI no data (") + QString::number(w.HTTPStatus) + QLatin1Char(')');
        SetStatusField(t, true);
        ErrMsgLog(t, 0, clLogError);
        return;
    }
    const ordered_json& j = w.JSON;
    if (j.is_object() && j.contains("Product") && j["Product"].is_object()) {
        const ordered_json& p = j["Product"];
        // Takes real strings only; unlike ShopMember, a number or object under that name gives an
        // empty text.
        auto str = [&](const char* n) { return p.contains(n) && p[n].is_string() ? QString::fromStdString(p[n].get<std::string>()) : QString(); };
        edBezeichnung->setText(str("ManufacturerProductNumber").trimmed());
        if (p.contains("Description") && p["Description"].is_object()) {
            const ordered_json& d = p["Description"];
            if (d.contains("DetailedDescription") && d["DetailedDescription"].is_string())
                edBeschreibung->setText(QString::fromStdString(d["DetailedDescription"].get<std::string>()).trimmed());
        }
        ArtikelURL = str("ProductUrl");
        if (p.contains("QuantityAvailable") && p["QuantityAvailable"].is_number()) edLager->setText(JText(p["QuantityAvailable"]));
        QString status;
        if (p.contains("ProductStatus") && p["ProductStatus"].is_object() && p["ProductStatus"].contains("Status"))
            status = JText(p["ProductStatus"]["Status"]);
        lbStatus->setText(status);
        if (p.contains("ProductVariations") && p["ProductVariations"].is_array()) {
            // Counts the rows of the asked number placed at the top. If the answer lists number A
            // and then the asked number B, with two tiers each, A1 and A2 are appended first, then
            // B1 goes to 0 and B2 to 1: the list reads B1, B2, A1, A2.
            int inserted = 0;
            for (const ordered_json& v : p["ProductVariations"]) {
                if (!v.is_object()) continue;
                const QString package = v.contains("PackageType") && v["PackageType"].is_object() ? ShopMember(v["PackageType"], "Name") : QString();
                const QString standard = v.contains("StandardPackage") ? JText(v["StandardPackage"]) : QString();
                const QString dkNr = ShopMember(v, "DigiKeyProductNumber");
                // Has to come before the number is added below, so that OrderNrList gains no
                // number without a price list.
                if (!v.contains("StandardPricing") || !v["StandardPricing"].is_array()) continue;
                bool known = false;
                // New numbers are appended and compared without regard to case or outer blanks.
                // The asked number therefore stays at index 0, and a second query adds no
                // duplicates.
                for (const QString& o : OrderNrList) known = known || o.trimmed().compare(dkNr.trimmed(), Qt::CaseInsensitive) == 0;
                if (!known) OrderNrList << dkNr;
                for (const ordered_json& s : v["StandardPricing"]) {
                    if (!s.is_object()) continue;
                    const QString qty = QString::number(s.contains("BreakQuantity") ? qint64(StrToFloatAnySep(JText(s["BreakQuantity"]), 0)) : 0);
                    const double price = s.contains("UnitPrice") ? StrToFloatAnySep(JText(s["UnitPrice"]), 0) : 0;
                    // Only tiers of the asked number start checked; other packages are offered but
                    // have to be chosen by the user.
                    const bool first = dkNr == OrderNrList.value(0);
                    const QStringList cols{qty, FormatDecimals(price, 2, 4), dkNr, package, standard, QString()};
                    if (dkNr == w.OrderNr) AddPriceRow(cols, 5, first, inserted++);
                    else AddPriceRow(cols, 5, first);
                    if (first) chkPreise->setChecked(true);
                }
            }
        }
        if (p.contains("DatasheetUrl") && p["DatasheetUrl"].is_string()) {
            AddLinkRow(QStringLiteral("DatasheetURL"), str("DatasheetUrl"));
            // Left off here, unlike in the other two queries: checking the link row turns it on
            // through lstDatenbMouseUp.
            chkDatenblatt->setChecked(false);
        }
        // The notice needs a real boolean true; an absent member or another type hides it.
        edAbgekuendigt->setVisible(p.contains("Discontinued") && p["Discontinued"].is_boolean() && p["Discontinued"].get<bool>());
        edEndOfLife->setVisible(p.contains("EndOfLife") && p["EndOfLife"].is_boolean() && p["EndOfLife"].get<bool>());
        if (lstPreise->topLevelItemCount() == 0) SetStatusField(status, !status.isEmpty());
    }
    // ShowColumns fitted these columns while the list was still empty, so they are measured again
    // with the rows in place.
    for (int c : {2, 3}) lstPreise->resizeColumnToContents(c);
    // The same rule as in FillDescription, and it has to run before CompareVariante, which only
    // clears check marks.
    if (!edBeschreibung->text().isEmpty()) chkBeschreibung->setChecked(true);
    if (!edBezeichnung->text().isEmpty()) {
        chkBezeichnung->setChecked(true);
        chkArtikelNr->setChecked(true);
    }
    CompareVariante();
}

int WebShopTyp(int adrID)
{
    // Tested first, so a row without an address never matches a service whose own AdrID is still
    // 0.
    if (adrID == 0) return -1;
    if (adrID == WebFarnell().AdrID) return 0;
    if (adrID == WebMouser().AdrID) return 1;
    if (adrID == WebDigikey().AdrID) return 2;
    return -1;
}

// Returns false without showing anything when the row has no known service, no order number or no
// connection. The dialog lives on the stack and nothing is written while it runs; its widgets are
// read only after ShowModal has returned mrOK.
bool ShowWebShop(const TWebShopCall& c)
{
    TTraceGuard trace(QStringLiteral("TfrmMain.spBLiefWebClick"));
    const int typ = WebShopTyp(c.RowAdrID);
    if (typ < 0 || c.RowBestellNr.isEmpty() || !c.DB) return false;
    TfrmWebShop dlg(c.Parent, c.DB);
    dlg.Typ = typ;
    dlg.AdressID = c.RowAdrID;
    dlg.VarianteID = c.RowVarianteID;
    dlg.LiefName = c.LiefName;
    dlg.OrderNrList = QStringList{c.RowBestellNr};
    dlg.OpenLink = c.OpenLink;
    if (dlg.ShowModal() != mrOK) return false;

    // Every answer is collected before the writes start; variant fields and
    // tiers land together or not at all.
    TTransactionGuard tx(c.DB);
    const bool anyField = dlg.chkDatenblatt->isChecked() || dlg.chkBeschreibung->isChecked() || dlg.chkBezeichnung->isChecked() ||
                          dlg.chkArtikelNr->isChecked();
    // Variant fields need a real variant; for a row without one only the price tiers below can be
    // written.
    if (anyField && c.RowVarianteID > 0) {
        auto v = CreateQuery(c.DB);
        v->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE ID= :ID"));
        v->ParamByName(QStringLiteral("ID"))->SetValue(c.RowVarianteID);
        v->Open();
        // If the variant was deleted while the dialog was open, its fields are skipped and the
        // tiers are still handled.
        if (!v->IsEmpty()) {
            v->Edit();
            TField* bez = v->FieldByName(QStringLiteral("Bezeichnung"));
            // Must be written before the description, because the test below looks at the new
            // content of Bezeichnung.
            if (dlg.chkBezeichnung->isChecked()) bez->SetAsString(dlg.edBezeichnung->text());
            if (dlg.chkArtikelNr->isChecked()) v->FieldByName(QStringLiteral("ArtikelNr"))->SetAsString(dlg.edBezeichnung->text());
            if (dlg.chkBeschreibung->isChecked()) {
                // A description never replaces a name. With "ABC-1" as Bezeichnung it goes to
                // Bemerkung; if Bezeichnung is empty even after the step above, the description
                // itself becomes the name.
                if (!bez->AsString().isEmpty()) v->FieldByName(QStringLiteral("Bemerkung"))->SetAsString(dlg.edBeschreibung->text());
                else bez->SetAsString(dlg.edBeschreibung->text());
            }
            if (dlg.chkDatenblatt->isChecked()) {
                const QString link = dlg.CheckedLink();
                // An empty link means that no row is checked, and the stored Handbuch is then
                // kept.
                if (!link.isEmpty()) v->FieldByName(QStringLiteral("Handbuch"))->SetAsString(link);
            }
            v->Post();
        }
    }
    if (dlg.chkPreise->isChecked()) {
        TWebTierTarget t;
        t.BauteilID = c.BauteilID;
        t.VarianteID = c.RowVarianteID;
        t.AdressID = c.RowAdrID;
        t.BestellNrHidden = dlg.BestellNrHidden();
        t.MengeVPE = dlg.iMengeVPE;
        t.MengeDiv = dlg.iMengeDiv;
        // Gets all rows with their Checked marks, not just the chosen ones, and OrderNrList
        // including the numbers that the Digi-Key query appended.
        WriteWebTiers(*c.DB, t, dlg.OrderNrList, dlg.PriceRows());
    }
    // Has to stay the last step, after both the variant and the tiers; an exception on the way
    // skips it.
    tx.Commit();
    return true;
}
