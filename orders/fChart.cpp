/*
 * Draws price tiers as stepped curves and lets the user pick a curve from a list. ShowPriceChart
 * queries the supplier rows, opens a curve with AddKurve at each change of supplier or order
 * number and feeds it through AddValue. Kurven keeps the plain quantities and prices, while the
 * series hold log10 of the quantity, so anything handed to the chart has to be converted first.
 * Range, labels and list are completed in FormShow, when the form appears; curves and ShowLabels
 * must be set before that. The picked curve's tag comes back in SelectedID.
 */
#include "orders/fChart.h"

#include "common/HelpContext.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/core/Color.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QBrush>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <cmath>

namespace {

const QColor kColors[8] = {QColor(0x00, 0xFF, 0x00), QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x00, 0xFF), QColor(0xFF, 0x00, 0xFF),
                           QColor(0x00, 0x80, 0x00), QColor(0x80, 0x00, 0x00), QColor(0x00, 0x00, 0x80), QColor(0x80, 0x00, 0x80)};

// "0.00##": two to four decimals.
QString PriceLabel(double y)
{
    // Starts with four decimals and drops trailing zeros while more than two are left: 1.2300
    // becomes 1.23, 1.0000 becomes 1.00 and 0.1250 becomes 0.125. The separator is exchanged last
    // because the loop looks for a dot.
    QString s = QString::number(y, 'f', 4);
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 3) s.chop(1);
    return s.replace(QLatin1Char('.'), ProgramLocale().decimalPoint());
}

// The label background: each channel ORed with E0.
QColor LabelBack(const QColor& c) { return QColor(c.red() | 0xE0, c.green() | 0xE0, c.blue() | 0xE0); }

QString TickText(double v)
{
    if (v >= 1) return QString::number(qint64(std::llround(v)));
    return QString::number(v, 'g', 6).replace(QLatin1Char('.'), ProgramLocale().decimalPoint());
}

}  // namespace

