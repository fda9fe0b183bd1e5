#pragma once
// Tfrm2048: the 4x4 sliding-tile game. A move runs as steps, one per tick of
// a 40 ms timer; keys pressed meanwhile wait in a short queue.
#include "extras/u2048.h"
#include "platform/forms/Form.h"

#include <QList>
#include <QPair>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

class Tfrm2048 : public TForm {
public:
    explicit Tfrm2048(QWidget* owner, TZConnection* db);

    void btnStartClick();
    void FormKeyDown(int key);
    void tmrTimer();
    bool AddNew();
    void StartMove(int dir);
    void SetFieldColor();

    // The board as the game holds it (read by the page and its tests).
    T2048Board Board;
    int BestScore = 0;
    // Random number 0..n-1; tests replace it.
    std::function<int(int)> Random;

    std::array<QLabel*, 16> pan;
    QLabel* lbScore;
    QLabel* lbScoreMax;
    QLabel* panEnde;
    QPushButton* btnStart;
    QTimer* tmr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Step();
    void ShowCells();
    QRect CellRect(int cell) const;
    TZConnection* db_;
    int dir_ = -1;
    bool moveFlag_ = false;
    QList<QPair<QChar, int>> anim_;
    QList<int> keys_;
};
