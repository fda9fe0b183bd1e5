/*
 * Builds the print menu for the dataset a page hands over and runs the chosen print. A static
 * table maps a dataset name to the dataset printed, those posted beforehand and the template
 * prefixes; popHPPopup uses it to set the fixed items and to add one item per special template in
 * the folder. A click on such an item goes through mnHPrintSonderClick to functions that build
 * joined queries, give their fields display handlers and pass them to PrintListe. Specific
 * handlers are set before general ones, as each step leaves a field alone once it has a handler.
 */
#include "print/templates/PrintMenu.h"

#include "common/FieldTexts.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "print/templates/PrintList.h"
#include "print/templates/PrintTemplate.h"

#include <QAction>
#include <QHash>
#include <memory>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QWidget>

namespace {

// Each row holds, in this order, the dataset the menu opens for, the dataset printed, the datasets
// posted first, the template name of the single record and the prefix of the special templates. An
// empty prefix means that no special templates are offered. Opening on qPKostPos therefore prints
// qPKost, after posting qPKostPos and then qPKost.
const QVector<TPrintMenuRow>& Rows()
{
    static const QVector<TPrintMenuRow> rows = [] {
        QVector<TPrintMenuRow> r;
        for (const char* h : {"qHist", "qHist1", "qHist2", "qHist3"})
            r.append({QLatin1String(h), QLatin1String(h), {QLatin1String(h)}, QStringLiteral("Hist_1"), QStringLiteral("Hist_")});
        r.append({QStringLiteral("qWissen"), QStringLiteral("qWissen"), {QStringLiteral("qWissen")}, QStringLiteral("Wissen_1"), {}});
        r.append({QStringLiteral("qBestell"), QStringLiteral("qBestell"), {QStringLiteral("qBestell")}, QStringLiteral("Bestellen_1"),
                  QStringLiteral("Bestellen_")});
        r.append({QStringLiteral("qProjekt"), QStringLiteral("qProjekt"), {QStringLiteral("qPPos"), QStringLiteral("qProjekt")},
                  QStringLiteral("Projekt_1"), QStringLiteral("Projekt_")});
        r.append({QStringLiteral("qPPos"), QStringLiteral("qPPos"), {QStringLiteral("qPPos")}, QStringLiteral("ProjektPos_1"), {}});
        for (const char* k : {"qPKost", "qPKostPos"})
            r.append({QLatin1String(k), QStringLiteral("qPKost"), {QStringLiteral("qPKostPos"), QStringLiteral("qPKost")},
                      QStringLiteral("Kosten_1"), QStringLiteral("Kosten_")});
        for (const char* k : {"qPGKost", "qPGKostPos"})
            r.append({QLatin1String(k), QStringLiteral("qPGKost"), {QStringLiteral("qPGKostPos"), QStringLiteral("qPGKost")},
                      QStringLiteral("Kosten_1"), QStringLiteral("Kosten_")});
        r.append({QStringLiteral("qDoku"), QStringLiteral("qDoku"), {QStringLiteral("qDoku")}, QStringLiteral("Doku_1"), QStringLiteral("Doku_")});
        return r;
    }();
    return rows;
}

// Columns of a joined table under a prefix: ", BL.Bezeichnung AS BL_Bezeichnung".
// Secrets of addresses never reach a print.
QString AliasColumns(const QString& table, const QString& prefix)
{
    // The alias is the prefix without its underscore: BL_ gives BL, so a column X becomes ", BL.X
    // AS BL_X". An empty prefix leaves the names bare. The result starts with a comma, so it can
    // directly follow another column.
    const QString alias = prefix.left(prefix.size() - 1);
    QString out;
    for (const QString& c : PrintDB()->TableColumns(table)) {
        if (table == QLatin1String("adr") && c.contains(QLatin1String("passw"), Qt::CaseInsensitive)) continue;
        out += prefix.isEmpty() ? QStringLiteral(", ") + c : QStringLiteral(", ") + alias + QLatin1Char('.') + c + QStringLiteral(" AS ") + prefix + c;
    }
    return out;
}

// Address ids shown as the address's name, as the grids show them.
std::function<void(TField*, QString&, bool)> AdrNameGetText()
{
    // The cache is shared by all fields that get this handler and lives as long as one of them
    // holds it, so each id is queried once. An id without a record is cached as its number and is
    // not looked up again either.
    auto names = std::make_shared<QHash<qint64, QString>>();
    return [names](TField* f, QString& text, bool) {
        const qint64 id = f->AsLargeInt();
        if (f->IsNull() || id <= 0) {
            text.clear();
            return;
        }
        if (!names->contains(id)) {
            auto q = CreateROQuery(PrintDB());
            q->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM adr WHERE ID=:ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(id);
            q->Open();
            names->insert(id, q->IsEmpty() ? QString::number(id) : q->Fields(0)->AsString());
        }
        text = names->value(id);
    };
}

// The display handlers the grids give these columns.
void SetPrintHandlers(TDataSet* ds)
{
    const auto adrName = AdrNameGetText();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        if (f->OnGetText) continue;
        // Names are compared in upper case, so the case in which the database reports a column
        // does not matter. LIEF1_ADR_ID matches by its ending, while a plain ADR_ID lacks the
        // leading underscore and needs its own test.
        const QString n = f->FieldName().toUpper();
        if (n == QLatin1String("ADR_ID") || n.endsWith(QLatin1String("_ADR_ID"))) f->OnGetText = adrName;
        else if (n == QLatin1String("BL_SMD") || n == QLatin1String("BV_SMD") || n == QLatin1String("GH_SMD")) f->OnGetText = qJaNeinGetText;
        else if (n.endsWith(QLatin1String("_AENDDATUM")) && (n.startsWith(QLatin1String("BL_")) || n.startsWith(QLatin1String("BV_")) || n.startsWith(QLatin1String("GH_"))))
            f->OnGetText = qAendDatumGetText;
        else if ((n.startsWith(QLatin1String("BL_")) || n.startsWith(QLatin1String("BV_")) || n.startsWith(QLatin1String("GH_"))) &&
                 (n.endsWith(QLatin1String("_BEMERKUNG")) || n.endsWith(QLatin1String("_TECDATA"))))
            f->OnGetText = qBeschreibungGetText;
    }
}