TfrmChart::TfrmChart(QWidget* parent) : TForm(parent, QStringLiteral("frmChart"))
{
    TRACE(QStringLiteral("TfrmChart.FormCreate"));
    SetCaption(QStringLiteral("Chart"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Chart = new QChart;
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setMargins(QMargins(24, 20, 24, 20));
    Chart->legend()->setAlignment(Qt::AlignBottom);
    // The price marks in the program's German format on every machine.
    Chart->setLocalizeNumbers(true);
    Chart->setLocale(ProgramLocale());
    ChartView = new QChartView(Chart, Splitter);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->viewport()->installEventFilter(this);
    AxisPrice = new QValueAxis;
    AxisPrice->setLabelFormat(QStringLiteral("%.2f"));
    AxisPrice->setTitleText(QStringLiteral("Preis"));
    AxisQty = new QCategoryAxis;
    // The categories serve as free tick marks: each label stands at its log10 value instead of in
    // the middle of the span before it.
    AxisQty->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    AxisQty->setTitleText(QStringLiteral("Menge"));
    Chart->addAxis(AxisPrice, Qt::AlignLeft);
    Chart->addAxis(AxisQty, Qt::AlignBottom);
    ChartLineSeries1 = new QLineSeries;
    ChartLineSeries1->setObjectName(QStringLiteral("ChartLineSeries1"));
    chrtList = new QListWidget(Splitter);
    chrtList->setObjectName(QStringLiteral("chrtList"));
    chrtList->setMinimumWidth(180);
    chrtList->viewport()->installEventFilter(this);
    chrtList->setVisible(false);
    Splitter->addWidget(ChartView);
    Splitter->addWidget(chrtList);
    Splitter->setStretchFactor(0, 1);
    lay->addWidget(Splitter);
    connect(chrtList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { chrtListDblClick(it); });
    // The label boxes are plain graphics items that the chart does not lay out, so they have to
    // follow when the plot area moves or changes size.
    connect(Chart, &QChart::plotAreaChanged, this, [this] { PlaceLabels(); });
    resize(900, 560);
    SetFormFontHeight(this);
    FormCreated();
}

TfrmChart::~TfrmChart()
{
    // The designed series belongs to the chart only once it was added.
    if (ChartLineSeries1 && !ChartLineSeries1->chart()) delete ChartLineSeries1;
}

int TfrmChart::SeriesCount() const { return int(Chart->series().size()); }

void TfrmChart::AddKurve(const QString& name, int tag, unsigned color)
{
    TRACE(QStringLiteral("TfrmChart.AddKurve"));
    TKurve k;
    k.Series = Kurven.isEmpty() ? ChartLineSeries1 : new QLineSeries;
    k.Series->clear();
    k.Name = name;
    k.Tag = tag;
    // Kurven does not hold the new curve yet, so its size is the new index: the first curve gets
    // kColors[0], and the ninth starts over with it.
    k.Color = color == kNoColor ? kColors[Kurven.size() % 8] : ToQColor(TColor(color));
    k.Series->setName(name);
    QPen pen(k.Color);
    pen.setWidth(3);
    k.Series->setPen(pen);
    k.Series->setPointsVisible(true);
    k.Series->setProperty("Tag", tag);
    // The series must be in the chart before an axis can be attached to it and before it has
    // legend markers, so this order must stay.
    Chart->addSeries(k.Series);
    k.Series->attachAxis(AxisQty);
    k.Series->attachAxis(AxisPrice);
    for (QLegendMarker* m : Chart->legend()->markers(k.Series)) m->setVisible(!name.isEmpty());
    Kurven << k;
}

void TfrmChart::AddValue(double x, double y)
{
    if (Kurven.isEmpty()) AddKurve(QString(), 0);
    TKurve& k = Kurven.last();
    k.Points << QPointF(x, y);
    k.Labelled = int(k.Points.size());
    if (!XSet || x < XMin) XMin = x;
    XSet = true;
    if (x > XMax) XMax = x;
    Redraw(int(Kurven.size()) - 1);
}

void TfrmChart::Redraw(int curve)
{
    TKurve& k = Kurven[curve];
    // A step curve: each price holds from its tier quantity to the next tier.
    QList<QPointF> pts;
    // Tiers of 1 at 0.50 and 10 at 0.40 become (0, 0.50), (1, 0.50), (1, 0.40): a level run, then
    // a drop. Points are joined in the order added, so quantities should arrive ascending. The
    // floor of 1e-9 keeps log10 finite for a quantity of 0.
    for (int i = 0; i < k.Points.size(); ++i) {
        const QPointF p(std::log10(std::max(k.Points[i].x(), 1e-9)), k.Points[i].y());
        if (i > 0) pts << QPointF(p.x(), pts.last().y());
        pts << p;
    }
    k.Series->replace(pts);
}

void TfrmChart::SetXMinMax(double min, double max)
{
    TRACE(QStringLiteral("TfrmChart.SetXMinMax"));
    // Replaces the range gathered by AddValue. The returned bounds and marks go into log10 without
    // a floor, so they have to be positive.
    const TChartXAxis a = ChartXMinMax(min, max);
    XMin = a.XMin;
    XMax = a.XMax;
    XSet = true;
    Ticks = a.Ticks;
    for (const QString& l : AxisQty->categoriesLabels()) AxisQty->remove(l);
    AxisQty->setStartValue(std::log10(XMin));
    // Marks beyond the range would pile up on its edge.
    for (double t : Ticks)
        if (t <= XMax * (1 + 1e-9)) AxisQty->append(TickText(t), std::log10(t));
    AxisQty->setRange(std::log10(XMin), std::log10(XMax));
    // FormShow then leaves this range alone, so a caller may set its own before showing the form.
    TicksDone = true;
}

void TfrmChart::CloneLineSeriesWithLabels(int curve)
{
    TRACE(QStringLiteral("TfrmChart.CloneLineSeriesWithLabels"));
    TKurve& k = Kurven[curve];
    // Holds the real tiers only, without the corner points that Redraw puts into the line.
    k.Labels = new QScatterSeries;
    k.Labels->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    k.Labels->setMarkerSize(9);
    k.Labels->setColor(k.Color);
    k.Labels->setBorderColor(k.Color);
    k.Labels->setProperty("Tag", k.Tag);
    for (int i = 0; i < k.Labelled; ++i) {
        k.Labels->append(std::log10(std::max(k.Points[i].x(), 1e-9)), k.Points[i].y());
        // The label on a light box of the curve's colour.
        auto* box = new QGraphicsRectItem(Chart);
        box->setZValue(20);
        box->setBrush(LabelBack(k.Color));
        box->setPen(QPen(k.Color));
        // The text is a child of its box and the box a child of the chart, so both are deleted
        // with it, and moving or hiding the box takes the text along. Other methods reach the box
        // through parentItem().
        auto* t = new QGraphicsSimpleTextItem(PriceLabel(k.Points[i].y()), box);
        box->setRect(t->boundingRect().adjusted(-3, -1, 3, 1));
        k.Texts << t;
    }
    Chart->addSeries(k.Labels);
    k.Labels->attachAxis(AxisQty);
    k.Labels->attachAxis(AxisPrice);
    for (QLegendMarker* m : Chart->legend()->markers(k.Labels)) m->setVisible(false);
}

void TfrmChart::PlaceLabels()
{
    for (TKurve& k : Kurven) {
        if (!k.Labels) continue;
        for (int i = 0; i < k.Texts.size() && i < k.Labels->count(); ++i) {
            QGraphicsItem* box = k.Texts[i]->parentItem();
            // mapToPosition gives chart coordinates, which the box's position uses too, as its
            // parent is the chart. For a point at (200, 100) and a box of 40 by 16 the position is
            // (180, 78), a few pixels clear of the point.
            const QPointF at = Chart->mapToPosition(k.Labels->at(i), k.Labels);
            const QRectF r = box->boundingRect();
            box->setPos(at.x() - r.width() / 2, at.y() - r.height() - 6);
            box->setVisible(k.Labels->isVisible() && Chart->plotArea().contains(at));
        }
    }
    ChartView->viewport()->update();
}

void TfrmChart::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    FormShow();
}

// Runs on each show. TicksDone and LabelsDone keep the marks, the labels and the lengthening of
// the curves to one time, while the price axis and the list are rebuilt.
void TfrmChart::FormShow()
{
    TRACE(QStringLiteral("TfrmChart.FormShow"));
    if (!TicksDone) SetXMinMax(XMin, XMax);
    if (ShowLabels && !LabelsDone) {
        LabelsDone = true;
        for (int i = 0; i < Kurven.size(); ++i) CloneLineSeriesWithLabels(i);
        // Every curve runs on to the largest quantity of the chart.
        double M = 0;
        for (const TKurve& k : Kurven)
            for (const QPointF& p : k.Points) M = std::max(M, p.x());
        // If the largest quantity is 100, a curve ending at 10 gets a point at 100 with its last
        // price, drawn as a level line. It goes straight into Points, not through AddValue, so
        // Labelled does not count it.
        for (int i = 0; i < Kurven.size(); ++i) {
            TKurve& k = Kurven[i];
            if (k.Points.isEmpty()) continue;
            double m = 0;
            for (const QPointF& p : k.Points) m = std::max(m, p.x());
            if (m < M) {
                k.Points << QPointF(M, k.Points.last().y());
                Redraw(i);
            }
        }
    }
    // The price axis from 0 to a little above the dearest piece.
    double top = 0;
    for (const TKurve& k : Kurven)
        for (const QPointF& p : k.Points) top = std::max(top, p.y());
    // A dearest price of 2.00 gives 0 to 2.30 before applyNiceNumbers rounds the range. With no
    // price above 0 the axis runs to 1, so that it is not empty.
    AxisPrice->setRange(0, top > 0 ? top * 1.15 : 1);
    AxisPrice->applyNiceNumbers();
    // The count includes the label series: with labels two curves already make four and bring up
    // the list, without labels it takes three curves.
    const bool list = SeriesCount() > 2;
    chrtList->setVisible(list);
    Chart->legend()->setVisible(!list);
    if (list) Splitter->setSizes({std::max(200, width() - 240), 240});
    chrtList->clear();
    const int h = QFontMetrics(chrtList->font()).height() + 6;
    for (int i = 0; i < Kurven.size(); ++i) {
        const TKurve& k = Kurven[i];
        if (k.Name.isEmpty()) continue;  // only named curves are listed
        QPixmap icon(14, 14);
        icon.fill(k.Color);
        auto* it = new QListWidgetItem(QIcon(icon), k.Name, chrtList);
        // Unnamed curves are left out, so a list row may differ from the index in Kurven; the item
        // carries that index.
        it->setData(Qt::UserRole, i);
        it->setSizeHint(QSize(it->sizeHint().width(), h));
    }
    PlaceLabels();
}

void TfrmChart::ToggleCurve(int curve)
{
    if (curve < 0 || curve >= Kurven.size()) return;
    TKurve& k = Kurven[curve];
    const bool on = !k.Series->isVisible();
    k.Series->setVisible(on);
    if (k.Labels) k.Labels->setVisible(on);
    // The boxes are not part of a series and are switched separately. This also shows those
    // outside the plot area, which PlaceLabels hides again at the end.
    for (QGraphicsSimpleTextItem* t : k.Texts) t->parentItem()->setVisible(on);
    for (int i = 0; i < chrtList->count(); ++i)
        if (QListWidgetItem* it = chrtList->item(i); it->data(Qt::UserRole).toInt() == curve)
            it->setForeground(on ? palette().color(QPalette::Text) : palette().color(QPalette::Mid));
    PlaceLabels();
}

void TfrmChart::chrtListDblClick(QListWidgetItem* item)
{
    if (!item) return;
    const int curve = item->data(Qt::UserRole).toInt();
    if (curve < 0 || curve >= Kurven.size()) return;
    SelectedID = Kurven[curve].Tag;
    SetModalResult(mrOK);
    close();
}

bool TfrmChart::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ChartView->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        close();
        return true;
    }
    if (watched == chrtList->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Ctrl must be the only modifier. The press is consumed even when it hits no row, so the
        // list's selection does not change.
        if (m->button() == Qt::LeftButton && m->modifiers() == Qt::ControlModifier) {
            if (QListWidgetItem* it = chrtList->itemAt(m->position().toPoint())) ToggleCurve(it->data(Qt::UserRole).toInt());
            return true;
        }
    }
    return TForm::eventFilter(watched, e);
}

