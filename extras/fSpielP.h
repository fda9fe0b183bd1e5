#pragma once
// TfrmSpielP: peg solitaire on a cross of 125 holes. Borderless and olive,
// neither scaled nor translated; closing only hides it, so a game survives
// until the program ends.
#include "extras/uSpielP.h"

#include <QDialog>
#include <QIcon>
#include <array>

class QLabel;
class QPushButton;
class QToolButton;
class TZConnection;

class TfrmSpielP : public QDialog {
public:
    TfrmSpielP(QWidget* owner, TZConnection* db, bool showInfo = true);

    void Erstelle();
    void Neu();
    void SP_Click(QToolButton* button);
    void ZurueckClick();
    void NeuSpielClick();
    void EndeClick();
    void Info();
    // Ctrl+Z undo, F1 the information, F2 a new game, Esc closes; true when used.
    bool Tastatur(int key, Qt::KeyboardModifiers modifiers);

    TSpielPGame Game;
    int Best = kSpielPHoles - 1;

    std::array<QToolButton*, kSpielPHoles + 1> SP{};  // SP_1 .. SP_125
    QLabel* Noch;
    QLabel* lbBest;
    QPushButton* NeuSpiel;
    QPushButton* Zurueck;
    QPushButton* Ende;
    QPushButton* Button1;  // holds the keyboard focus, outside the visible area

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void ShowBoard();
    void ShowCounts();
    TZConnection* db_;
    std::array<QIcon, 4> glyphs_;
    QPoint dragFrom_;
};
