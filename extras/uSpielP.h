#pragma once
// The rules of peg solitaire on the large cross of 125 holes, without
// widgets: the holes and their jumps, selecting, jumping and undoing, and the
// best result (fewest stones left) in param row 102.
#include <array>
#include <vector>

class TZConnection;

// The cross of five 5x5 blocks on a 15x15 grid: top, left, centre, right,
// bottom; holes numbered 1..125 block by block, row by row.
constexpr int kSpielPHoles = 125;
constexpr int kSpielPCentre = 63;
// Hole number of a grid cell, 0 where the board has no hole.
int SpielPHole(int row, int column);
int SpielPRow(int hole);
int SpielPColumn(int hole);

// Per hole: the four holes jumped over, then the four landing holes, in the
// order up, right, down, left; 0 where the board ends.
using TSpielPJumps = std::array<std::array<int, 8>, kSpielPHoles + 1>;
const TSpielPJumps& SpielPJumps();

struct TSpielPMove {
    int From = 0, Over = 0, To = 0;
};

class TSpielPGame {
public:
    TSpielPGame() { Neu(); }
    // Every hole a stone but the centre; no selection, no moves.
    void Neu();
    // A click on a hole: selects a stone, or jumps the selection into this
    // empty hole. True when a jump was made.
    bool Click(int hole);
    // Takes the last jump back; false at the start.
    bool Zurueck();

    bool Stone(int hole) const { return hole >= 1 && hole <= kSpielPHoles && stone_[size_t(hole)]; }
    int Selected() const { return selected_; }
    int UndoMark() const { return undoMark_; }
    int StonesLeft() const { return left_; }
    int MoveCount() const { return moves_; }
    const std::vector<TSpielPMove>& History() const { return history_; }
    // The picture of a hole: 0 empty, 1 stone, 2 selected stone, 3 an undone landing hole.
    int Glyph(int hole) const;

private:
    void SetFrom(int hole);
    std::array<bool, kSpielPHoles + 1> stone_{};
    int selected_ = 0;
    int undoMark_ = 0;
    int left_ = 0;
    int moves_ = 0;
    std::vector<TSpielPMove> history_;  // history_[moves_] holds the from-hole of the next jump
};

// The stored best result; 124 when there is none.
int ReadSpielPBest(TZConnection* db);
// Writes best into row 102 (created when missing, ParName "SpielP").
void SaveSpielPBest(TZConnection* db, int best);