TPriceChartResult ShowPriceChart(QWidget* parent, TZConnection* db, qint64 P, qint64 V, bool R, const QString& caption,
                                 bool tagRows, int helpContext)
{
    TRACE(QStringLiteral("ShowPriceChart"));
    TPriceChartResult res;
    auto q = CreateROQuery(db);
    QStringList sql{QStringLiteral("SELECT b.ID AS ID, b.Adr_ID, b.EPMenge, b.EPreis, b.VPEMenge, b.BestellNr, a.Bezeichnung, "),
                    QStringLiteral("b.BauteilVariante_ID, b.Bauteil_ID "), QStringLiteral("FROM bauteiladr b"),
                    QStringLiteral("LEFT JOIN adr a ON (a.ID=b.Adr_ID)")};
    // From V = 1 upwards P is not used. R brings in the variants that share V's
    // BauteilVerwandt_ID.
    if (V < 1) {
        sql << QStringLiteral("WHERE b.Bauteil_ID= :P") << QStringLiteral(" AND (b.BauteilVariante_ID IS NULL OR b.BauteilVariante_ID=0)");
    } else {
        sql << QStringLiteral("WHERE b.BauteilVariante_ID= :V");
        if (R)
            sql << QStringLiteral("OR (1 = 1") << QStringLiteral(" AND") << QStringLiteral(" b.BauteilVariante_ID IN")
                << QStringLiteral(" ( SELECT ID FROM bauteilvariante") << QStringLiteral("   WHERE BauteilVerwandt_ID =")
                << QStringLiteral("   ( SELECT BauteilVerwandt_ID FROM bauteilvariante  WHERE ID = :V2) )") << QStringLiteral(")");
    }
    // The curves depend on this order: rows of one supplier and order number have to follow each
    // other, with EPMenge rising, for the steps to come out right.
    sql << QStringLiteral("ORDER BY UPPER(a.Bezeichnung), BestellNr, EPMenge");
    q->SQL.SetText(sql.join(QLatin1Char('\n')));
    if (V < 1) q->ParamByName(QStringLiteral("P"))->SetValue(P);
    else {
        q->ParamByName(QStringLiteral("V"))->SetValue(V);
        if (R) q->ParamByName(QStringLiteral("V2"))->SetValue(V);
    }
    q->Open();
    if (q->IsEmpty()) return res;
    TfrmChart frm(parent);
    if (!caption.isEmpty()) frm.SetCaption(caption);
    if (helpContext) SetHelpContext(&frm, helpContext);
    frm.ShowLabels = true;
    qint64 curAdr = -1;
    QString curNr;
    bool first = true;
    auto add = [&](const std::function<bool(qint64)>& take) {
        for (q->First(); !q->Eof(); q->Next()) {
            if (!take(q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt())) continue;
            const qint64 adr = q->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt();
            const QString nr = q->FieldByName(QStringLiteral("BestellNr"))->AsString();
            if (first || adr != curAdr || nr != curNr) {
                first = false;
                curAdr = adr;
                curNr = nr;
                QString name = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
                if (!nr.isEmpty()) name += QStringLiteral(": ") + nr;
                // The tag is the ID of the row that opens the curve, its lowest tier, and so
                // stands for the whole curve.
                frm.AddKurve(name, tagRows ? int(q->FieldByName(QStringLiteral("ID"))->AsLargeInt()) : 0);
            }
            const QPair<double, double> pt = ChartPoint(q->FieldByName(QStringLiteral("EPMenge"))->Value(),
                                                        q->FieldByName(QStringLiteral("EPreis"))->AsFloat(),
                                                        q->FieldByName(QStringLiteral("VPEMenge"))->Value());
            frm.AddValue(pt.first, pt.second);
        }
    };
    // Two passes over the same rows put the curves of V itself first, so they take the first
    // colours and the top of the list; related variants follow.
    if (V > 0) {
        add([V](qint64 v) { return v == V; });
        add([V](qint64 v) { return v != V; });
    } else {
        add([](qint64) { return true; });
    }
    frm.ShowModal();
    res.Shown = true;
    res.SelectedID = frm.SelectedID;
    // The query stays open during the dialog for this lookup. Without tagRows, or when no curve
    // was double-clicked in the list, SelectedID is 0 and both ids stay 0.
    if (res.SelectedID > 0 && q->Locate(QStringLiteral("ID"), res.SelectedID)) {
        res.Bauteil_ID = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
        res.BauteilVariante_ID = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    }
    return res;
}
