#pragma once
// The window "2D Scan Liste": one row per data element of the last scan (the
// identifier's caption and its value), floating above the main window, and
// the values by data-identifier row, from which the scan dispatch reads.
#include "platform/core/Color.h"
#include "platform/forms/Form.h"
#include "print/scan/uScan.h"

#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

class TfrmScanList : public TForm {
public:
    explicit TfrmScanList(QWidget* owner);
    ~TfrmScanList() override;

    TScanValues ScanValues;
    QList<QWidget*> Rows;  // the row panels in creation order
    int RowsHeight = 0;    // total height of the rows

    void ClearAll();
    void AddElem(const QString& element, bool is1D);
    void SetHeight();
    // A sentence under the rows for the user (a code that matched nothing); ClearAll removes it.
    void SetNote(const QString& text);
    QLabel* lbNote = nullptr;
    // The window's colour (clMoneyGreen normally, light red when nothing was found).
    void SetColor(TColor color);
    TColor Color() const { return color_; }

    // The main window's scan marks are cleared when the window goes.
    std::function<void()> OnMarksClear;
    // The main window's key handlers (shortcuts keep working, a scan typed here reaches the buffer).
    std::function<bool(int key, Qt::KeyboardModifiers mods)> MainKeyDown;
    std::function<bool(QChar c)> MainKeyPress;
    std::function<bool()> ScanRunning;

    void edDoubleClick(QLineEdit* ed);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TColor color_;
    bool KeyEvent(QKeyEvent* e);
};
