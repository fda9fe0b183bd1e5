/*
 * Gives the grid tests a dataset over plain rows, helpers that act as the user's mouse, and a
 * guard for the shared context. TRowsDataset serves its rows through the Internal methods, while
 * the helpers send Qt events to header and viewport so that the grid's own handlers run. A grid
 * must be shown before it is clicked, because the click points come from the laid-out header.
 */
#pragma once
// Datasets and grids for the shared grid handlers, driven offscreen.
#include "common/GridContext.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

// Rows held here, but not an in-memory table for the drawing rules (those
// never tint a TMemDataset).
class TRowsDataset : public TDataSet {
public:
    struct Col {
        QString name;
        TFieldType type;
        int size = 0;
    };
    TRowsDataset(const QString& name, QVector<Col> cols) : TDataSet(name), cols_(std::move(cols)) {}
    // This is the store itself: inserted and modified records are written back here.
    QVector<QVector<QVariant>> rows;

protected:
    void InternalOpen(QVector<FieldDef>& defs) override
    {
        // Reopening must start again at the first row.
        next_ = 0;
        for (const Col& c : cols_) {
            FieldDef d;
            d.name = c.name;
            d.type = c.type;
            d.size = c.size;
            defs << d;
        }
    }
    bool InternalFetch(int maxRows, std::vector<TRecordData>& out) override
    {
        // next_ is the first row not yet handed out. With three rows and maxRows 2, the first call
        // gives two and returns true, the second gives one and returns false.
        for (int k = 0; k < maxRows && next_ < rows.size(); ++k, ++next_) {
            TRecordData r;
            r.values = rows[next_];
            out.push_back(r);
        }
        return next_ < rows.size();
    }
    void InternalClose() override {}
    void InternalInsert(QVector<QVariant>& v) override { rows << v; }
    void InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values) override
    {
        // Rows are found by their old values, without a key, so identical rows would all change.
        for (auto& r : rows)
            if (r == oldValues) r = values;
    }
    void InternalDelete(const QVector<QVariant>&) override {}
    void InternalRefresh() override {}
    bool RefreshRereads() const override { return false; }

private:
    QVector<Col> cols_;
    int next_ = 0;
};

inline void ShowGrid(TDBGrid* g, int w = 600, int h = 300)
{
    g->resize(w, h);
    g->show();
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
}

inline QPoint HeaderPoint(TDBGrid* g, int col)
{
    QHeaderView* h = g->horizontalHeader();
    return {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2};
}

// A click on a column title through the header (the grid's title-click event runs).
inline void ClickTitle(TDBGrid* g, int col, Qt::KeyboardModifiers mods = Qt::NoModifier,
                       Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(g->horizontalHeader()->viewport(), button, mods, HeaderPoint(g, col));
    QCoreApplication::processEvents();  // the grid's mouse-up comes queued
}

inline void Wheel(TDBGrid* g, int deltaY, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A positive deltaY scrolls up, and 120 is one notch.
    const QPoint pos = g->viewport()->rect().center();
    QWheelEvent ev(QPointF(pos), QPointF(g->viewport()->mapToGlobal(pos)), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                   mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &ev);
}

inline bool WaitUntilVisible(QWidget* w)
{
    // Waits about one second at most, running events meanwhile.
    for (int i = 0; i < 100 && !w->isVisible(); ++i) QTest::qWait(10);
    return w->isVisible();
}

// Leaves the shared context as a test found it.
class ContextGuard {
public:
    ContextGuard() : saved_(GridContext()) {}
    ~ContextGuard() { GridContext() = saved_; }

private:
    TGridContext saved_;
};