// A print query's field takes over the display of the screen dataset's field.
void CopyHandlers(TDataSet* from, TDataSet* to)
{
    if (!from || !to) return;
    for (int i = 0; i < to->FieldCount(); ++i) {
        TField* f = to->Fields(i);
        TField* src = from->FindField(f->FieldName());
        // A handler that SetPrintHandlers has already given the field wins, and then the screen's
        // display format is not taken over either.
        if (!src || f->OnGetText) continue;
        if (src->OnGetText) f->OnGetText = src->OnGetText;
        if (!src->DisplayFormat.isEmpty()) f->DisplayFormat = src->DisplayFormat;
    }
}

void SetMask(TDataSet* ds, const char* name, const QString& mask)
{
    // The mask stays on the field, so that the column's sum reads in it too.
    if (TField* f = ds->FindField(QLatin1String(name)); f && !f->OnGetText) {
        f->DisplayFormat = mask;
        f->OnGetText = [mask](TField* fld, QString& text, bool) { text = fld->IsNull() ? QString() : PrintFloatMask(mask, fld->AsFloat()); };
    }
}

std::unique_ptr<TZQuery> OpenQuery(const QString& sql, const QVariantMap& params = {})
{
    // The handlers come after Open because they are attached to the fields of the opened result.
    // The caller owns the query and has to keep it until the print is done.
    auto q = CreateQuery(PrintDB());
    q->SQL.SetText(sql);
    for (auto it = params.begin(); it != params.end(); ++it) q->ParamByName(it.key())->SetValue(it.value());
    q->Open();
    SetPrintHandlers(q.get());
    return q;
}

