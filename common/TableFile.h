#pragma once
// The layout store ("Tables.txt"): sort orders and column layouts of a form's
// queries, and window positions. Lines "key=value", UTF-8 with byte-order
// mark; keys compared without case. Sizes are stored at the design
// resolution and converted from and to the screen's.
#include <QRect>
#include <QString>
#include <QVector>

class QWidget;
class TDataSet;

// What the file keeps of a query: the form maps its datasets to this and back.
struct TLayoutField {
    QString name;
    int displayWidth = 0;
    bool visible = true;
};
struct TLayoutQuery {
    QString name;
    int tag = 0;  // negative: not saved
    QString sortedFields;  // "A;B"
    int sortType = 0;  // 0 ascending, 1 descending, 2 none
    QVector<TLayoutField> fields;  // in field order; LoadTableFile reorders them
};

// designPpi / screenPpi 0: the program's design resolution / the screen's.
void LoadTableFile(const QString& formName, QVector<TLayoutQuery>& queries, const QString& fileName,
                   bool loadSort, int designPpi = 0, int screenPpi = 0);
void SaveTableFile(const QString& formName, const QVector<TLayoutQuery>& queries, const QString& fileName,
                   bool saveSort, int designPpi = 0, int screenPpi = 0);

// The same for a form's datasets (sort order with its type, field order,
// display widths and visibility). A dataset that has no fields yet (not
// opened since it was made) gets its columns when it is first opened.
void LoadTableFile(const QString& formName, const QVector<TDataSet*>& queries, const QString& fileName,
                   bool loadSort);
void SaveTableFile(const QString& formName, const QVector<TDataSet*>& queries, const QString& fileName,
                   bool saveSort);

// Window states as stored: 0 normal, 2 maximised, 3 full screen.
int FormWindowStateCode(const QWidget* form);
void SetFormWindowStateCode(QWidget* form, int state);
int FormMonitorNumber(const QWidget* form);

// The "FormPos" value of normal bounds, a state and a monitor number.
QString FormBoundsStr(const QRect& normalBounds, int state, int monitor, int designPpi = 0, int screenPpi = 0);
// Places the form by a "FormPos" value; true when it lands on another monitor
// than the primary one (the state is then left for the caller to apply).
bool SetFormBoundsStr(QRect& rect, QWidget* form, int& state, const QString& text, int designPpi = 0,
                      int screenPpi = 0);
// Moves a form in normal state back into the work area of its monitor.
void KeepFormOnScreen(QWidget* form);
QRect KeepRectInArea(QRect bounds, const QRect& area);
