/*
 * Fills a grid with the rows from LoadBestellMin and passes the ticked ones, with their
 * quantities, to the Order callback. The grid can be sorted, so the first cell of a row remembers
 * its index into Rows, and RowIndex leads back to the record. Number cells hold a text for display
 * and a double under Qt::UserRole + 1 for sorting and ordering. The constructor already reads
 * once, so a caller that sets StatusText or ReadOnly afterwards has to call qryOpen again for the
 * rows to show it.
 */
#include "orders/fBestellMin.h"

#include "common/GridContext.h"
#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/TableFile.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/core/Color.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A status outside 0 to 5 gives an invalid QColor, which qryOpen replaces with the button colour.
// A missing status is tested first, because toInt() would turn it into 0 and pick the first table
// entry.
QColor StatusColor(const QVariant& s)
{
    if (!s.isValid() || s.isNull()) return QColor(0xFF, 0x66, 0xFF);
    static const QColor c[6] = {QColor(0xFF, 0xA0, 0xA0), QColor(0xFF, 0xFF, 0xA0), QColor(0xA0, 0xFF, 0xA0),
                                QColor(0xA0, 0xA0, 0xFF), QColor(0xC9, 0xCA, 0x82), QColor(0xFF, 0xC0, 0xFF)};
    const int v = s.toInt();
    return v >= 0 && v <= 5 ? c[v] : QColor();
}

// Numbers sort by value, not by text.
class TNumItem : public QTableWidgetItem {
public:
    // The value sits beside the row index, which uses Qt::UserRole. With it 9 sorts before 10,
    // where comparing texts would put "10" first.
    TNumItem(const QString& text, double v) : QTableWidgetItem(text) { setData(Qt::UserRole + 1, v); }
    bool operator<(const QTableWidgetItem& o) const override
    {
        return data(Qt::UserRole + 1).toDouble() < o.data(Qt::UserRole + 1).toDouble();
    }
};

// The list's field of each column: the names its layout is kept under.
const char* const kBestellMinFields[TfrmBestellMin::cCount] = {
    "Bezeichnung", "VBez", "Gehause", "Menge", "MengeMin", "MengeBest", "PosBestell", "MengeBestellen", "ProjSum",
    "Status",      "Kiste", "LagerNr"};

}  // namespace

TfrmBestellMin::TfrmBestellMin(QWidget* parent, TZConnection* db) : TForm(parent, QStringLiteral("frmBestellMin")), db_(db)
{
    TRACE(QStringLiteral("TfrmBestellMin.FormCreate"));
    SetCaption(QStringLiteral("Nachbestellen Min-Mengen unterschritten"));
    SetHelpContext(this, 3500);
    auto* main = new QVBoxLayout(this);
    grd = new QTableWidget(this);
    grd->setObjectName(QStringLiteral("grd"));
    grd->setColumnCount(cCount);
    grd->setHorizontalHeaderLabels({QStringLiteral("Bezeichnung"), QStringLiteral("Variante"), QStringLiteral("Gehäuse"),
                                    QStringLiteral("Menge"), QStringLiteral("Min-Menge"), QStringLiteral("Bestellt"),
                                    QStringLiteral("Bestellen"), QStringLiteral("Bestellmenge"), QStringLiteral("Menge Proj"),
                                    QStringLiteral("Status"), QStringLiteral("Kiste"), QStringLiteral("Lager-Nr")});
    grd->verticalHeader()->setDefaultSectionSize(grd->fontMetrics().height() + 6);
    grd->verticalHeader()->setVisible(false);
    grd->horizontalHeader()->setSectionsMovable(true);
    grd->horizontalHeader()->setStretchLastSection(true);
    grd->setSelectionBehavior(QAbstractItemView::SelectItems);
    grd->setSelectionMode(QAbstractItemView::SingleSelection);
    grd->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    main->addWidget(grd, 1);
    auto* bar = new QHBoxLayout;
    spAll = new QToolButton(this);
    spAll->setObjectName(QStringLiteral("spAll"));
    spAll->setText(QStringLiteral("Alle"));
    spNix = new QToolButton(this);
    spNix->setObjectName(QStringLiteral("spNix"));
    spNix->setText(QStringLiteral("Keine"));
    btnBestell = new QPushButton(QStringLiteral("Bestellen"), this);
    btnBestell->setObjectName(QStringLiteral("btnBestell"));
    btnBestell->setToolTip(QStringLiteral("Bauteil in Bestellvorschlag übernehmen"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bar->addWidget(spAll);
    bar->addWidget(spNix);
    bar->addStretch(1);
    bar->addWidget(btnBestell);
    bar->addWidget(btnClose);
    main->addLayout(bar);
    connect(spAll, &QToolButton::clicked, this, [this] { spAllClick(); });
    connect(spNix, &QToolButton::clicked, this, [this] { spNixClick(); });
    connect(btnBestell, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnBestellClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(Result); });
    connect(grd, &QTableWidget::cellClicked, this, [this](int r, int c) { grdCellClick(r, c); });
    // Storing a new value raises itemChanged again from inside this handler; the nested call finds
    // the value unchanged, setData stays silent and the recursion ends. The blocker silences only
    // the table widget's signal, so the model still updates the view.
    connect(grd, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (it->column() != cMengeBestellen) return;
        // A typed quantity: "." and "," both decimal separators, 0 when no number.
        const double v = StrToFloatAnySep(it->text(), 0);
        it->setData(Qt::UserRole + 1, v);
        const QSignalBlocker block(grd);
        it->setText(FormatQty(v));
    });
    resize(1180, 480);
    SetFormFontHeight(this);
    // The first read fits the columns to their contents, so it comes before LoadColumns; the other
    // way round it would overwrite the saved widths.
    qryOpen();
    LoadColumns();
    FormCreated();
}