QString OrderCondition(const QString& alias, bool withOrderNumber)
{
    // Selects open, unarchived rows that belong to the supplier or have no choice yet. With
    // Lief1_Adr_ID 5, Lief2_Adr_ID 7 and UseLief12 0 the row is found for either supplier; once
    // UseLief12 is 2, only supplier 7 still gets it. An empty alias gives bare column names, as
    // the UPDATE in PrintPurchaseOrder needs them.
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString c = QStringLiteral("%1Status=0 AND (%1Archiv=0 OR %1Archiv IS NULL) AND"
                               " ((%1Lief1_Adr_ID=:Lief AND (%1UseLief12<=1 OR %1UseLief12 IS NULL))"
                               " OR (%1Lief2_Adr_ID=:Lief AND (%1UseLief12=2 OR %1UseLief12=0 OR %1UseLief12 IS NULL)))")
                    .arg(a);
    if (withOrderNumber) c += QStringLiteral(" AND %1Auftrag=:Auftrag").arg(a);
    return c;
}

}  // namespace

// The name must match exactly. The pointer stays valid because the table is static and never
// changed; null means that the dataset has no entry.
const TPrintMenuRow* PrintMenuRowOf(const QString& name)
{
    for (const TPrintMenuRow& r : Rows())
        if (r.dataset == name) return &r;
    return nullptr;
}

void SetPrintFloatFormats(TDataSet* ds)
{
    if (!ds) return;
    const QString price = PrintContext().PriceFormat;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        const bool isFloat = f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftBCD;
        // Only float fields still without a format or handler are touched, so this has to run
        // after the more specific steps. A name such as LIEF1_EPREIS contains PREIS and gets the
        // price format, LIEF_MENGEVPE gets "0.####", and other float fields stay as they are.
        if (!isFloat || !f->DisplayFormat.isEmpty() || f->OnGetText) continue;
        const QString n = f->FieldName().toUpper();
        if (n.contains(QLatin1String("PREIS")) || n == QLatin1String("VPSUM")) SetMask(ds, f->FieldName().toLatin1().constData(), price);
        else if (n.contains(QLatin1String("MENGE"))) SetMask(ds, f->FieldName().toLatin1().constData(), QStringLiteral("0.####"));
    }
}

