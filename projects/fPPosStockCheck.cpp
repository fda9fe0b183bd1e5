/*
 * Compares the open demand of ticked projects and devices with the stock, then orders what is
 * short or books parts between stock and project boxes. qProj fills the tree; OpenQ hands the
 * ticked nodes to M.Calc and opens qPBauteil, whose calculated columns are read from M. On the box
 * tab qKiste, qLKiste and qLKiste2 follow the current variant and box, and closing a leading query
 * closes those below it. The flags filling_ and bulk_ keep tree signals from starting reloads
 * while code changes the nodes. The position of the window is kept in the grid layout file.
 */
#include "projects/fPPosStockCheck.h"
#include "platform/core/ProgramLocale.h"

#include "common/FieldTexts.h"
#include "common/GridDraw.h"
#include "common/GridSort.h"
#include "db/Navigate.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/GridContext.h"
#include "common/TableFile.h"
#include "platform/core/StringList.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "orders/uBestell.h"
#include "parts/uBauteil.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"
#include "print/labels/InfoLabel.h"
#include "stock/StockGrid.h"
#include "stock/uKiste.h"
#include "stock/uLagerListe.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

// Null while no such window exists. The constructor sets it and the destructor clears it, and
// since closing deletes the form, a copy of this pointer must not be kept across a close.
TfrmPPosTest* frmPPosTest = nullptr;