TfrmBestellMin::~TfrmBestellMin()
{
    // An exception leaving a destructor would end the program. The grid is still alive here, since
    // child widgets go later, in the base class destructor.
    try {
        SaveColumns();
    } catch (...) {
        HandleCurrentException();
    }
}

void TfrmBestellMin::LoadColumns()
{
    const QString file = GridContext().TableFile;
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    QVector<TLayoutQuery> q(1);
    q[0].name = QStringLiteral("qry");
    const int cw = GridCharWidth(grd);
    // Widths are kept in characters, rounded to the nearest. With a character width of 7, a column
    // of 100 pixels gives (100 - 4 + 3) / 7 = 14, which turns back into 7 * 14 + 4 = 102 pixels.
    for (int c = 0; c < cCount; ++c)
        q[0].fields << TLayoutField{QLatin1String(kBestellMinFields[c]), std::max(0, (grd->columnWidth(c) - 4 + cw / 2) / cw), true};
    LoadTableFile(objectName(), q, file, false);
    QHeaderView* h = grd->horizontalHeader();
    // The place in the list is the place on screen. Filling from the left leaves columns already
    // placed where they are, provided no name occurs twice. A name that matches no column is
    // skipped.
    for (int at = 0; at < q[0].fields.size(); ++at) {
        int col = -1;
        for (int c = 0; c < cCount && col < 0; ++c)
            if (q[0].fields[at].name.compare(QLatin1String(kBestellMinFields[c]), Qt::CaseInsensitive) == 0) col = c;
        if (col < 0) continue;
        h->moveSection(h->visualIndex(col), at);
        if (q[0].fields[at].displayWidth > 0) grd->setColumnWidth(col, cw * q[0].fields[at].displayWidth + 4);
    }
}

void TfrmBestellMin::SaveColumns()
{
    const QString file = GridContext().TableFile;
    if (file.isEmpty()) return;
    const QFileInfo fi(file);
    if (fi.exists() && !fi.isWritable()) return;
    QVector<TLayoutQuery> q(1);
    q[0].name = QStringLiteral("qry");
    const int cw = GridCharWidth(grd);
    QHeaderView* h = grd->horizontalHeader();
    // In the order shown.
    for (int at = 0; at < cCount; ++at) {
        // logicalIndex turns the place on screen into the fixed TCol number, so a moved column
        // keeps its own field name.
        const int c = h->logicalIndex(at);
        q[0].fields << TLayoutField{QLatin1String(kBestellMinFields[c]), std::max(1, (grd->columnWidth(c) - 4 + cw / 2) / cw),
                                    !grd->isColumnHidden(c)};
    }
    SaveTableFile(objectName(), q, file, false);
}