bool PrintPurchaseOrder(const QString& templatePath, const TPurchaseOrderChoice& c)
{
    TRACE(QStringLiteral("mnHPrintSonderClick_Bestell"));
    const bool byNumber = !c.orderNumber.isEmpty() && c.orderNumber != QLatin1String("*");
    const bool readOnly = PrintReadOnly();
    TZConnection* db = PrintDB();
    // No transaction spans the preview: on a server it would keep the order rows locked while the user reads.
    bool changed = false;
    auto bind = [&](TZAbstractQuery& q) {
        q.ParamByName(QStringLiteral("Lief"))->SetValue(c.supplier);
        if (byNumber) q.ParamByName(QStringLiteral("Auftrag"))->SetValue(c.orderNumber);
    };
    // Written through ExecuteDirect: on PostgreSQL a plain statement run must
    // not end the transaction by asking for a generated key.
    QVariantList who{c.supplier, c.supplier};
    if (byNumber) who << c.orderNumber;
    // ExecuteDirect takes its values by position, so the named parameters become question marks.
    // The values must follow the text: the supplier twice, because :Lief occurs twice, then the
    // order number if there is one. In the update below, the date stands in front of them.
    const QString where = OrderCondition({}, byNumber).replace(QLatin1String(":Lief"), QLatin1String("?")).replace(QLatin1String(":Auftrag"), QLatin1String("?"));
    // The date is written before the list is read, so that the print shows it. An invalid date is
    // stored as a null of type date.
    if (c.setTermin && !readOnly) {
        TTransactionGuard tx(db);
        db->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Termin1= ? WHERE ") + where,
                          QVariantList{c.termin.isValid() ? QVariant(c.termin) : QVariant(QMetaType(QMetaType::QDate))} + who);
        tx.Commit();
        changed = true;
    }
    auto list = CreateQuery(db);
    list->SQL.SetText(QStringLiteral("SELECT B.*") + AliasColumns(QStringLiteral("bauteilvariante"), QStringLiteral("BL_")) +
                      QStringLiteral(" FROM bestellen B  LEFT JOIN bauteilvariante BL ON (BL.ID=B.BauteilVariante_ID) WHERE ") +
                      OrderCondition(QStringLiteral("B"), byNumber) + QStringLiteral(" ORDER BY B.ID"));
    // The SELECT joins two tables; this names the one that receives the UseLief12 which PrintListe
    // may post.
    list->UpdateTable = QStringLiteral("bestellen");
    bind(*list);
    list->Open();
    SetPrintHandlers(list.get());
    // These masks go first: SetPrintFloatFormats would otherwise give the supplier prices the
    // general price format, and it skips fields that have a handler.
    for (const char* n : {"Lief1_EPreis", "Lief1_GPreis", "Lief2_EPreis", "Lief2_GPreis"}) SetMask(list.get(), n, QStringLiteral("0.00###"));
    for (const char* n : {"Menge", "Lief_MengeVPE", "Lief_MengeVPESum", "Lager_MengeVPESum", "Lief1_MengeVPE", "Lief2_MengeVPE"})
        SetMask(list.get(), n, QStringLiteral("0.####"));
    SetPrintFloatFormats(list.get());
    if (readOnly) list->SetReadOnly(true);
    // mid(2) removes the leading comma and space of the column list. Naming the columns through
    // AliasColumns instead of using * keeps the password columns out of the query.
    auto main = OpenQuery(QStringLiteral("SELECT ") + AliasColumns(QStringLiteral("adr"), {}).mid(2) + QStringLiteral(" FROM adr WHERE ID=:ID"),
                          {{QStringLiteral("ID"), c.supplier}});
    SetPrintFloatFormats(main.get());
    if (PrintListe(templatePath, list.get(), main.get(), c.supplier)) changed = true;
    list->Close();
    // This comes after the print because the list takes only rows with Status 0. It asks for a
    // definite UseLief12, which PrintListe has by now written for the printed rows that held 0.
    if (c.setStatus && !readOnly) {
        TTransactionGuard tx(db);
        db->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Status=1 WHERE Status=0 AND (Archiv=0 OR Archiv IS NULL) AND"
                                         " ((Lief1_Adr_ID=? AND UseLief12=1) Or (Lief2_Adr_ID=? AND UseLief12=2))") +
                              (byNumber ? QStringLiteral(" AND Auftrag=?") : QString()),
                          who);
        tx.Commit();
        changed = true;
    }
    return changed;
}