namespace {

using FT = TFieldType;

// Packs red into the lowest byte and blue into the third: Rgb(255, 176, 0) gives 0x00B0FF, not
// 0xFFB000.
constexpr TColor Rgb(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

// Adds one field and returns it, so that the caller can chain OnGetText or DisplayFormat. Without
// a label or with width 0 the field keeps its own defaults. Pass calculated for columns that
// OnCalcFields fills; the others have to be delivered by the SQL.
TField* PosTestDef(TDataSet* ds, const char* name, TFieldType type, int size, const char* label = nullptr, int width = 0,
            bool visible = true, bool calculated = false)
{
    TField* f = calculated ? ds->AddCalculatedField(QLatin1String(name), type, size) : ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    return f;
}

QPushButton* Push(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Inside a dialog Qt lets Enter press an auto-default button, which here could place an order
    // while a number is being typed.
    b->setAutoDefault(false);
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QToolButton* Tool(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// A missing or null field counts as 0. Where null means something other than 0, as with
// LMengeRest, the caller has to test IsNull itself; the row colours and Order do so.
double NumOf(TField* f) { return !f || f->IsNull() ? 0.0 : StrToFloatAnySep(f->AsString(), 0); }
// Returns 0 for "no row": closed or empty query, unknown field or null. Callers therefore test for
// > 0 before they use the result as a key, and two results may be equal just because both are 0.
qint64 IdOf(TDataSet* q, const char* name)
{
    if (!q->Active() || q->IsEmpty()) return 0;
    TField* f = q->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}
bool HasRows(TDataSet* q) { return q->Active() && !q->IsEmpty(); }

// Stored at Qt::UserRole + 1 of a tree node, next to the project's ID at Qt::UserRole. Keeping the
// state apart from the visible check mark lets itemChanged tell a real tick from other changes of
// the node. kStateDisabled marks nodes without open quantity.
enum { kStateOff = 0, kStateOn = 1, kStateDisabled = 3 };

}  // namespace

// Builds the caption of a node. "Pumpe", 3, "2", "B" gives "Pumpe (3x) V 2 B"; with the revision
// alone it is "Pumpe (3x) V B", and with neither the V is left out too.
QString PPosTestNodeText(const QString& name, int mengeOffen, const QString& version, const QString& revision)
{
    QString s = QStringLiteral("%1 (%2x)").arg(name).arg(mengeOffen);
    if (!version.isEmpty() || !revision.isEmpty()) {
        s += QStringLiteral(" V");
        if (!version.isEmpty()) s += QLatin1Char(' ') + version;
        if (!revision.isEmpty()) s += QLatin1Char(' ') + revision;
    }
    return s;
}

// The databases have no common function to join strings over rows, so the aggregate is picked by
// connection kind and put into an otherwise equal statement. Whatever the kind, VarianteAll comes
// back as one text separated by '|', which the OnGetText of that field relies on.
QString PPosTestProjSQL(int kind)
{
    QString agg;
    switch (kind) {
    case 1: agg = QStringLiteral("GROUP_CONCAT(DISTINCT t.Variante ORDER BY t.Variante SEPARATOR '|')"); break;
    case 2: agg = QStringLiteral("LIST(DISTINCT t.Variante, '|')"); break;  // Firebird knows no GROUP_CONCAT
    case 3: agg = QStringLiteral("string_agg(DISTINCT t.Variante, '|')"); break;
    // STRING_AGG takes no DISTINCT on these kinds, and the default form below has none either, so
    // a variant used by several positions appears several times. The OnGetText of VarianteAll
    // removes the repeats.
    case 4: case 5: case 6: case 7:
        agg = QStringLiteral("CAST(STRING_AGG(t.Variante, '|') WITHIN GROUP (ORDER BY t.Variante) AS NVARCHAR(MAX))");
        break;
    default: agg = QStringLiteral("GROUP_CONCAT(t.Variante, '|')"); break;
    }
    // An owner without open quantity is still read when a row with open quantity names it in
    // ID_ID_Version, because the tree needs it as parent. If project 10 has 0 open and its version
    // 11 has 2, both come back. A null Geloescht counts as not deleted and a null Typ as 0.
    return QStringLiteral(
               "SELECT p.ID, p.ID_ID_Version, p.ProjektVersion_ID, p.Typ, p.Bezeichnung, p.Beschreibung, p.MengeOffen, p.Variante,\n"
               " v.Bezeichnung AS VersionBez, v.Version, v.Revision, v.Status,\n"
               " (SELECT %1 FROM projektpos t WHERE t.Projekt_ID = p.ID) AS VarianteAll\n"
               "FROM projekt p\n"
               "LEFT JOIN projektversion v ON (v.ID = p.ProjektVersion_ID)\n"
               "WHERE (p.Geloescht IS NULL OR p.Geloescht <> 1) AND (COALESCE(p.Typ, 0) = :ParTyp0 OR COALESCE(p.Typ, 0) = :ParTyp1)\n"
               " AND (p.MengeOffen > 0 OR p.ID IN (SELECT r.ID_ID_Version FROM projekt r WHERE (r.Geloescht IS NULL OR r.Geloescht <> 1) AND r.MengeOffen > 0))\n"
               "ORDER BY p.Bezeichnung, p.ID")
        .arg(agg);
}

// Sets up fields and handlers of the queries first, then builds the controls, then restores the
// position. No query is opened here; that waits for the first showEvent. Some handlers test their
// controls for null because they may run before BuildControls has made them.
TfrmPPosTest::TfrmPPosTest(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmPPosTest")), dsProj(&qProj, QStringLiteral("dsProj")),
      dsPBauteil(&qPBauteil, QStringLiteral("ds")), dsKiste(&qKiste, QStringLiteral("dsKiste")),
      dsLKiste(&qLKiste, QStringLiteral("dsLKiste")), dsLKiste2(&qLKiste2, QStringLiteral("dsLKiste2")), db_(db)
{
    TRACE(QStringLiteral("TfrmPPosTest.FormCreate"));
    frmPPosTest = this;
    SetCaption(QStringLiteral("Überprüfung Bestand"));
    setProperty("HelpContext", 2005);
    // Closing destroys the form, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    ReadOnly = AppContext().ReadOnlyMode;
    int i = 0;
    // The names array below must keep the order and the length of this list, as names[i++] pairs
    // them by position.
    for (TZReadOnlyQuery* q : {&qProj, &qPBauteil, &qKiste, &qLKiste, &qLKiste2}) {
        static const char* names[] = {"qProj", "qPBauteil", "qKiste", "qLKiste", "qLKiste2"};
        q->Name = QLatin1String(names[i++]);
        q->Connection = db_;
        q->BeforeOpen = qryBeforeOpen;
    }
    qProj.SQL.SetText(PPosTestProjSQL(db_->Kind()));
    PosTestDef(&qProj, "ID", FT::ftInteger, 0, nullptr, 0, false);
    PosTestDef(&qProj, "ID_ID_Version", FT::ftInteger, 0, nullptr, 0, false);
    PosTestDef(&qProj, "ProjektVersion_ID", FT::ftInteger, 0, nullptr, 0, false);
    // Only the value 1 shows as "Geräte"; whatever else the field holds shows as "Projekte".
    PosTestDef(&qProj, "Typ", FT::ftInteger, 0, "Typ", 8)->OnGetText = [](TField* f, QString& t, bool) {
        t = f->AsInteger() == 1 ? QStringLiteral("Geräte") : QStringLiteral("Projekte");
    };
    PosTestDef(&qProj, "Bezeichnung", FT::ftString, 100, "Bezeichnung", 24);
    PosTestDef(&qProj, "Beschreibung", FT::ftMemo, 0, "Beschreibung", 24);
    PosTestDef(&qProj, "MengeOffen", FT::ftInteger, 0, "Menge offen", 11);
    PosTestDef(&qProj, "Variante", FT::ftString, 250, "Variante", 10);
    PosTestDef(&qProj, "VersionBez", FT::ftString, 100, "Version Bez", 12);
    PosTestDef(&qProj, "Version", FT::ftString, 30, "Version", 6);
    PosTestDef(&qProj, "Revision", FT::ftString, 30, "Revision", 6);
    // The status is the index into texts: 2 shows "Freigabe erteilt", while a value outside 0 to
    // 5, say 7, shows as the bare number. Null is common here, since the LEFT JOIN yields it for
    // projects without a version row.
    PosTestDef(&qProj, "Status", FT::ftInteger, 0, "Status", 10)->OnGetText = [](TField* f, QString& t, bool) {
        static const char* texts[] = {"nicht freigegeben", "Freigabe aktiv", "Freigabe erteilt", "Prototyp", "storniert", "gesperrt"};
        const int v = f->AsInteger();
        t = f->IsNull() ? LangConstText(123) : (v >= 0 && v < 6 ? QString::fromUtf8(texts[v]) : QString::number(v));
    };
    // Not every aggregate sorts or drops repeats, so both are done here: "B|A|B" is shown as
    // "A|B".
    PosTestDef(&qProj, "VarianteAll", FT::ftMemo, 0, "Alle Varianten", 16)->OnGetText = [](TField* f, QString& t, bool) {
        QStringList names;
        for (const QString& n : f->AsString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (!names.contains(n)) names << n;
        names.sort();
        t = names.join(QLatin1Char('|'));
    };
    // Replaces the handler given in the loop above and so has to call qryBeforeOpen itself. An
    // unticked box passes -1, which matches neither type 0 nor type 1: with only devices ticked
    // the parameters are -1 and 1.
    qProj.BeforeOpen = [this](TDataSet* d) {
        qryBeforeOpen(d);
        qProj.ParamByName(QStringLiteral("ParTyp0"))->SetAsInteger(chkProj->isChecked() ? 0 : -1);
        qProj.ParamByName(QStringLiteral("ParTyp1"))->SetAsInteger(chkGeraet->isChecked() ? 1 : -1);
    };
    qProj.AfterOpen = [this](TDataSet*) { FillList(); };
    // qProjAfterScroll: the grid's row selects its node, without moving the grid again.
    dsProj.OnDataChange = [this](TDataSource*, TField* f) {
        // A field argument means that a value changed and not the row. While filling_ is set,
        // FillList is running through qProj and the nodes are still being made.
        if (f || filling_ || !tvProj || !qProj.Active() || qProj.IsEmpty()) return;
        const qint64 id = qProj.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        for (QTreeWidgetItemIterator it(tvProj); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) {
                // Selecting the node fires currentItemChanged, which would call Locate on qProj in
                // turn; the flag cuts this circle.
                filling_ = true;
                tvProj->setCurrentItem(*it);
                filling_ = false;
                break;
            }
    };

    PosTestDef(&qPBauteil, "BID", FT::ftInteger, 0, nullptr, 0, false);
    PosTestDef(&qPBauteil, "VID", FT::ftInteger, 0, nullptr, 0, false);
    PosTestDef(&qPBauteil, "BBez", FT::ftString, 100, "Bauteil", 14);
    PosTestDef(&qPBauteil, "VBez", FT::ftString, 100, "Variante", 12);
    PosTestDef(&qPBauteil, "CBez", FT::ftString, 100, "Gehäuse", 8);
    const QString fmt = QStringLiteral("0.####");
    // This column and the others marked as calculated are not in the SQL; OnCalcFields supplies
    // them from M.
    PosTestDef(&qPBauteil, "LMenge", FT::ftFloat, 0, "Lager Menge", 10, true, true)->DisplayFormat = fmt;
    PosTestDef(&qPBauteil, "PMenge", FT::ftFloat, 0, "Pos Menge", 9, true, true)->DisplayFormat = fmt;
    PosTestDef(&qPBauteil, "LMengeRest", FT::ftFloat, 0, "Lager Rest", 9, true, true)->DisplayFormat = fmt;
    PosTestDef(&qPBauteil, "CanVerwandt", FT::ftInteger, 0, "Verwandt erl.", 12, true, true)->OnGetText = [](TField* f, QString& t, bool) {
        t = f->IsNull() ? QString() : (f->AsInteger() ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    };
    PosTestDef(&qPBauteil, "MengeVerwandt", FT::ftFloat, 0, "Menge Verwandt", 13, true, true)->DisplayFormat = fmt;
    PosTestDef(&qPBauteil, "MengeBestellt", FT::ftFloat, 0, "Menge Bestellt", 12)->DisplayFormat = fmt;
    // The query is built without this quantity while the option is off. The "?" keeps that apart
    // from an empty cell, which means that nothing was found although it was asked for.
    PosTestDef(&qPBauteil, "MengeBestelltV", FT::ftFloat, 0, "Menge Bestellt Verw.", 17)->OnGetText = [this](TField* f, QString& t, bool) {
        t = !chkMMitBestVerw->isChecked() ? QStringLiteral("?") : (f->IsNull() ? QString() : ProgramLocale().toString(f->AsFloat(), 'g', 12));
    };
    PosTestDef(&qPBauteil, "BestellTermin2", FT::ftDate, 0, "BestellTermin", 12)->OnGetText = qDatumGetText;
    PosTestDef(&qPBauteil, "Barcode", FT::ftString, 50, nullptr, 0, false);
    PosTestDef(&qPBauteil, "ArtikelNr", FT::ftString, 40, nullptr, 0, false);
    PosTestDef(&qPBauteil, "ArtikelNr2", FT::ftString, 40, nullptr, 0, false);
    PosTestDef(&qPBauteil, "LagerMengeMin", FT::ftFloat, 0, nullptr, 0, false);
    PosTestDef(&qPBauteil, "ProjSum", FT::ftFloat, 0, "Menge Proj", 10, false)->OnGetText = [this](TField* f, QString& t, bool) {
        // The demand of every project and what the stock in view keeps of it.
        t = f->IsNull() ? QString() : BVariProjSumText(f->Value(), qPBauteil.FieldByName(QStringLiteral("LMenge"))->Value(), false, LangConstRaw(107));
    };
    // Works out the row from M by its VID, so M.Calc has to run before the query is opened, as
    // OpenQ does. LMengeRest and MengeVerwandt can be null; the colours and Order treat that
    // differently from 0, so don't replace null with 0 here.
    qPBauteil.OnCalcFields = [this](TDataSet*) {
        const TMengeRow r = MengeRowOf(M.Demand, M.Stock, qPBauteil.FieldByName(QStringLiteral("VID"))->AsLargeInt());
        qPBauteil.FieldByName(QStringLiteral("LMenge"))->SetValue(r.LMenge);
        qPBauteil.FieldByName(QStringLiteral("PMenge"))->SetValue(r.PMenge);
        qPBauteil.FieldByName(QStringLiteral("LMengeRest"))->SetValue(r.LMengeRest);
        qPBauteil.FieldByName(QStringLiteral("CanVerwandt"))->SetAsInteger(r.CanVerwandt);
        qPBauteil.FieldByName(QStringLiteral("MengeVerwandt"))->SetValue(r.MengeVerwandt);
    };
    qPBauteil.AfterOpen = [this](TDataSet*) {
        lbSum->setText(QString::number(qPBauteil.RecordCount()));
        SetKUpDown();
    };
    // The box lists are chosen by the current variant and have no meaning without it. Closing
    // qKiste runs its own AfterClose, which closes both compartment lists and drops the label
    // query.
    qPBauteil.AfterClose = [this](TDataSet*) {
        lbSum->setText(QStringLiteral("0"));
        qKiste.Close();
        SetKUpDown();
        dsDataChange();
    };
    dsPBauteil.OnDataChange = [this](TDataSource*, TField*) { dsDataChange(); };

    qKiste.AfterOpen = [this](TDataSet*) { OpenLKiste(); };
    qKiste.AfterClose = [this](TDataSet*) {
        qLKiste.Close();
        qLKiste2.Close();
        qBBarc.reset();
        if (spInfoEtikett) spInfoEtikett->setEnabled(false);
        SetKUpDown();
    };
    // Another box reloads qLKiste with the new K, while V keeps the value from OpenLKiste.
    // qLKiste2 stays as it is, because its statement does not depend on the box. Until OpenLKiste
    // has run once there is no SQL and hence no parameter K, which is what the count guards
    // against.
    dsKiste.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f && qKiste.Active()) {
            qLKiste.Close();
            if (qLKiste.SQL.Count() > 0) {
                qLKiste.ParamByName(QStringLiteral("K"))->SetAsInteger(IdOf(&qKiste, "ID"));
                qLKiste.Open();
            }
            SetKUpDown();
        }
    };
    // Besides the booking tools, the label query has to follow the variant of the compartment.
    dsLKiste.OnDataChange = [this](TDataSource*, TField*) {
        SetKUpDown();
        OpenBBarc();
    };
    dsLKiste2.OnDataChange = [this](TDataSource*, TField*) { SetKUpDown(); };
    PosTestDef(&qKiste, "ID", FT::ftInteger, 0, nullptr, 0, false);
    PosTestDef(&qKiste, "Bezeichnung", FT::ftString, 100, "Bezeichnung", 14);
    PosTestDef(&qKiste, "Status", FT::ftInteger, 0, "Status", 18)->OnGetText = [](TField* f, QString& t, bool) {
        t = KisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
    };
    PosTestDef(&qKiste, "Lagerort", FT::ftString, 100, "Lagerort", 9);
    // Both lists read bauteilkiste and share these fields. qLKiste2 runs across boxes, so it also
    // shows the name, place and state of the box, which its join delivers.
    for (TZReadOnlyQuery* q : {&qLKiste, &qLKiste2}) {
        PosTestDef(q, "ID", FT::ftInteger, 0, nullptr, 0, false);
        PosTestDef(q, "BauteilVariante_ID", FT::ftInteger, 0, nullptr, 0, false);
        if (q == &qLKiste2) PosTestDef(q, "KBez", FT::ftString, 100, "Kiste", 14);
        if (q == &qLKiste2) PosTestDef(q, "Lagerort", FT::ftString, 100, "Lagerort", 10);
        PosTestDef(q, "Bezeichnung", FT::ftString, 100, "Bezeichnung", 14);
        PosTestDef(q, "Menge", FT::ftFloat, 0, "Menge", 8)->DisplayFormat = fmt;
        PosTestDef(q, "Status", FT::ftInteger, 0, "Status", 10)->OnGetText = [](TField* f, QString& t, bool) {
            t = BKisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
        };
        if (q == &qLKiste2) PosTestDef(q, "KStatus", FT::ftInteger, 0, "Kiste Status", 12)->OnGetText = [](TField* f, QString& t, bool) {
            t = KisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
        };
        PosTestDef(q, "LagerNr", FT::ftString, 30, "Lagernr", 7);
        // n + 5 skips the leading "Lager", so LagerPosX is titled "PosX".
        for (const char* n : {"LagerPosX", "LagerPosY", "LagerPosZ"}) PosTestDef(q, n, FT::ftInteger, 0, n + 5, 4);
    }
    BuildControls();
    SetFormFontHeight(this);
    resize(1240, 700);
    tmrBackground = new QTimer(this);
    tmrBackground->setObjectName(QStringLiteral("tmrBackground"));
    // The short first interval applies a pending position soon after the form is shown; the first
    // tick then slows the timer to 500 ms. showEvent starts it.
    tmrBackground->setInterval(20);
    connect(tmrBackground, &QTimer::timeout, this, [this] { CallGuarded([this] { tmrBackgroundTimer(); }); });
    // Centred on the main window unless the layout file has a place.
    if (QWidget* w = owner ? owner->window() : nullptr) move(w->geometry().center() - rect().center());
    // Takes the centred place as the default. ReadFormPos leaves it untouched when there is no
    // file or no entry, so this has to come before it.
    NormalBounds = geometry();
    ReadFormPos();
    FormCreated();
}

// The window position shares the file that GridContext names, so writing it must keep the other
// entries.
QString TfrmPPosTest::LayoutFile() const { return GridContext().TableFile; }

// Returns without a word if the file or the entry is missing, which leaves the place set by the
// constructor.
void TfrmPPosTest::ReadFormPos()
{
    const QString file = LayoutFile();
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    TStringList list;
    LoadStringsUTF8(list, file);
    const QString pos = list.Values(QStringLiteral("frmPPosTest.FormPos"));
    if (pos.isEmpty()) return;
    QRect rect;
    int state = 0;
    // On the work area's monitor the state applies at once; elsewhere when shown.
    RestoreBoundsPending = SetFormBoundsStr(rect, this, state, pos);
    NormalBounds = rect;
    SavedWindowState = state;
}

// Stores the bounds of the normal state together with a state code, so a maximised window can
// later go back to its former size. Called from the destructor. It writes nothing if the file
// can't be written or the entry has not changed.
void TfrmPPosTest::WriteFormPos()
{
    const QString file = LayoutFile();
    if (file.isEmpty()) return;
    const QFileInfo fi(file);
    if (fi.exists() && !fi.isWritable()) return;
    // Only a visible window in its normal state has a geometry worth storing; otherwise the last
    // remembered NormalBounds stands.
    if (windowState() == Qt::WindowNoState && isVisible()) {
        NormalBounds = geometry();
        SavedWindowState = 0;
    }
    TStringList list;
    // SaveStringsUTF8 writes the whole list, so the present content is loaded first and just one
    // entry is replaced.
    if (fi.exists()) LoadStringsUTF8(list, file);
    const QString value = FormBoundsStr(NormalBounds, SavedWindowState, FormMonitorNumber(this));
    if (list.Values(QStringLiteral("frmPPosTest.FormPos")) == value) return;
    list.SetValues(QStringLiteral("frmPPosTest.FormPos"), value);
    SaveStringsUTF8(list, file);
}

// Skipped while a restore is pending: the move and resize events of the first show would otherwise
// overwrite the loaded bounds before the timer has applied them. Maximised and minimised geometry
// is left out for the reason given at WriteFormPos.
void TfrmPPosTest::RememberBounds()
{
    if (isVisible() && windowState() == Qt::WindowNoState && !RestoreBoundsPending) NormalBounds = geometry();
}

// The first tick with a pending restore applies it and ends there; later ticks just note the
// bounds.
void TfrmPPosTest::tmrBackgroundTimer()
{
    tmrBackground->setInterval(500);
    if (RestoreBoundsPending) {
        RestoreBoundsPending = false;
        // Bounds first, then the check against the screen, then the state: a window to be
        // maximised needs its normal place set before that, or it would have the wrong one to
        // return to.
        if (NormalBounds.isValid()) setGeometry(NormalBounds);
        KeepFormOnScreen(this);
        SetFormWindowStateCode(this, SavedWindowState);
        return;
    }
    RememberBounds();
}

// Tracks the state for WriteFormPos. A minimised state is not stored, so a window that is
// maximised, then minimised and closed, is saved as maximised.
void TfrmPPosTest::changeEvent(QEvent* e)
{
    TForm::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (windowState() == Qt::WindowNoState) {
        KeepFormOnScreen(this);
        RememberBounds();
    }
    if (!(windowState() & Qt::WindowMinimized)) SavedWindowState = FormWindowStateCode(this);
}

void TfrmPPosTest::moveEvent(QMoveEvent* e)
{
    TForm::moveEvent(e);
    RememberBounds();
}

void TfrmPPosTest::resizeEvent(QResizeEvent* e)
{
    TForm::resizeEvent(e);
    RememberBounds();
}

// QToolButton emits clicked for the left button, so the right one is caught here. Its release is
// consumed even when the tool is disabled; with a modifier key held it passes on to TForm.
bool TfrmPPosTest::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == spBestAuftragFct && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (me->button() == Qt::RightButton && !(me->modifiers() & keys)) {
            if (spBestAuftragFct->isEnabled()) CallGuarded([this] { spBestAuftragFctClick(); });
            return true;
        }
    }
    return TForm::eventFilter(watched, e);
}

// The entry is open only while ordering is possible and no number has been typed. popup returns at
// once; the choice arrives later through the triggered signal of mnOAuftAutoNum.
void TfrmPPosTest::spBestAuftragFctClick()
{
    if (!HasRows(&qPBauteil)) return;
    TRACE(QStringLiteral("TfrmPPosTest.spBestAuftragFctClick"));
    mnOAuftAutoNum->setEnabled((btnBestellBauteil->isEnabled() || btnBestellBauteilAll->isEnabled()) && edAuftNr->text().isEmpty() && !IsReadOnly());
    popOAuft->popup(spBestAuftragFct->mapToGlobal(QPoint(0, spBestAuftragFct->height())));
}

TfrmPPosTest::~TfrmPPosTest()
{
    // Cleared only if it still names this window, so a newer one keeps its pointer.
    if (frmPPosTest == this) frmPPosTest = nullptr;
    tmrBackground->stop();
    CallGuarded([this] { WriteFormPos(); });
    // The handlers touch buttons, labels and the other queries, so they are taken off before the
    // queries close. Without this, closing would run them on a form that is half gone.
    for (TDataSource* d : {&dsProj, &dsPBauteil, &dsKiste, &dsLKiste, &dsLKiste2}) d->OnDataChange = nullptr;
    qBBarc.reset();
    // Goes from the dependent queries up to the leading ones. AfterClose is removed because it
    // would update controls and close further queries.
    for (TZReadOnlyQuery* q : {&qLKiste2, &qLKiste, &qKiste, &qPBauteil, &qProj}) {
        q->AfterClose = nullptr;
        q->Close();
    }
}

// Creates the controls and connects them at the end. The starting values of the check boxes are
// set before their signals are connected, so they don't start a reload; keep that order when
// adding controls.
void TfrmPPosTest::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Auswahl der zu überprüfenden Projekte"), left));
    auto* lb = new QHBoxLayout;
    btnAll = Push(left, "btnAll", "Alle");
    btnKein = Push(left, "btnKein", "Keine");
    chkProj = new QCheckBox(QStringLiteral("Projekte"), left);
    chkProj->setObjectName(QStringLiteral("chkProj"));
    chkProj->setChecked(true);
    chkGeraet = new QCheckBox(QStringLiteral("Geräte"), left);
    chkGeraet->setObjectName(QStringLiteral("chkGeraet"));
    chkGeraet->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(btnAll), static_cast<QWidget*>(btnKein), static_cast<QWidget*>(chkProj),
                       static_cast<QWidget*>(chkGeraet)})
        lb->addWidget(w);
    lb->addStretch(1);
    ll->addLayout(lb);
    tvProj = new QTreeWidget(left);
    tvProj->setObjectName(QStringLiteral("tvProj"));
    tvProj->setHeaderHidden(true);
    tvProj->setMinimumWidth(220);
    ll->addWidget(tvProj, 1);

    pgMain = new QTabWidget(split);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    tabProjekt = new QWidget(pgMain);
    tabProjekt->setObjectName(QStringLiteral("tabProjekt"));
    auto* tp = new QVBoxLayout(tabProjekt);
    grdP = new TDBGrid(tabProjekt, QStringLiteral("grdP"));
    grdP->SetDataSource(&dsProj);
    grdP->SetReadOnly(true);
    tp->addWidget(grdP);
    tabLagerort = new QWidget(pgMain);
    tabLagerort->setObjectName(QStringLiteral("tabLagerort"));
    auto* tl = new QVBoxLayout(tabLagerort);
    tl->addWidget(new QLabel(QStringLiteral("Auswahl Lagerorte aus denen die Bauteile entnommen werden dürfen."), tabLagerort));
    chkLstLagerort = new QListWidget(tabLagerort);
    chkLstLagerort->setObjectName(QStringLiteral("chkLstLagerort"));
    tl->addWidget(chkLstLagerort, 1);
    tabBauteil = new QWidget(pgMain);
    tabBauteil->setObjectName(QStringLiteral("tabBauteil"));
    auto* tb = new QVBoxLayout(tabBauteil);
    grd = new TDBGrid(tabBauteil, QStringLiteral("grd"));
    grd->SetDataSource(&dsPBauteil);
    grd->SetReadOnly(true);
    grd->SetOptions(grd->Options() | dgRowHighlight);
    tb->addWidget(grd);
    tabKiste = new QWidget(pgMain);
    tabKiste->setObjectName(QStringLiteral("tabKiste"));
    auto* tk = new QGridLayout(tabKiste);
    grdKiste = new TDBGrid(tabKiste, QStringLiteral("grdKiste"));
    grdKiste->SetDataSource(&dsKiste);
    grdLKiste = new TDBGrid(tabKiste, QStringLiteral("grdLKiste"));
    grdLKiste->SetDataSource(&dsLKiste);
    grdLKiste2 = new TDBGrid(tabKiste, QStringLiteral("grdLKiste2"));
    grdLKiste2->SetDataSource(&dsLKiste2);
    for (TDBGrid* g : {grdKiste, grdLKiste, grdLKiste2}) g->SetReadOnly(true);
    grdKiste->setMinimumWidth(340);  // name, state and place of a box side by side
    tk->addWidget(grdKiste, 0, 0, 2, 1);
    tk->addWidget(new QLabel(QStringLiteral("Bauteile in der Kiste (Projekt):"), tabKiste), 0, 1);
    tk->addWidget(grdLKiste, 1, 1);
    auto* kb = new QHBoxLayout;
    chkKDel = new QCheckBox(QStringLiteral("Lösche Kiste wenn leer"), tabKiste);
    chkKDel->setObjectName(QStringLiteral("chkKDel"));
    chkKDel->setChecked(true);
    lbKKorr = new QLabel(QStringLiteral("Korrektur: Neue Menge:"), tabKiste);
    lbKKorr->setObjectName(QStringLiteral("lbKKorr"));
    // Shared by both quantity fields. It lets in digits with one comma or point: "12,5" and ".5"
    // pass, while "-3" and "1.2.3" can't be typed. Empty text passes too, so the click handlers
    // have to deal with it.
    auto* number = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), this);
    edKKorr = new QLineEdit(tabKiste);
    edKKorr->setObjectName(QStringLiteral("edKKorr"));
    edKKorr->setValidator(number);
    edKKorr->setMaximumWidth(70);
    spKKorr = Tool(tabKiste, "spKKorr", "OK", "Korrektur");
    spInfoEtikett = Tool(tabKiste, "spInfoEtikett", "Info-Etikett", "Drucke Etikett");
    spInfoEtikett->setEnabled(false);
    // The variant row of the label is read with a grouping the MS SQL kinds refuse.
    spInfoEtikett->setVisible(!IsMsSQLKind(db_->Kind()));
    auto* lbKBuch = new QLabel(QStringLiteral("Menge buchen:"), tabKiste);
    edKMenge = new QLineEdit(QStringLiteral("0000"), tabKiste);
    edKMenge->setObjectName(QStringLiteral("edKMenge"));
    edKMenge->setValidator(number);
    edKMenge->setMaximumWidth(70);
    spKInBox = Tool(tabKiste, "spKInBox", "▲", "In die Projektkiste buchen");
    spKOutBox = Tool(tabKiste, "spKOutBox", "▼", "Aus der Projektkiste buchen");
    for (QWidget* w : {static_cast<QWidget*>(chkKDel), static_cast<QWidget*>(spInfoEtikett), static_cast<QWidget*>(lbKKorr),
                       static_cast<QWidget*>(edKKorr), static_cast<QWidget*>(spKKorr)})
        kb->addWidget(w);
    kb->addSpacing(16);
    for (QWidget* w : {static_cast<QWidget*>(lbKBuch), static_cast<QWidget*>(edKMenge), static_cast<QWidget*>(spKInBox),
                       static_cast<QWidget*>(spKOutBox)})
        kb->addWidget(w);
    kb->addStretch(1);
    tk->addLayout(kb, 2, 0, 1, 2);  // the booking row under both box lists
    tk->addWidget(new QLabel(QStringLiteral("Bauteile in der Kiste (Lager):"), tabKiste), 3, 0, 1, 2);
    tk->addWidget(grdLKiste2, 4, 0, 1, 2);
    tk->setColumnStretch(0, 4);
    tk->setColumnStretch(1, 5);
    tk->setRowStretch(1, 1);
    tk->setRowStretch(4, 1);
    pgMain->addTab(tabProjekt, QStringLiteral("Projekt"));
    pgMain->addTab(tabLagerort, QStringLiteral("Lagerort"));
    pgMain->addTab(tabBauteil, QStringLiteral("Bauteil"));
    pgMain->addTab(tabKiste, QStringLiteral("Projektkiste / Bestückerkiste"));
    split->addWidget(left);
    split->addWidget(pgMain);
    split->setStretchFactor(1, 4);
    split->setSizes({240, 1000});

    auto* bottom = new QHBoxLayout;
    btnClose = Push(this, "btnClose", "Schließen");
    btnBestellBauteil = Push(this, "btnBestellBauteil", "Bestellen", "Bauteil in Bestellvorschlag übernehmen");
    btnBestellBauteilAll = Push(this, "btnBestellBauteilAll", "Alle fehlende", "Alle offenen Bauteile in Bestellvorschlag übernehmen");
    btnBestellBauteilAllPos = Push(this, "btnBestellBauteilAllPos", "Alle Positionen",
                                   "Alle Bauteile in Bestellvorschlag mit der\n benötigten Menge übernehmen");
    for (QPushButton* b : {btnBestellBauteil, btnBestellBauteilAll, btnBestellBauteilAllPos}) b->setEnabled(false);
    auto* lbAuftNr = new QLabel(QStringLiteral("Auftrag-Nr für Bestellen"), this);
    lbAuftNr->setObjectName(QStringLiteral("lbAuftNr"));
    edAuftNr = new QLineEdit(this);
    edAuftNr->setObjectName(QStringLiteral("edAuftNr"));
    edAuftNr->setMaximumWidth(140);
    lbAuftNr->setBuddy(edAuftNr);
    spBestAuftragFct = Tool(this, "spBestAuftragFct", "...", "Nächste Auftragsnummer");
    spBestAuftragFct->setEnabled(!IsReadOnly());
    popOAuft = new QMenu(spBestAuftragFct);
    popOAuft->setObjectName(QStringLiteral("popOAuft"));
    mnOAuftAutoNum = popOAuft->addAction(QStringLiteral("Nächste Auftragsnummer"));
    mnOAuftAutoNum->setObjectName(QStringLiteral("mnOAuftAutoNum"));
    chkMMitBestVerw = new QCheckBox(QStringLiteral("Mit \"Menge Bestellt Verwandt\""), this);
    chkMMitBestVerw->setObjectName(QStringLiteral("chkMMitBestVerw"));
    auto* lbSumCap = new QLabel(QStringLiteral("Unterschiedliche Bauteile:"), this);
    lbSum = new QLabel(QStringLiteral("0"), this);
    lbSum->setObjectName(QStringLiteral("lbSum"));
    lbSum->setMinimumWidth(40);
    spRefresh = Tool(this, "spRefresh", "↻", "Lagerbestand neu lesen");
    // Shown by the first showEvent and after that only on the parts tab, see pgMainChange.
    spRefresh->setVisible(false);
    bottom->addWidget(btnClose);
    bottom->addSpacing(12);
    for (QWidget* w : {static_cast<QWidget*>(btnBestellBauteil), static_cast<QWidget*>(btnBestellBauteilAll),
                       static_cast<QWidget*>(btnBestellBauteilAllPos), static_cast<QWidget*>(lbAuftNr), static_cast<QWidget*>(edAuftNr),
                       static_cast<QWidget*>(spBestAuftragFct), static_cast<QWidget*>(chkMMitBestVerw)})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(lbSumCap);
    bottom->addWidget(lbSum);
    bottom->addWidget(spRefresh);
    outer->addLayout(bottom);

    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(btnAll, &QPushButton::clicked, this, [this] {
        CallGuarded([this] {
            // Each new tick fires itemChanged, which loads the positions of that project. bulk_
            // stops it from recalculating each time as well: 30 projects mean 30 loads but one
            // OpenQ at the end.
            bulk_ = true;
            for (QTreeWidgetItemIterator it(tvProj); *it; ++it)
                if ((*it)->data(0, Qt::UserRole + 1).toInt() == kStateOff) (*it)->setCheckState(0, Qt::Checked);  // loads its positions
            bulk_ = false;
            OpenQ();
        });
    });
    connect(btnKein, &QPushButton::clicked, this, [this] {
        CallGuarded([this] {
            // Unticking needs nothing loaded, so the signals are muted altogether and the stored
            // state is set by hand, as itemChanged would have done. OpenQ then finds nothing
            // ticked and leaves the parts list closed.
            filling_ = true;
            for (QTreeWidgetItemIterator it(tvProj); *it; ++it)
                if ((*it)->data(0, Qt::UserRole + 1).toInt() == kStateOn) {
                    (*it)->setCheckState(0, Qt::Unchecked);
                    (*it)->setData(0, Qt::UserRole + 1, kStateOff);
                }
            filling_ = false;
            OpenQ();
        });
    });
    // Fires for any change of a node, not just for ticks. Comparing the check mark with the stored
    // state lets only real changes through.
    connect(tvProj, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (filling_) return;
        CallGuarded([this, item] {
            const int state = item->data(0, Qt::UserRole + 1).toInt();
            if (state == kStateDisabled) return;
            const bool on = item->checkState(0) == Qt::Checked;
            if (on == (state == kStateOn)) return;
            // Storing the state fires itemChanged once more; by then mark and state agree, so the
            // inner call returns early.
            item->setData(0, Qt::UserRole + 1, on ? kStateOn : kStateOff);
            // Positions are loaded on ticking only. Unticking needs no counterpart, since OpenQ
            // passes just the ticked rows to M.Calc.
            if (on) M.Load(db_, item->data(0, Qt::UserRole).toLongLong());
            if (!bulk_) ChecksChanged();
        });
    });
    connect(tvProj, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !filling_ && qProj.Active()) qProj.Locate(QStringLiteral("ID"), item->data(0, Qt::UserRole).toLongLong());
    });
    // At least one of the two boxes stays ticked, as without either the query would match no type.
    // The other one is set with its signals blocked, or its own toggled signal would run this a
    // second time. Reopening qProj sends the new parameters and rebuilds the tree, which leaves at
    // most the node of ProjID ticked.
    auto recheck = [this](QCheckBox* self, QCheckBox* other) {
        CallGuarded([this, self, other] {
            if (!self->isChecked() && !other->isChecked()) {
                const QSignalBlocker b(other);
                other->setChecked(true);
            }
            qProj.Close();
            qProj.Open();
            ChecksChanged();
        });
    };
    connect(chkProj, &QCheckBox::toggled, this, [this, recheck] { recheck(chkProj, chkGeraet); });
    connect(chkGeraet, &QCheckBox::toggled, this, [this, recheck] { recheck(chkGeraet, chkProj); });
    connect(chkLstLagerort, &QListWidget::itemClicked, this, [this] { qPBauteil.Close(); });
    // The stock in M was read for the places ticked before, so it is dropped. Nothing is
    // recalculated yet: pgMainChange does that when the user goes back to the parts tab and finds
    // the list closed.
    connect(chkLstLagerort, &QListWidget::itemChanged, this, [this] {
        M.ClearStock();
        qPBauteil.Close();
    });
    connect(chkMMitBestVerw, &QCheckBox::toggled, this, [this] { CallGuarded([this] { ChecksChanged(); }); });
    // Closing and reopening alone is not enough; the stock held in M has to be cleared for it to
    // be read again.
    connect(spRefresh, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            M.ClearStock();
            qPBauteil.Close();
            OpenQ();
        });
    });
    connect(pgMain, &QTabWidget::currentChanged, this, [this] { CallGuarded([this] { pgMainChange(); }); });
    grd->OnDblClick = [this](TDBGrid*) {
        if (HasRows(&qPBauteil)) GotoPartOrVariant(IdOf(&qPBauteil, "BID"), IdOf(&qPBauteil, "VID"));
    };
    // Colours the row by how well the demand is covered. Blue: unknown; green: something is left
    // over; turquoise: rest 0 but related stock exists; orange: short but covered by orders; red:
    // short. A rest of -6 with 6 on order sums to 0 and is orange; with 5 on order it is red.
    // Related orders count only while the option is ticked.
    grd->OnDrawColumnCell = [this](TDBGrid* g, const QRect&, int, TField* field, TGridDrawState st, TGridCanvas& cv) {
        TField *rest = qPBauteil.FieldByName(QStringLiteral("LMengeRest")), *rel = qPBauteil.FieldByName(QStringLiteral("MengeVerwandt"));
        const double r = NumOf(rest), v = NumOf(rel), p = NumOf(qPBauteil.FieldByName(QStringLiteral("PMenge"))),
                     l = NumOf(qPBauteil.FieldByName(QStringLiteral("LMenge")));
        const double ordered = NumOf(qPBauteil.FieldByName(QStringLiteral("MengeBestellt"))) +
                               (chkMMitBestVerw->isChecked() ? NumOf(qPBauteil.FieldByName(QStringLiteral("MengeBestelltV"))) : 0);
        const bool sel = st.Selected || st.Focused;
        TColor brush, font = clWhite;
        // NumOf turns null into 0, so unknown rows have to be caught before the tests on r, which
        // would take them for a rest of 0.
        if (sel ? rest->IsNull() : (rest->IsNull() && rel->IsNull())) brush = sel ? Rgb(0, 0, 255) : Rgb(160, 160, 255);
        else if (r == 0 && v > 0) brush = sel ? Rgb(0, 128, 128) : Rgb(0, 206, 209);
        else if (r == 0) {
            // A null rest with a related quantity of 0 ends up here as well. With p 10, l 4 and v
            // 0 the demand is not met, so the unselected row turns light red instead of yellow.
            brush = sel ? Rgb(255, 255, 0) : (p > l + v ? Rgb(255, 160, 160) : Rgb(255, 255, 160));
            font = clBlack;
        } else if (r > 0) brush = sel ? Rgb(0, 128, 0) : Rgb(160, 255, 160);
        else if (r + ordered >= 0) brush = sel ? Rgb(223, 94, 0) : Rgb(255, 176, 0);
        else brush = sel ? Rgb(255, 0, 0) : Rgb(255, 160, 160);
        cv.BrushColor = brush;
        // The light brushes of unselected rows keep the font of the grid; only the strong
        // selection colours need another one.
        if (sel) cv.FontColor = font;
        SetGridDrawColorSort(g, field, st, cv);
    };
    // Sorting by title, moved and sized columns as in the main window's grids.
    for (TDBGrid* g : {grdP, grd, grdKiste, grdLKiste, grdLKiste2}) {
        AttachGridHandlers(g);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // The owner list: the shared cell steps, memo texts on one line.
    grdP->OnDrawColumnCell = [](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        SetGridDrawFocusRect(g, r, st, cv);
        SetGridDrawColor(g, f, st, cv, true, false);
        SetGridDrawColorSort(g, f, st, cv);
        cv.FillRect(r);
        DrawColumnCellMemo(g, r, col, f, st);
    };
    // The boxes show their state's colour as on the boxes page.
    grdKiste->OnDrawColumnCell = [](TDBGrid* g, const QRect&, int, TField* f, TGridDrawState st, TGridCanvas& cv) {
        // A selected cell keeps the selection colour. A null or unknown state gets the button
        // colour, because FindKisteStatus returned nothing to take one from.
        if (f && f->FieldName() == QLatin1String("Status") && !st.Selected) {
            const TKisteStatus* s = f->IsNull() ? nullptr : FindKisteStatus(f->AsLargeInt());
            cv.BrushColor = s ? KisteStatusColor(*s) : clBtnFace;
            if (s && s->whiteText) cv.FontColor = clWhite;
        }
        SetGridDrawColorSort(g, f, st, cv);
    };
    // The compartments are painted as every stock list of the program.
    for (TDBGrid* g : {grdLKiste, grdLKiste2})
        g->OnDrawColumnCell = [this](TDBGrid* grid, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
            DrawStockGridCell(grid, r, col, f, st, cv, IdOf(&qPBauteil, "VID"));
        };
    // Offers the quantity of the box row for booking and for correction, with the fraction cut
    // off: 12.7 gives "12". The stock list below fills just the booking field, since a correction
    // applies to the box row.
    grdLKiste->OnDblClick = [this](TDBGrid*) {
        if (!HasRows(&qLKiste)) return;
        const QString m = QString::number(std::trunc(qLKiste.FieldByName(QStringLiteral("Menge"))->AsFloat()), 'f', 0);
        edKMenge->setText(m);
        edKKorr->setText(m);
    };
    grdLKiste2->OnDblClick = [this](TDBGrid*) {
        if (HasRows(&qLKiste2))
            edKMenge->setText(QString::number(std::trunc(qLKiste2.FieldByName(QStringLiteral("Menge"))->AsFloat()), 'f', 0));
    };
    connect(btnBestellBauteil, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnBestellBauteilClick(); }); });
    connect(btnBestellBauteilAll, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnBestellBauteilAllClick(); }); });
    connect(btnBestellBauteilAllPos, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnBestellBauteilAllPosClick(); }); });
    connect(spBestAuftragFct, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBestAuftragFctClick(); }); });
    // The right button released with no key held opens the same menu.
    spBestAuftragFct->installEventFilter(this);
    connect(mnOAuftAutoNum, &QAction::triggered, this, [this] { CallGuarded([this] { mnOAuftAutoNumClick(); }); });
    // The number tool depends on whether the field is empty, and dsDataChange works that out.
    connect(edAuftNr, &QLineEdit::textChanged, this, [this] { dsDataChange(); });
    connect(spKInBox, &QToolButton::clicked, this, [this] { CallGuarded([this] { spKInBoxClick(); }); });
    connect(spKOutBox, &QToolButton::clicked, this, [this] { CallGuarded([this] { spKOutBoxClick(); }); });
    connect(spKKorr, &QToolButton::clicked, this, [this] { CallGuarded([this] { spKKorrClick(); }); });
    connect(spInfoEtikett, &QToolButton::clicked, this, [this] { CallGuarded([this] { spInfoEtikettClick(); }); });
    SetKUpDown();
}