void TfrmBestellMin::qryOpen()
{
    TRACE(QStringLiteral("TfrmBestellMin.qryOpen"));
    Rows = LoadBestellMin(db_);
    // Without the blocker, filling the quantity cells would run the itemChanged handler. Sorting
    // has to be off too: a sorted table moves a row once its cell in the sort column is set, and
    // later setItem calls for row i would hit another record.
    const QSignalBlocker block(grd);
    grd->setSortingEnabled(false);
    grd->clearContents();
    grd->setRowCount(int(Rows.size()));
    const QString rest = LangConstRaw(107);
    const QColor face = palette().color(QPalette::Button);
    for (int i = 0; i < Rows.size(); ++i) {
        const TBestellMinRow& r = Rows[i];
        auto text = [&](int c, const QString& t) {
            auto* it = new QTableWidgetItem(t);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            it->setBackground(face);
            grd->setItem(i, c, it);
            return it;
        };
        auto num = [&](int c, const QVariant& v) {
            // A missing number shows as an empty cell but sorts as 0.
            auto* it = new TNumItem(v.isValid() && !v.isNull() ? FormatQty(v.toDouble()) : QString(), v.toDouble());
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            it->setBackground(face);
            grd->setItem(i, c, it);
            return it;
        };
        text(cBezeichnung, r.Bezeichnung)->setData(Qt::UserRole, i);
        text(cVBez, r.VBez);
        text(cGehause, r.Gehause);
        num(cMenge, r.Menge);
        // Yellow means the stock equals the minimum, as with 10 of 10; other rows, such as 4 of
        // 10, are red.
        num(cMengeMin, r.MengeMin)->setBackground(r.MengeMin == r.Menge ? QColor(0xFF, 0xFF, 0xA0) : QColor(0xFF, 0xA0, 0xA0));
        num(cMengeBest, r.MengeBest);
        // The cell lacks Qt::ItemIsUserCheckable, so Qt does not toggle the box itself;
        // grdCellClick does, for a click anywhere in the cell. With both at work a click on the
        // box would toggle twice.
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(r.Tick ? Qt::Checked : Qt::Unchecked);
        tick->setData(Qt::UserRole + 1, r.Tick ? 1 : 0);
        grd->setItem(i, cPosBestell, tick);
        auto* qty = new TNumItem(FormatQty(r.MengeBestellen), r.MengeBestellen);
        qty->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (ReadOnly ? Qt::NoItemFlags : Qt::ItemIsEditable));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grd->setItem(i, cMengeBestellen, qty);
        auto* proj = new TNumItem(BestellMinProjSumText(r.ProjSum, r.Menge, rest), r.ProjSum.toDouble());
        proj->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        proj->setBackground(face);
        grd->setItem(i, cProjSum, proj);
        QString st;
        if (!r.Status.isValid()) st = LangConstText(39);
        else if (r.Status.toInt() >= 0 && r.Status.toInt() <= 5) st = StatusText ? StatusText(r.Status.toInt()) : QString::number(r.Status.toInt());
        else st = QStringLiteral("???");
        auto* s = text(cStatus, st);
        const QColor sc = StatusColor(r.Status);
        s->setBackground(sc.isValid() ? sc : face);
        text(cKiste, r.Kiste);
        text(cLagerNr, r.LagerNr);
    }
    // This sorts at once by the header's current column, so from here on a grid row number no
    // longer tells the index into Rows.
    grd->setSortingEnabled(true);
    // A column gets its content width plus 10, up to its cap: 60 becomes 70, while 120 in the
    // cMengeMin column is cut to 85.
    if (!sized_) {
        sized_ = true;
        grd->resizeColumnsToContents();
        // Wide enough for the texts, narrow enough that every column fits the dialog.
        static const int cap[cCount] = {170, 170, 90, 70, 85, 75, 75, 100, 110, 100, 120, 80};
        for (int c = 0; c < cCount; ++c) grd->setColumnWidth(c, std::min(cap[c], grd->columnWidth(c) + 10));
    }
    btnBestell->setEnabled(!Rows.isEmpty() && !ReadOnly);
}

int TfrmBestellMin::RowIndex(int gridRow) const
{
    QTableWidgetItem* it = grd->item(gridRow, cBezeichnung);
    return it ? it->data(Qt::UserRole).toInt() : -1;
}

bool TfrmBestellMin::Tick(int gridRow) const
{
    QTableWidgetItem* it = grd->item(gridRow, cPosBestell);
    return it && it->checkState() == Qt::Checked;
}

// Reads the stored number, not the text, so the digits FormatQty shows do not affect the quantity
// ordered.
double TfrmBestellMin::Quantity(int gridRow) const
{
    QTableWidgetItem* it = grd->item(gridRow, cMengeBestellen);
    return it ? it->data(Qt::UserRole + 1).toDouble() : 0;
}

void TfrmBestellMin::SetTick(int gridRow, bool on)
{
    if (QTableWidgetItem* it = grd->item(gridRow, cPosBestell)) {
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        it->setData(Qt::UserRole + 1, on ? 1 : 0);
    }
}

void TfrmBestellMin::grdCellClick(int row, int column)
{
    if (column == cPosBestell) SetTick(row, !Tick(row));
}

void TfrmBestellMin::spAllClick()
{
    for (int r = 0; r < grd->rowCount(); ++r) SetTick(r, true);
}

void TfrmBestellMin::spNixClick()
{
    for (int r = 0; r < grd->rowCount(); ++r) SetTick(r, false);
}

void TfrmBestellMin::btnBestellClick()
{
    if (ReadOnly || !Order) return;
    TRACE(QStringLiteral("TfrmBestellMin.btnBestellClick"));
    // The answers are taken before the first line is placed.
    QList<QPair<int, double>> todo;
    for (int r = 0; r < grd->rowCount(); ++r)
        if (Tick(r)) todo << qMakePair(RowIndex(r), Quantity(r));
    // The pairs hold indexes into Rows, so Rows must not change before the loop is done; qryOpen,
    // which replaces it, therefore comes last.
    for (const auto& t : todo) {
        if (t.first < 0 || t.first >= Rows.size()) continue;
        const TBestellMinRow& row = Rows[t.first];
        Order(row.Bauteil_ID, row.BauteilVariante_ID, t.second);
    }
    // btnClose passes Result on, so the dialog then closes with mrOK instead of mrCancel. An
    // exception from Order skips this line and the reload.
    Result = mrOK;
    qryOpen();
}