void PrintSpecialProjekt(const QString& templatePath, qint64 projectId, TDataSet* positions)
{
    TRACE(QStringLiteral("mnHPrintSonderClick_Projekt"));
    const QString bv = AliasColumns(QStringLiteral("bauteilvariante"), QStringLiteral("BV_"));
    const QString gh = AliasColumns(QStringLiteral("gehause"), QStringLiteral("GH_"));
    auto main = OpenQuery(QStringLiteral("SELECT P.*") + AliasColumns(QStringLiteral("adr"), QStringLiteral("A_")) + bv + gh +
                              QStringLiteral(" FROM projekt P  LEFT JOIN adr A ON (A.ID=P.Adr_ID)"
                                             " LEFT JOIN bauteilvariante BV ON (BV.ID=P.BauteilVariante_ID)"
                                             " LEFT JOIN gehause GH ON (GH.ID=BV.Gehause_ID)"
                                             " WHERE (P.Typ=0 OR P.Typ IS NULL) AND P.ID=:ID"),
                          {{QStringLiteral("ID"), projectId}});
    // The position columns come from the aliases v and g of the position list.
    QString cols = bv;
    // bv and gh are built for the aliases of the main query. Only the source alias is swapped, so
    // ", BV.X AS BV_X" becomes ", v.X AS BV_X" and a template finds the same names in both
    // datasets.
    cols.replace(QStringLiteral(", BV."), QStringLiteral(", v."));
    QString gcols = gh;
    gcols.replace(QStringLiteral(", GH."), QStringLiteral(", g."));
    cols += gcols;
    QString sql;
    auto* screen = positions && positions->Active() ? dynamic_cast<TZAbstractQuery*>(positions) : nullptr;
    // The extra columns are inserted in front of the first FROM of the screen's own query, so its
    // joins, conditions and order carry over to the print. That query has to define the aliases v
    // and g.
    if (screen && screen->SQL.Text().contains(QLatin1String("FROM "))) {
        sql = screen->SQL.Text();
        sql.replace(sql.indexOf(QLatin1String("FROM ")), 5, cols + QStringLiteral(" FROM "));
    } else {
        sql = QStringLiteral("SELECT p.*") + cols +
              QStringLiteral(" FROM projektpos p LEFT JOIN bauteilvariante v ON (v.ID=p.BauteilVariante_ID)"
                             " LEFT JOIN gehause g ON (g.ID=v.Gehause_ID) WHERE p.Projekt_ID=:PID ORDER BY p.ID");
    }
    auto pos = CreateQuery(PrintDB());
    pos->SQL.SetText(sql);
    // The screen's parameter values are carried over by name. PID is set afterwards, so the
    // project passed in wins over the screen's value.
    if (screen) {
        for (int i = 0; i < screen->Params.Count(); ++i)
            if (TParam* p = pos->Params.FindParam(screen->Params[i]->Name())) p->SetValue(screen->Params[i]->Value());
    }
    if (TParam* p = pos->Params.FindParam(QStringLiteral("PID"))) p->SetValue(projectId);
    // Only the positions the list shows (its filter and status buttons).
    if (positions && positions->Active() && positions->FindField(QStringLiteral("ID"))) {
        // The ids are collected by walking the screen dataset with its controls disabled, and the
        // bookmark puts the user back on the same row. The filter holds its own copy of the set,
        // so it does not depend on the screen's cursor while the print runs.
        QSet<qint64> shown;
        const TBookmark mark = positions->GetBookmark();
        positions->DisableControls();
        for (positions->First(); !positions->Eof(); positions->Next()) shown.insert(positions->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        positions->GotoBookmark(mark);
        positions->EnableControls();
        pos->OnFilterRecord = [shown](TDataSet* ds) { return shown.contains(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt()); };
        pos->SetFiltered(true);
    }
    pos->Open();
    SetPrintHandlers(pos.get());
    // This sits between the fixed handlers and the float formats: a column with its own display on
    // the screen prints the same way, and only what is left gets the default masks.
    CopyHandlers(positions, pos.get());
    SetPrintFloatFormats(main.get());
    SetPrintFloatFormats(pos.get());
    PrintListe(templatePath, pos.get(), main.get(), 0);
}

void PrintSpecialKosten(const QString& templatePath, qint64 costId)
{
    TRACE(QStringLiteral("mnHPrintSonderClick_Kost"));
    // The table adr is joined twice, as A through Adr_ID and as AK through AdrK_ID; the prefixes
    // keep the equal column names apart.
    auto main = OpenQuery(QStringLiteral("SELECT K.*") + AliasColumns(QStringLiteral("adr"), QStringLiteral("A_")) +
                              AliasColumns(QStringLiteral("adr"), QStringLiteral("AK_")) +
                              QStringLiteral(" FROM kosten K  LEFT JOIN adr A ON (A.ID=K.Adr_ID) LEFT JOIN adr AK ON (AK.ID=K.AdrK_ID)"
                                             " WHERE K.ID=:ID"),
                          {{QStringLiteral("ID"), costId}});
    auto pos = OpenQuery(QStringLiteral("SELECT P.*,"
                                        " BV.ArtikelNr As LArtikelNr, BV.ArtikelNr2 As LArtikelNr2, BV.Barcode AS LBarcode, BV.Art AS LArt,"
                                        " BV.ZNummer As LZNummer, BV.ZHersteller As LZHersteller, BV.ZULand As LZULand, BV.ZURegion As LZURegion") +
                             AliasColumns(QStringLiteral("bauteilvariante"), QStringLiteral("BV_")) +
                             QStringLiteral(", GH.Bezeichnung AS GH_Bezeichnung FROM kostenpos P"
                                            " LEFT JOIN bauteilvariante BV ON (BV.ID=P.BauteilVariante_ID)"
                                            " LEFT JOIN gehause GH ON (GH.ID=BV.Gehause_ID)"
                                            " WHERE Kosten_ID=:ID ORDER BY Nr, Bezeichnung"),
                         {{QStringLiteral("ID"), costId}});
    SetPrintFloatFormats(main.get());
    SetPrintFloatFormats(pos.get());
    PrintListe(templatePath, pos.get(), main.get(), 0);
}

void PrintSpecialHist(const QString& templatePath, qint64 historyId, qint64 singleDeviceId)
{
    TRACE(QStringLiteral("mnHPrintSonderClick_Hist"));
    std::unique_ptr<TZQuery> main;
    if (singleDeviceId > 0)
        main = OpenQuery(QStringLiteral("SELECT E.* ") + AliasColumns(QStringLiteral("adr"), QStringLiteral("A_")) +
                             AliasColumns(QStringLiteral("bauteilvariante"), QStringLiteral("BV_")) +
                             QStringLiteral(", GH.Bezeichnung AS GH_Bezeichnung") + AliasColumns(QStringLiteral("projekt"), QStringLiteral("PR_")) +
                             QStringLiteral(" FROM projekteinzel E LEFT JOIN adr A ON (A.ID=E.Adr_ID)"
                                            " LEFT JOIN projekt PR ON (PR.ID=E.Projekt_ID)"
                                            " LEFT JOIN bauteilvariante BV ON (BV.ID=E.BauteilVariante_ID)"
                                            " LEFT JOIN gehause GH ON (GH.ID=BV.Gehause_ID) WHERE E.ID=:ID"),
                         {{QStringLiteral("ID"), singleDeviceId}});
    auto list = OpenQuery(QStringLiteral("SELECT H.*") + AliasColumns(QStringLiteral("adr"), QStringLiteral("A_")) +
                              QStringLiteral(" FROM historie H  LEFT JOIN adr A ON (A.ID=H.Adr_ID) WHERE H.ID=:ID"),
                          {{QStringLiteral("ID"), historyId}});
    SetPrintFloatFormats(list.get());
    if (main) SetPrintFloatFormats(main.get());
    PrintListe(templatePath, list.get(), main.get(), 0);
}

void SetDruckAll(TDataSet* ds, int value)
{
    if (PrintReadOnly() || !ds || !ds->Active() || ds->IsEmpty() || !ds->FindField(QStringLiteral("Druck"))) return;
    ds->CheckBrowseMode();
    // The current ID is kept so that the cursor can return to its row after the loop and the
    // Refresh. A dataset without an ID column stays where Refresh leaves it.
    const QVariant id = ds->FindField(QStringLiteral("ID")) ? ds->FieldByName(QStringLiteral("ID"))->Value() : QVariant();
    ds->DisableControls();
    // The destructor turns the controls on again however the function is left, also when a Post
    // throws. Locals are destroyed in reverse order, so the transaction guard goes before it.
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{ds};
    auto* q = dynamic_cast<TZAbstractQuery*>(ds);
    std::unique_ptr<TTransactionGuard> tx;
    // One transaction covers the whole loop, so the marks are committed together. A dataset that
    // is no query, or has no connection, is posted row by row without a guard.
    if (q && q->Connection) tx = std::make_unique<TTransactionGuard>(q->Connection);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("Druck"))->SetAsInteger(value);
        ds->Post();
    }
    if (tx) tx->Commit();
    ds->Refresh();
    if (id.isValid()) ds->Locate(QStringLiteral("ID"), id);
}

