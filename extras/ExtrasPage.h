#pragma once
// The extras: calculators, serial terminal and the MP3 collection.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QWidget;

class TExtrasPage : public QObject {
public:
    TExtrasPage(QWidget* tabExtraCalc, QWidget* tabExtraTerminal, QWidget* tabExtraMP3, QObject* parent);

    QWidget* const tabExtraCalc;
    QWidget* const tabExtraTerminal;
    QWidget* const tabExtraMP3;
};
