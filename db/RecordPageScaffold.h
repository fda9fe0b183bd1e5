#pragma once
// The frame the record pages share: the bar Neu, Kopie, Speichern, Abbruch,
// Löschen, Drucken (its first five run the record toolbar's actions), the
// quick search, and the list over its detail panel. A page adds its own
// buttons, filters and panels to what this builds.
#include <QString>
#include <functional>
#include <initializer_list>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TDataSource;
class TDBGrid;

// Caption and hint of each record button.
struct TRecordButtonTexts {
    QString NewCaption = QStringLiteral("Neu"), NewHint = QStringLiteral("Neuer Datensatz");
    QString CopyCaption = QStringLiteral("Kopie"), CopyHint = QStringLiteral("Kopiere Datensatz");
    QString SaveCaption = QStringLiteral("Speichern"), SaveHint = QStringLiteral("Speichere Datensatz");
    QString AbortCaption = QStringLiteral("Abbruch"), AbortHint = QStringLiteral("Eingabe abbrechen");
    QString DeleteCaption = QStringLiteral("Löschen"), DeleteHint = QStringLiteral("Lösche Datensatz");
    QString PrintCaption = QStringLiteral("Drucken"), PrintHint = QStringLiteral("Drucken");
};

// A list over its detail panel, in a vertical splitter.
struct TGridOverDetail {
    QSplitter* Split = nullptr;
    TDBGrid* Grid = nullptr;
    QWidget* Detail = nullptr;
};

class TRecordPageScaffold {
public:
    // The bar as the next row of `column`, its buttons children of `parent`
    // named prefix + "New", "Copy", "Save", "Abort", "Delete", "Print".
    // Drucken runs `print` (errors to the application's handler) while
    // `owner`, the page, lives.
    TRecordPageScaffold(QWidget* parent, QVBoxLayout* column, QObject* owner, const char* prefix,
                        std::function<void()> print, const TRecordButtonTexts& texts = {});
    // The column of a page that fills its tab: four pixels of margin.
    static QVBoxLayout* PageColumn(QWidget* tab);

    // The page's own buttons, after the record buttons.
    void AddButtons(std::initializer_list<QToolButton*> buttons);
    // The quick search box, sixteen pixels after the buttons.
    QLineEdit* AddQuickSearch(const char* name, int minWidth, const QString& hint);
    // The bar's spare width goes to its right end.
    void EndBar();

    // A vertical splitter below the bar taking the spare height, holding the
    // list of `source` over its detail panel.
    TGridOverDetail AddGridOverDetail(const char* splitName, const char* gridName, TDataSource* source,
                                      const char* detailName);
    // The list of `source` over its detail panel, in a splitter of the page's own.
    static TGridOverDetail GridOverDetail(QSplitter* split, const char* gridName, TDataSource* source,
                                          const char* detailName);
    // The grid of labels and fields on a detail panel.
    static QGridLayout* DetailGrid(QWidget* detail);

    QToolButton *New = nullptr, *Copy = nullptr, *Save = nullptr, *Abort = nullptr, *Delete = nullptr,
                *Print = nullptr;
    QHBoxLayout* Bar = nullptr;

private:
    QWidget* parent_;
    QVBoxLayout* column_;
};