TPrintMenu::TPrintMenu(QWidget* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("PrintMenu"));
    popHP = new QMenu(parent);
    popHP->setObjectName(QStringLiteral("popHP"));
    // popHPPopup treats the first six actions as fixed and removes those behind them. Another
    // fixed item made here needs the limit there raised with it.
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = popHP->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnDruckAlle = item("mnDruckAlle", QStringLiteral("Alle drucken"));
    mnDruckKein = item("mnDruckKein", QStringLiteral("Keine drucken"));
    mnHPrintEinzel = item("mnHPrintEinzel", QStringLiteral("Drucke aktueller Datensatz"));
    mnDruckInfo = item("mnDruckInfo", QStringLiteral("Drucke Etikett \"Info\""));
    mnDruckInfoBVari = item("mnDruckInfoBVari", QStringLiteral("Drucke Etikett Bauteil Variante \"Info\""));
    mnDruckInfoBKiste = item("mnDruckInfoBKiste", QStringLiteral("Drucke Etikett Bauteil Kiste \"Info\""));
    // The handlers read dataset_ when they are clicked, so they act on the dataset given to the
    // latest popHPPopup.
    connect(mnDruckAlle, &QAction::triggered, this, [this] { SetDruckAll(dataset_, 1); });
    connect(mnDruckKein, &QAction::triggered, this, [this] { SetDruckAll(dataset_, 0); });
    connect(mnHPrintEinzel, &QAction::triggered, this, [this] {
        const TPrintMenuRow* row = dataset_ ? PrintMenuRowOf(dataset_->Name) : nullptr;
        // Opened on qPKostPos, this prints the record of qPKost. Without FindDataset the menu's
        // own dataset is printed.
        TDataSet* printed = row && FindDataset && row->printed != dataset_->Name ? FindDataset(row->printed) : dataset_;
        TRACE(QStringLiteral("mnHPrintEinzelClick"));
        PrintEinzel(printed, row ? row->singlePrefix : QString(), printed && printed->Name == QLatin1String("qBestell"));
    });
}