// The first show loads the data; shown_ turns later ones into plain shows. The places come first,
// because OpenQ needs to know which are ticked, then qProj, whose AfterOpen builds the tree, and
// last the parts list.
void TfrmPPosTest::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    if (shown_) return;
    shown_ = true;
    CallGuarded([this] {
        TRACE(QStringLiteral("TfrmPPosTest.FormShow"));
        ReadPlaces();
        // If this fails, the error is logged with its SQL and the window still opens. The tree is
        // then empty and OpenQ returns without doing anything.
        try {
            qProj.Open();
        } catch (const std::exception& ex) {
            ErrMsgLog(QStringLiteral("E: TfrmPPosTest.FormShow() %1 %2").arg(QString::fromUtf8(ex.what()), qProj.SQL.Text()), 0, 0xC0C0FF);
        }
        // Leaving the first tab fires pgMainChange, which already runs OpenQ. The test on Active
        // below avoids a second run when that one succeeded.
        pgMain->setCurrentWidget(tabBauteil);
        spRefresh->setVisible(true);
        if (!qPBauteil.Active()) OpenQ();
        tmrBackground->start();
    });
}

// Lists the storage places, each ticked, so at first stock counts wherever it lies.
void TfrmPPosTest::ReadPlaces()
{
    chkLstLagerort->clear();
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Lagerort FROM kiste ORDER BY Lagerort"));
    q->Open();
    QStringList places;
    // DISTINCT can return both NULL and an empty string, which read as the same text here; the
    // check keeps such an entry from appearing twice.
    for (q->First(); !q->Eof(); q->Next())
        if (!places.contains(q->Fields(0)->AsString())) places << q->Fields(0)->AsString();
    // Stock rows without a box have no place either.
    if (!places.contains(QString())) places.prepend(QString());
    // Setting the check marks would otherwise fire itemChanged per entry, and that clears the
    // stock and closes the parts list.
    const QSignalBlocker b(chkLstLagerort);
    for (const QString& p : places) {
        auto* item = new QListWidgetItem(p, chkLstLagerort);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// The empty text can be one of the results and stands for stock without a place, so don't filter
// it out. An empty list means that no place is ticked.
QStringList TfrmPPosTest::CheckedPlaces() const
{
    QStringList out;
    for (int i = 0; i < chkLstLagerort->count(); ++i)
        if (chkLstLagerort->item(i)->checkState() == Qt::Checked) out << chkLstLagerort->item(i)->text();
    return out;
}

// Goes by the stored state and not by the visible mark, so greyed nodes are left out.
QList<QTreeWidgetItem*> TfrmPPosTest::CheckedNodes() const
{
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(tvProj); *it; ++it)
        if ((*it)->data(0, Qt::UserRole + 1).toInt() == kStateOn) out << *it;
    return out;
}

// May be called before or after the form is shown. Before, the tree is empty, OpenQ returns at
// once, and the node is ticked when qProj opens. ProjRoot is the project that orders are booked
// to; it becomes 0 if the ID is not found.
void TfrmPPosTest::SetProjID(qint64 id)
{
    TRACE(QStringLiteral("TfrmPPosTest.SetProjID"));
    ProjID = id;
    const TProjRow row = ReadProjRow(db_, id);
    ProjRoot = row.Found ? row.Root : 0;
    if (qProj.Active()) FillList();
    OpenQ();
}

// Rebuilds the tree from qProj and ticks the node of ProjID; other ticks are lost. filling_ is set
// throughout, because making nodes and stepping through qProj would both set off handlers.
void TfrmPPosTest::FillList()
{
    TRACE(QStringLiteral("TfrmPPosTest.FillList"));
    filling_ = true;
    tvProj->clear();
    QHash<qint64, QTreeWidgetItem*> nodes;
    QTreeWidgetItem* select = nullptr;
    auto make = [&](QTreeWidgetItem* parent) {
        const qint64 id = qProj.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const int offen = qProj.FieldByName(QStringLiteral("MengeOffen"))->AsInteger();
        auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvProj);
        n->setText(0, PPosTestNodeText(qProj.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), offen,
                                       qProj.FieldByName(QStringLiteral("Version"))->AsString(),
                                       qProj.FieldByName(QStringLiteral("Revision"))->AsString()));
        n->setData(0, Qt::UserRole, id);
        if (offen > 0) {
            n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
            const bool on = id == ProjID;
            n->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            n->setData(0, Qt::UserRole + 1, on ? kStateOn : kStateOff);
            if (on) {
                // itemChanged is muted during the filling, so the positions have to be loaded here
                // for the ticked node.
                M.Load(db_, id);
                if (!select) select = n;
            }
        } else {
            // Nothing is open here, so the node can't be ticked. It is in the tree as the parent
            // of others.
            n->setFlags((n->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEnabled);
            n->setCheckState(0, Qt::Unchecked);
            n->setData(0, Qt::UserRole + 1, kStateDisabled);
        }
        nodes.insert(id, n);
    };
    // The rows are sorted by name, so a version may come before its project. Making the roots in a
    // first pass lets the second one find the parent in nodes; a row whose parent is not there
    // gets no node.
    for (qProj.First(); !qProj.Eof(); qProj.Next())
        if (qProj.FieldByName(QStringLiteral("ID_ID_Version"))->IsNull() || qProj.FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt() <= 0)
            make(nullptr);
    for (qProj.First(); !qProj.Eof(); qProj.Next()) {
        const qint64 parent = qProj.FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt();
        if (parent > 0 && nodes.contains(parent)) make(nodes.value(parent));
    }
    tvProj->expandAll();
    if (select) tvProj->setCurrentItem(select);
    qProj.Locate(QStringLiteral("ID"), ProjID);
    filling_ = false;
}

