#pragma once
// The price chart: one stepped curve per supplier row and order number, the
// price of one piece over the ordered pieces on a logarithmic quantity axis,
// with price labels at the tiers and a list of the curves.
#include "orders/uBestellTools.h"
#include "platform/forms/Form.h"

#include <QColor>
#include <QList>
#include <QPointF>

class QCategoryAxis;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QScatterSeries;
class QSplitter;
class QValueAxis;
class TZConnection;

class TfrmChart : public TForm {
public:
    explicit TfrmChart(QWidget* parent);
    ~TfrmChart() override;

    static constexpr unsigned kNoColor = 0x1FFFFFFF;

    QChartView* ChartView = nullptr;
    QChart* Chart = nullptr;
    QValueAxis* AxisPrice = nullptr;   // axis 0, left
    QCategoryAxis* AxisQty = nullptr;  // axis 1, bottom, log10 of the pieces
    QLineSeries* ChartLineSeries1 = nullptr;
    QListWidget* chrtList = nullptr;
    QSplitter* Splitter = nullptr;

    double XMin = 0, XMax = 0;
    bool XSet = false, TicksDone = false, LabelsDone = false, ShowLabels = false;
    int SelectedID = 0;
    QList<double> Ticks;  // the marks of the quantity axis

    struct TKurve {
        QLineSeries* Series = nullptr;
        QString Name;
        int Tag = 0;
        QColor Color;
        QList<QPointF> Points;  // pieces, price; the last ones unlabelled
        int Labelled = 0;       // points that carry a price label
        QScatterSeries* Labels = nullptr;
        QList<QGraphicsSimpleTextItem*> Texts;
    };
    QList<TKurve> Kurven;

    // color kNoColor: the next of the eight curve colours.
    void AddKurve(const QString& name, int tag, unsigned color = kNoColor);
    void AddValue(double x, double y);
    void SetXMinMax(double min, double max);
    void CloneLineSeriesWithLabels(int curve);
    void FormShow();
    // Ctrl+click in the list: the curve and its labels on or off.
    void ToggleCurve(int curve);
    void chrtListDblClick(QListWidgetItem* item);
    // Every series of the chart, label curves included.
    int SeriesCount() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Redraw(int curve);
    void PlaceLabels();
};

struct TPriceChartResult {
    bool Shown = false;
    int SelectedID = 0;  // supplier row double-clicked in the list
    qint64 Bauteil_ID = 0, BauteilVariante_ID = 0;  // of that row
};
// ShowPriceChart: the chart of a variant's supplier rows (of the part's rows
// without variant when variant < 1), with the rows of related variants when
// `related`; `tagRows` lets a double click in the list name the row. Nothing
// opens when there are no rows.
TPriceChartResult ShowPriceChart(QWidget* parent, TZConnection* db, qint64 part, qint64 variant, bool related,
                                 const QString& caption, bool tagRows, int helpContext = 0);
