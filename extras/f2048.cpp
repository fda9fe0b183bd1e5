/*
 * Runs a 2048 game in a window of its own, with sixteen labels showing the values in Board. An
 * arrow key goes through FormKeyDown and StartMove to Step, which lets CalcMove shift the board
 * once; tmrTimer then advances the tile animations and calls Step again as long as dir_ holds a
 * direction. The first step that moves nothing ends the move, and if an earlier one did move
 * something, a new tile is added and the end of the game is checked. The best score is read when
 * the window is built and saved when it closes.
 */
#include "extras/f2048.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// kPitch is the tile size plus a gap of 16 pixels. The board is therefore 4 * 116 - 16 = 448
// pixels wide, an expression that returns in several places below.
constexpr int kPitch = 116, kSize = 100, kTop = 50, kLeft = 10;

// Empty when the environment does not set USER; the tooltip and the saved score then carry no
// name.
QString UserName() { return qEnvironmentVariable("USER"); }

// Values without a colour of their own, 0 among them, give an invalid QColor, which SetFieldColor
// replaces by the window's dark palette colour.
QColor TileColor(int v)
{
    switch (v) {
    case 2: return QColor(0xEE, 0xE4, 0xDA);
    case 4: return QColor(0xED, 0xE0, 0xC8);
    case 8: return QColor(0xF2, 0xB1, 0x79);
    case 16: return QColor(0xF4, 0x95, 0x63);
    case 32: return QColor(0xF6, 0x7C, 0x5F);
    case 64: return QColor(0xF6, 0x5E, 0x3B);
    case 128: return QColor(0xED, 0xCF, 0x72);
    case 256: return QColor(0xED, 0xCB, 0x61);
    case 512: return QColor(0xED, 0xC8, 0x50);
    case 1024: return QColor(0xED, 0xC5, 0x3F);
    case 2048: return QColor(0xED, 0xC3, 0x2E);
    case 4096: return QColor(0x5C, 0xE2, 0x5C);
    case 8192: return QColor(0x75, 0xEF, 0x75);
    case 16384:
    case 32768:
    case 65536: return QColor(0x40, 0x40, 0xFF);
    default: return {};
    }
}

}  // namespace