// Recalculates at once only if the parts list is in view. On another tab closing is enough, as
// pgMainChange opens it again on return, which saves a calculation per tick.
void TfrmPPosTest::ChecksChanged()
{
    if (pgMain->currentWidget() == tabBauteil) OpenQ();
    else qPBauteil.Close();
}

// Rebuilds the parts list from the ticked nodes: collect their rows, let M work out demand and
// stock, then open the query for the variants found. The list is closed first in any case, so it
// stays closed if nothing is ticked, there is no demand or the query fails.
void TfrmPPosTest::OpenQ()
{
    const QList<QTreeWidgetItem*> checked = CheckedNodes();
    qPBauteil.Close();
    if (checked.isEmpty()) return;
    QList<TCheckedRow> rows;
    const qint64 keep = IdOf(&qProj, "ID");
    // Locate moves the current row of qProj. With the controls disabled neither the grid nor the
    // tree follows, and the old row is put back before they are enabled again.
    qProj.DisableControls();
    for (QTreeWidgetItem* n : checked) {
        const qint64 id = n->data(0, Qt::UserRole).toLongLong();
        if (!qProj.Locate(QStringLiteral("ID"), id)) continue;
        TCheckedRow r;
        r.ID = id;
        r.Root = ProjIdOf(id, qProj.FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt());
        r.Version = qProj.FieldByName(QStringLiteral("ProjektVersion_ID"))->AsLargeInt();
        r.MengeOffen = qProj.FieldByName(QStringLiteral("MengeOffen"))->AsInteger();
        r.Variante = qProj.FieldByName(QStringLiteral("Variante"))->AsString();
        rows << r;
    }
    if (keep) qProj.Locate(QStringLiteral("ID"), keep);
    qProj.EnableControls();
    // Has to come before Open, since OnCalcFields reads M.Demand and M.Stock for the rows of the
    // query.
    M.Calc(db_, rows, CheckedPlaces());
    if (M.Demand.empty()) return;
    qPBauteil.SQL.SetText(ResultSQL(M.DemandVariants(), M.Projects, chkMMitBestVerw->isChecked()));
    if (DebugMode > 0) ErrMsgLog(qPBauteil.SQL.Text(), 0, 0x40E2FF);
    // A failure is logged together with the statement and goes no further, so the form stays
    // usable with an empty list.
    try {
        qPBauteil.Open();
    } catch (const std::exception& e) {
        ErrMsgLog(QStringLiteral("E: TfrmPPosTest.OpenQ().9 %1 %2").arg(QString::fromUtf8(e.what()), qPBauteil.SQL.Text()), 0, 0xC0C0FF);
    }
}