void TPrintMenu::Popup(QWidget* button, TDataSet* dataset)
{
    popHPPopup(dataset);
    popHP->popup(button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos());
}

void TPrintMenu::popHPPopup(TDataSet* ds)
{
    TRACE(QStringLiteral("popHPPopup"));
    const QList<QAction*> items = popHP->actions();
    // The special items of the previous opening start at index 6, behind the fixed ones. The list
    // is a copy, so removing actions does not shift the indexes. deleteLater leaves the deletion
    // to the event loop, so an action whose click is still being handled is not destroyed under
    // its caller.
    for (int i = 6; i < items.size(); ++i) {
        popHP->removeAction(items[i]);
        items[i]->deleteLater();
    }
    dataset_ = ds;
    auto find = [this](const QString& name) { return FindDataset ? FindDataset(name) : nullptr; };
    const bool hasDruck = ds && ds->FindField(QStringLiteral("Druck"));
    for (QAction* a : {mnDruckAlle, mnDruckKein}) {
        a->setVisible(hasDruck);
        a->setEnabled(!PrintReadOnly());
    }
    TField* info = ds ? ds->FindField(QStringLiteral("Info")) : nullptr;
    mnDruckInfo->setVisible(info != nullptr);
    mnDruckInfo->setEnabled(info && ds->Active() && !ds->IsEmpty() && !info->AsString().isEmpty());
    TField* variant = ds ? ds->FindField(QStringLiteral("BauteilVariante_ID")) : nullptr;
    const bool bvari = variant && ds->Active() && !ds->IsEmpty() && variant->AsLargeInt() > 0;
    mnDruckInfoBVari->setVisible(bvari);
    bool bkiste = false;
    if (bvari) {
        // The BKiste item appears only for these four datasets, and only when the dataset paired
        // with it is open and has rows.
        static const QHash<QString, QString> stock{{QStringLiteral("qBestell"), QStringLiteral("qLagerBestell")},
                                                   {QStringLiteral("qPPos"), QStringLiteral("qLagerPPos")},
                                                   {QStringLiteral("qPGPos"), QStringLiteral("qLagerPGPos")},
                                                   {QStringLiteral("qKiste"), QStringLiteral("qLagerKKiste")}};
        if (stock.contains(ds->Name))
            if (TDataSet* s = find(stock.value(ds->Name)); s && s->Active() && !s->IsEmpty()) bkiste = true;
    }
    mnDruckInfoBKiste->setVisible(bkiste);

    const TPrintMenuRow* row = ds ? PrintMenuRowOf(ds->Name) : nullptr;
    if (!row) {
        mnHPrintEinzel->setEnabled(false);
        return;
    }
    // Pending edits are posted in the order of the table, for qProjekt first qPPos and then
    // qProjekt, so that the special prints, which run their own queries, find the values in the
    // database.
    for (const QString& name : row->postFirst) {
        TDataSet* d = name == ds->Name ? ds : find(name);
        if (d && d->IsEditing()) d->Post();
    }
    TDataSet* printed = row->printed == ds->Name ? ds : find(row->printed);
    const bool rows = printed && printed->Active() && !printed->IsEmpty();
    const QString dir = PrintContext().VorlageDir;
    mnHPrintEinzel->setEnabled(!dir.isEmpty() && rows && UtilFileExists(dir + row->singlePrefix + QStringLiteral(".htm")));
    if (row->specialPrefix.isEmpty() || dir.isEmpty()) return;
    const QStringList files = QDir(dir).entryList({row->specialPrefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (!file.startsWith(row->specialPrefix)) continue;  // the name filter ignores case on some systems
        // The single template starts with the special prefix too but already has its own item.
        // With Hist_1 and Hist_, the file Hist_1.htm is skipped, while Hist_A.htm is offered as
        // "A": the prefix and the last extension are cut off.
        if (file.compare(row->singlePrefix + QStringLiteral(".htm"), Qt::CaseInsensitive) == 0) continue;
        const QString caption = QFileInfo(file.mid(row->specialPrefix.size())).completeBaseName();
        QAction* a = popHP->addAction(caption);
        // The action carries the dataset as a bare address without owning it, and the path in its
        // status tip. mnHPrintSonderClick reads both back, so the dataset must still exist when
        // the item is clicked.
        a->setData(QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(printed)));
        a->setToolTip(dir + file);
        a->setStatusTip(dir + file);
        a->setEnabled(rows);
        connect(a, &QAction::triggered, this, [this, a] { mnHPrintSonderClick(a); });
    }
}