Tfrm2048::Tfrm2048(QWidget* owner, TZConnection* db) : TForm(owner, QStringLiteral("frm2048")), db_(db)
{
    setWindowFlags(Qt::Window);
    SetCaption(QStringLiteral("2048"));
    Random = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    auto* lbS = new QLabel(QStringLiteral("Score:"), this);
    lbS->setGeometry(kLeft, 12, 60, 24);
    lbScore = new QLabel(QStringLiteral("0"), this);
    lbScore->setObjectName(QStringLiteral("lbScore"));
    lbScore->setGeometry(kLeft + 60, 12, 90, 24);
    auto* lbM = new QLabel(QStringLiteral("Score Max:"), this);
    lbM->setGeometry(kLeft + 160, 12, 90, 24);
    lbScoreMax = new QLabel(QStringLiteral("0"), this);
    lbScoreMax->setObjectName(QStringLiteral("lbScoreMax"));
    lbScoreMax->setGeometry(kLeft + 250, 12, 90, 24);
    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    // As large as its caption needs in the form's font, right-aligned with the board.
    const QSize start = btnStart->sizeHint().expandedTo(QSize(90, 30));
    // The button is centred on y = 23, the middle of the score line: a height of 30 puts its top
    // at 23 - 15 = 8. qMax keeps a very tall button from starting above the window.
    btnStart->setGeometry(kLeft + 4 * kPitch - 16 - start.width(), qMax(0, 23 - start.height() / 2), start.width(), start.height());
    btnStart->setFocusPolicy(Qt::NoFocus);  // the arrow keys belong to the board
    QFont tileFont = font();
    tileFont.setPixelSize(37);
    tileFont.setBold(true);
    for (int k = 0; k < 16; ++k) {
        pan[k] = new QLabel(this);
        pan[k]->setObjectName(QStringLiteral("pan%1").arg(k + 1));
        pan[k]->setAlignment(Qt::AlignCenter);
        pan[k]->setFont(tileFont);
        pan[k]->setAutoFillBackground(true);
        pan[k]->setGeometry(CellRect(k));
    }
    // Created after the tiles, because later siblings lie on top in Qt; otherwise the board would
    // cover the word.
    panEnde = new QLabel(QStringLiteral("ENDE"), this);
    panEnde->setObjectName(QStringLiteral("panEnde"));
    QFont endFont = font();
    endFont.setPixelSize(85);
    endFont.setBold(true);
    panEnde->setFont(endFont);
    panEnde->setAlignment(Qt::AlignCenter);
    panEnde->setStyleSheet(QStringLiteral("color: navy;"));
    panEnde->setGeometry(kLeft, kTop + kPitch + 40, 4 * kPitch - 16, 120);
    panEnde->hide();
    tmr = new QTimer(this);
    tmr->setInterval(40);
    connect(tmr, &QTimer::timeout, this, [this] { tmrTimer(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    setFixedSize(2 * kLeft + 4 * kPitch - 16, kTop + 4 * kPitch);

    QString player;
    BestScore = Read2048Best(db_, &player);
    lbScoreMax->setText(QString::number(BestScore));
    lbScoreMax->setToolTip(player);
    // Needs the tiles, panEnde, lbScore, tmr and Random to be set up already, since it resets the
    // labels and draws the first two tiles.
    btnStartClick();
    FormCreated();
}

// Cells are numbered row by row from 0 to 15. Cell 6 is column 2 of row 1, so its corner is at x =
// 10 + 232 = 242 and y = 50 + 116 = 166.
QRect Tfrm2048::CellRect(int cell) const { return QRect(kLeft + (cell % 4) * kPitch, kTop + (cell / 4) * kPitch, kSize, kSize); }

void Tfrm2048::btnStartClick()
{
    // Old animations and waiting keys go before the board is emptied, so nothing of the last game
    // acts on the new one. The tiles also get their places back, as one may have been caught in
    // mid-animation.
    tmr->stop();
    anim_.clear();
    keys_.clear();
    dir_ = -1;
    Board = T2048Board{};
    for (int k = 0; k < 16; ++k) pan[k]->setGeometry(CellRect(k));
    panEnde->hide();
    lbScore->setText(QStringLiteral("0"));
    AddNew();
    AddNew();
}

bool Tfrm2048::AddNew()
{
    // Looked up first because the draw below repeats until it hits an empty cell and would never
    // end on a full board.
    bool free = false;
    for (int v : Board.Cells) free = free || v == 0;
    if (!free) return false;
    int cell;
    do cell = Random(16);
    while (Board.Cells[size_t(cell)] != 0);
    // Draws 0 to 79 give a 2 and 80 to 99 a 4, so four in five new tiles are a 2.
    Board.Cells[size_t(cell)] = Random(100) < 80 ? 2 : 4;
    // The new tile grows in from 80 pixels.
    pan[cell]->setGeometry(CellRect(cell).adjusted(10, 10, -10, -10));
    // Code A has no branch of its own in tmrTimer and falls to the last one, which adds 10 pixels
    // a tick: 80, 90, 100, finished after two ticks.
    anim_.append({QLatin1Char('A'), cell});
    tmr->start();
    SetFieldColor();
    return true;
}

void Tfrm2048::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: FormKeyDown(e->key()); return;
    default: TForm::keyPressEvent(e);
    }
}

void Tfrm2048::FormKeyDown(int key)
{
    // The direction numbers handed to CalcMove are 0 left, 1 up, 2 right and 3 down; -1 stands for
    // none, as in dir_.
    int dir = -1;
    if (key == Qt::Key_Left) dir = 0;
    else if (key == Qt::Key_Up) dir = 1;
    else if (key == Qt::Key_Right) dir = 2;
    else if (key == Qt::Key_Down) dir = 3;
    if (dir < 0) return;
    // A move starts at once only when nothing is pending, animated or waiting. Otherwise up to
    // four keys are held, and a fifth is dropped.
    if (!Board.StepPending && anim_.isEmpty() && keys_.isEmpty()) StartMove(dir);
    else if (keys_.size() < 4) keys_.append(dir);
}

void Tfrm2048::StartMove(int dir)
{
    // Records whether any step of this move has shifted something; Step needs it to tell a
    // finished move from one that was impossible.
    moveFlag_ = false;
    dir_ = dir;
    Step();
}

void Tfrm2048::Step()
{
    std::vector<int> merged;
    const bool moved = CalcMove(Board, dir_, &merged);
    for (int cell : merged) {
        // A merged tile swells and shrinks back: 104 pixels here, then 108, 104 and 100 over the
        // next three ticks through codes 1, 2 and 3.
        pan[cell]->setGeometry(CellRect(cell).adjusted(-2, -2, 2, 2));
        anim_.append({QLatin1Char('1'), cell});
    }
    ShowCells();
    if (moved) tmr->start();
    else dir_ = -1;
    // A key that cannot shift anything leaves moveFlag_ false, so it brings no new tile.
    const bool done = !moved && moveFlag_;
    moveFlag_ = moveFlag_ || moved;
    lbScore->setText(QString::number(Board.Score));
    if (Board.Score > BestScore) {
        BestScore = Board.Score;
        lbScoreMax->setText(QString::number(BestScore));
        lbScoreMax->setToolTip(UserName());
        QFont f = lbScoreMax->font();
        f.setBold(true);
        lbScoreMax->setFont(f);
    }
    if (done) {
        moveFlag_ = false;
        // The end is tested after the new tile is placed, since that tile may have taken the last
        // free cell.
        if (!AddNew()) panEnde->show();
        else panEnde->setVisible(GameOver(Board.Cells));
    }
    SetFieldColor();
}

void Tfrm2048::tmrTimer()
{
    // Runs backwards because removeAt shifts the later entries down; going forwards would skip the
    // one after a finished animation.
    for (int k = int(anim_.size()) - 1; k >= 0; --k) {
        auto& [code, cell] = anim_[k];
        QLabel* p = pan[cell];
        if (code == QLatin1Char('1')) {
            p->setGeometry(p->geometry().adjusted(-2, -2, 2, 2));
            code = QLatin1Char('2');
        } else if (code == QLatin1Char('2')) {
            p->setGeometry(p->geometry().adjusted(2, 2, -2, -2));
            code = QLatin1Char('3');
        } else if (code == QLatin1Char('3')) {
            p->setGeometry(CellRect(cell));
            anim_.removeAt(k);
        } else {
            p->setGeometry(p->geometry().adjusted(-5, -5, 5, 5));
            if (p->height() >= kSize) {
                p->setGeometry(CellRect(cell));
                anim_.removeAt(k);
            }
        }
    }
    // Comes after the loop, so a pulse started by this step gets its first change at the next
    // tick.
    if (dir_ >= 0) Step();
    if (anim_.isEmpty() && !Board.StepPending) {
        tmr->stop();
        if (!keys_.isEmpty()) StartMove(keys_.takeFirst());
    }
}

void Tfrm2048::ShowCells()
{
    for (int k = 0; k < 16; ++k) {
        const int v = Board.Cells[size_t(k)];
        pan[k]->setText(v ? QString::number(v) : QString());
    }
}

void Tfrm2048::SetFieldColor()
{
    ShowCells();
    for (int k = 0; k < 16; ++k) {
        const int v = Board.Cells[size_t(k)];
        QPalette pal = pan[k]->palette();
        const QColor c = TileColor(v);
        // An invalid colour means an empty cell or a value TileColor does not know; it is painted
        // as background.
        pal.setColor(QPalette::Window, c.isValid() ? c : palette().color(QPalette::Dark));
        pal.setColor(QPalette::WindowText, v <= 4 ? QColor(0x77, 0x6E, 0x65) : QColor(0xF9, 0xF6, 0xF2));
        pan[k]->setPalette(pal);
    }
}

void Tfrm2048::closeEvent(QCloseEvent* e)
{
    // The best score changes only in memory during play and is stored when the window closes.
    Save2048Best(db_, BestScore, UserName());
    TForm::closeEvent(e);
}