// The box queries are closed on each change of tab and opened again only for the box tab. That
// needs an open parts list, because the boxes are searched for its current variant.
void TfrmPPosTest::pgMainChange()
{
    spRefresh->setVisible(pgMain->currentWidget() == tabBauteil);
    qKiste.Close();
    if (pgMain->currentWidget() == tabBauteil && !qPBauteil.Active()) OpenQ();
    if (pgMain->currentWidget() == tabKiste && qPBauteil.Active()) OpenK();
}

// Collects the boxes of the ticked projects from both box columns, each box once, and opens them.
// It then suggests how much is still to be booked for the current variant.
void TfrmPPosTest::OpenK()
{
    TRACE(QStringLiteral("TfrmPPosTest.OpenK"));
    qKiste.Close();
    QList<qint64> boxes;
    for (QTreeWidgetItem* n : CheckedNodes()) {
        auto q = CreateROQuery(db_);
        q->SQL.SetText(QStringLiteral("SELECT Kiste_ID, BKiste_ID FROM projekt WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(n->data(0, Qt::UserRole).toLongLong());
        q->Open();
        for (int i = 0; i < 2 && !q->IsEmpty(); ++i)
            if (!q->Fields(i)->IsNull() && q->Fields(i)->AsLargeInt() > 0 && !boxes.contains(q->Fields(i)->AsLargeInt()))
                boxes << q->Fields(i)->AsLargeInt();
    }
    qKiste.SQL.SetText(QStringLiteral("SELECT * FROM kiste WHERE ID IN (%1) ORDER BY Bezeichnung").arg(IdList(boxes)));
    const double p = NumOf(qPBauteil.FieldByName(QStringLiteral("PMenge")));
    // Runs OpenLKiste through AfterOpen, so qLKiste already holds the content of the first box
    // when the next line reads it.
    qKiste.Open();
    const double inBox = HasRows(&qLKiste) ? NumOf(qLKiste.FieldByName(QStringLiteral("Menge"))) : 0;
    // Demand less what the box row holds, both cut to whole pieces and not below 0: 10.5 needed
    // with 4 in the box suggests 6, and 3 needed with 4 in the box suggests 0.
    edKMenge->setText(QString::number(std::max(0.0, std::trunc(p) - std::trunc(inBox)), 'f', 0));
    edKKorr->clear();
}

// Opens the compartments of the current variant twice: in qLKiste for the current box, in qLKiste2
// for the whole stock. The LEFT JOIN there keeps rows that have no box.
void TfrmPPosTest::OpenLKiste()
{
    const qint64 v = IdOf(&qPBauteil, "VID");
    const bool rel = HasRows(&qPBauteil) && qPBauteil.FieldByName(QStringLiteral("CanVerwandt"))->AsInteger() == 1;
    // Where related parts are allowed, variants of the same group are shown too: if 7 and 9 both
    // have BauteilVerwandt_ID 3, either one lists the stock of both. The test for > 0 keeps
    // variants with group 0 from counting as related to one another.
    const QString group = rel ? QStringLiteral(" OR b.BauteilVariante_ID IN (SELECT ID FROM bauteilvariante WHERE BauteilVerwandt_ID > 0 AND "
                                               "BauteilVerwandt_ID = (SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID = :V))")
                              : QString();
    qLKiste.Close();
    qLKiste.SQL.SetText(QStringLiteral("SELECT b.* FROM bauteilkiste b WHERE b.Kiste_ID = :K AND (b.BauteilVariante_ID = :V%1) ORDER BY b.ID").arg(group));
    qLKiste.ParamByName(QStringLiteral("K"))->SetAsInteger(IdOf(&qKiste, "ID"));
    qLKiste.ParamByName(QStringLiteral("V"))->SetAsInteger(v);
    qLKiste.Tag = int(v);
    qLKiste.Open();
    qLKiste2.Close();
    qLKiste2.SQL.SetText(QStringLiteral("SELECT b.*, k.Bezeichnung AS KBez, k.Lagerort, k.Status AS KStatus FROM bauteilkiste b\n"
                                        "LEFT JOIN kiste k ON (k.ID = b.Kiste_ID)\n"
                                        "WHERE (b.BauteilVariante_ID = :V%1) ORDER BY k.Bezeichnung, b.ID")
                             .arg(group));
    qLKiste2.ParamByName(QStringLiteral("V"))->SetAsInteger(v);
    // Notes which variant the list was opened for. dsDataChange compares it with the current VID
    // to decide whether to reload.
    qLKiste2.Tag = int(v);
    qLKiste2.Open();
    SetKUpDown();
}

// Works out which booking tools can be used from the current rows. Many handlers call it, some of
// them before the tools exist, hence the test at the start.
void TfrmPPosTest::SetKUpDown()
{
    if (!spKInBox) return;
    const qint64 boxRow = IdOf(&qLKiste, "ID"), stockRow = IdOf(&qLKiste2, "ID");
    // The two rows must differ, or a compartment would be booked onto itself. boxRow may be 0
    // here: booking into a box works while it does not hold the part yet.
    const bool ready = !IsReadOnly() && qLKiste.Active() && HasRows(&qLKiste2) && boxRow != stockRow && IdOf(&qPBauteil, "BID") > 0 &&
                       IdOf(&qPBauteil, "VID") > 0 && IdOf(&qKiste, "ID") > 0 && stockRow > 0;
    spKInBox->setEnabled(ready && NumOf(qLKiste2.FieldByName(QStringLiteral("Menge"))) > 0);
    // Taking out needs an existing box row, and the target row must be of the same variant; with
    // related parts in both lists that is not a given.
    spKOutBox->setEnabled(ready && boxRow > 0 && NumOf(qLKiste.FieldByName(QStringLiteral("Menge"))) > 0 &&
                          IdOf(&qLKiste, "BauteilVariante_ID") == IdOf(&qLKiste2, "BauteilVariante_ID"));
    // A correction is possible only while the current box has status 7.
    const bool korr = !IsReadOnly() && HasRows(&qKiste) && qKiste.FieldByName(QStringLiteral("Status"))->AsInteger() == 7;
    for (QWidget* w : {static_cast<QWidget*>(lbKKorr), static_cast<QWidget*>(edKKorr), static_cast<QWidget*>(spKKorr)}) w->setEnabled(korr);
}

// The mode is copied on creation and also asked anew, so switching the program to read-only
// affects a window that is already open.
bool TfrmPPosTest::IsReadOnly() const { return ReadOnly || AppContext().ReadOnlyMode; }

// Keeps the label data in step with the compartment row. The Tag holds the variant, so moving
// between rows of the same one does not query again. Without a variant the old query is dropped
// and the label tool goes off.
void TfrmPPosTest::OpenBBarc()
{
    if (!spInfoEtikett || IsMsSQLKind(db_->Kind())) return;
    const qint64 v = IdOf(&qLKiste, "BauteilVariante_ID");
    if (qBBarc && qBBarc->Active() && qBBarc->Tag == v) return;
    qBBarc.reset();
    if (v > 0) {
        qBBarc = OpenInfoVariantQuery(db_, v, QString());
        qBBarc->Name = QStringLiteral("qBBarc");
        qBBarc->Tag = int(v);
    }
    dsBBarcDataChange();
}

// A label needs text, so one of Info and VInfo must be filled; a missing field counts as empty.
// The lambda uses qBBarc unchecked, which holds because the tests before it have to succeed first.
void TfrmPPosTest::dsBBarcDataChange()
{
    const bool open = qBBarc && qBBarc->Active();
    auto text = [this](const char* name) {
        TField* f = qBBarc->FindField(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    spInfoEtikett->setEnabled(open && !qBBarc->IsEmpty() && !(text("Info") + text("VInfo")).isEmpty());
}

void TfrmPPosTest::spInfoEtikettClick()
{
    if (!qBBarc || !qBBarc->Active() || qBBarc->IsEmpty()) return;
    TRACE(QStringLiteral("TfrmPPosTest.spInfoEtikettClick"));
    TInfoLabelSource s;
    // Lends the dataset to the label; qBBarc stays the owner.
    s.dataset = qBBarc.get();
    s.datasetGiven = true;
    // The leading :: calls the free function, as the plain name is the button here. If it returns
    // false the tool goes off until dsBBarcDataChange runs again.
    if (!::spInfoEtikett(s)) spInfoEtikett->setEnabled(false);
}

// Sets the order buttons whenever the row or the order number changes. Ordering the current part
// needs a part ID; the buttons for the whole list need just rows, because Order skips those
// without one.
void TfrmPPosTest::dsDataChange()
{
    if (!btnBestellBauteil) return;
    const bool rows = HasRows(&qPBauteil);
    btnBestellBauteil->setEnabled(!IsReadOnly() && rows && IdOf(&qPBauteil, "BID") > 0);
    btnBestellBauteilAll->setEnabled(!IsReadOnly() && rows);
    btnBestellBauteilAllPos->setEnabled(!IsReadOnly() && rows);
    spBestAuftragFct->setEnabled(!IsReadOnly() && (btnBestellBauteil->isEnabled() || btnBestellBauteilAll->isEnabled()) && edAuftNr->text().isEmpty());
    // With the box tab open, another variant needs other compartments. Comparing the Tag avoids a
    // reload on events that leave the variant as it is.
    if (pgMain && pgMain->currentWidget() == tabKiste && qKiste.Active() && qLKiste2.Tag != IdOf(&qPBauteil, "VID")) OpenLKiste();
}

void TfrmPPosTest::btnBestellBauteilClick()
{
    // Bestellen is a callback set from outside; without it a click does nothing.
    if (IsReadOnly() || !HasRows(&qPBauteil) || !Bestellen) return;
    TRACE(QStringLiteral("TfrmPPosTest.btnBestellBauteilClick"));
    // The demand of every position of the variant is one row; order what it lacks.
    const double q = NumOf(qPBauteil.FieldByName(QStringLiteral("PMenge"))) - NumOf(qPBauteil.FieldByName(QStringLiteral("LMenge")));
    Bestellen(IdOf(&qPBauteil, "BID"), IdOf(&qPBauteil, "VID"), ProjRoot, q, edAuftNr->text());
    if (AfterBestellen) AfterBestellen();
}

// Orders for the whole list. The quantities are collected first and ordered afterwards, so the
// callback runs when qPBauteil is back on its old row and the controls are on again.
void TfrmPPosTest::Order(bool allPositions)
{
    if (IsReadOnly() || !HasRows(&qPBauteil) || !Bestellen) return;
    const qint64 project = ProjRoot;
    int unknown = -1;  // not asked yet
    const qint64 keep = IdOf(&qPBauteil, "VID");
    qPBauteil.DisableControls();
    struct TLine {
        qint64 bid, vid;
        double q;
    };
    QList<TLine> lines;
    for (qPBauteil.First(); !qPBauteil.Eof(); qPBauteil.Next()) {
        const qint64 bid = IdOf(&qPBauteil, "BID");
        if (bid <= 0) continue;
        TField *rest = qPBauteil.FieldByName(QStringLiteral("LMengeRest")), *rel = qPBauteil.FieldByName(QStringLiteral("MengeVerwandt"));
        const double p = NumOf(qPBauteil.FieldByName(QStringLiteral("PMenge")));
        double q = 0;
        // With allPositions the full demand is ordered. Otherwise a rest of -6 orders 6, and a
        // rest of 0 or more orders nothing. If rest and related quantity are both null, the user
        // decides whether to order the full demand. If just the rest is null, the related stock is
        // deducted: demand 10 with 7 related orders 3.
        if (allPositions) q = p;
        else if (!rest->IsNull() && rest->AsFloat() < 0) q = -rest->AsFloat();
        else if (rest->IsNull() && rel->IsNull()) {
            // Asked at most once per run; the answer then holds for the remaining unknown rows.
            if (unknown < 0)
                unknown = MessageDlg(Caption(), LangConstText(177), mtConfirmation, mbYesNo) == mrYes ? 1 : 0;
            if (unknown == 1) q = p;
        } else if (rest->IsNull() && NumOf(rel) - p < 0) q = p - NumOf(rel);
        if (q > 0) lines << TLine{bid, IdOf(&qPBauteil, "VID"), q};
    }
    qPBauteil.Locate(QStringLiteral("VID"), keep);
    qPBauteil.EnableControls();
    for (const TLine& l : lines) Bestellen(l.bid, l.vid, project, l.q, edAuftNr->text());
    if (AfterBestellen) AfterBestellen();
}

void TfrmPPosTest::btnBestellBauteilAllClick()
{
    TRACE(QStringLiteral("TfrmPPosTest.btnBestellBauteilAllClick"));
    Order(false);
}

void TfrmPPosTest::btnBestellBauteilAllPosClick()
{
    TRACE(QStringLiteral("TfrmPPosTest.btnBestellBauteilAllPosClick"));
    Order(true);
}

// Fills the field only while it is empty, so a typed number is not overwritten.
void TfrmPPosTest::mnOAuftAutoNumClick()
{
    if (IsReadOnly() || !edAuftNr->text().isEmpty()) return;
    edAuftNr->setText(GetOAuftAutoNum(db_));
    spBestAuftragFct->setEnabled(false);
}

// Rereads both lists after a booking and goes back to the same rows. The box row is noted before
// Refresh; the caller passes the stock row it read before. If a booking removed the row, Locate
// finds nothing to return to. The callback comes last, when the form shows the new state.
void TfrmPPosTest::AfterBoxBooking(qint64 stockRow)
{
    const qint64 boxRow = IdOf(&qLKiste, "ID");
    qLKiste.Refresh();
    qLKiste.Locate(QStringLiteral("ID"), boxRow);
    qLKiste2.Refresh();
    qLKiste2.Locate(QStringLiteral("ID"), stockRow);
    SetKUpDown();
    if (AfterStockChange) AfterStockChange();
}

// Checks the current rows once more before booking, as they may have changed since the tool was
// enabled. Empty or negative input counts as 0.
void TfrmPPosTest::spKInBoxClick()
{
    SetKUpDown();
    if (IsReadOnly() || !spKInBox->isEnabled()) return;
    const qint64 stockRow = IdOf(&qLKiste2, "ID");
    const double want = std::max(0.0, StrToFloatAnySep(edKMenge->text(), 0));
    const double moved = BookIntoBox(db_, stockRow, IdOf(&qKiste, "ID"), want, M.OneProjID);
    AfterBoxBooking(stockRow);
    // Leaves what is still to be booked: 10 wanted and 6 moved leaves 4, ready for another stock
    // row.
    edKMenge->setText(QLocale::c().toString(want - moved, 'g', 12));
}

// The reverse way, with an empty box deleted if chkKDel asks for it. Unlike spKInBoxClick, the
// field then shows what was moved: 6 if 6 of 10 came out.
void TfrmPPosTest::spKOutBoxClick()
{
    SetKUpDown();
    if (IsReadOnly() || !spKOutBox->isEnabled()) return;
    const qint64 stockRow = IdOf(&qLKiste2, "ID");
    const double want = std::max(0.0, StrToFloatAnySep(edKMenge->text(), 0));
    const double moved = BookOutOfBox(db_, IdOf(&qLKiste, "ID"), stockRow, want, M.OneProjID, chkKDel->isChecked());
    AfterBoxBooking(stockRow);
    edKMenge->setText(QLocale::c().toString(moved, 'g', 12));
}

// Sets the box row to the counted quantity, not by a difference. An empty field is refused so that
// it is not taken for a count of 0; a typed "0" is accepted.
void TfrmPPosTest::spKKorrClick()
{
    if (IsReadOnly() || !spKKorr->isEnabled() || edKKorr->text().isEmpty() || !HasRows(&qLKiste)) return;
    const double counted = std::max(0.0, StrToFloatAnySep(edKKorr->text(), 0));
    CorrectBoxRow(db_, IdOf(&qLKiste, "ID"), counted, M.OneProjID, chkKDel->isChecked());
    AfterBoxBooking(IdOf(&qLKiste2, "ID"));
}