void TPrintMenu::mnHPrintSonderClick(QAction* item)
{
    TRACE(QStringLiteral("mnHPrintSonderClick"));
    if (!item) return;
    auto* printed = reinterpret_cast<TDataSet*>(item->data().value<quintptr>());
    if (!printed || !printed->Active() || printed->IsEmpty()) return;
    const QString path = item->statusTip();
    const QString name = printed->Name;
    // An edit begun since the menu was opened is posted here, because the special prints read the
    // record from the database by its ID.
    if (printed->IsEditing()) printed->Post();
    const qint64 id = printed->FindField(QStringLiteral("ID")) ? printed->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    if (name == QLatin1String("qBestell")) {
        if (PurchaseOrder) PurchaseOrder(printed, path, item->text());
    } else if (name == QLatin1String("qProjekt")) {
        // The positions are opened first, since PrintSpecialProjekt takes the query and the shown
        // rows from qPPos only if it is active. Without the ProjectId hook the ID of the current
        // record is used.
        if (OpenPositions) OpenPositions();
        PrintSpecialProjekt(path, ProjectId ? ProjectId() : id, FindDataset ? FindDataset(QStringLiteral("qPPos")) : nullptr);
    } else if (name == QLatin1String("qPKost") || name == QLatin1String("qPGKost")) {
        PrintSpecialKosten(path, id);
    } else if (name.startsWith(QLatin1String("qHist"))) {
        // Only qHist3 asks for a single device; the other history datasets pass 0 and print
        // without a main record.
        PrintSpecialHist(path, id, name == QLatin1String("qHist3") && SingleDeviceId ? SingleDeviceId() : 0);
    }
    // qDoku: the register's templates are offered but print nothing yet.
}
