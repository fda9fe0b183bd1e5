#pragma once
// The rules of the 2048 game without widgets: one step of a move, the end of
// the game, and the best score in param row 101.
#include <QString>
#include <array>
#include <vector>

class TZConnection;

// Directions: 0 left, 1 up, 2 right, 3 down. Cell (row r, column c) is r*4 + c.
struct T2048Board {
    std::array<int, 16> Cells{};   // tile values, 0 empty
    std::array<int, 4> Limits{};   // per line: the first source cell a merge left open
    bool StepPending = false;      // a tile moved in the last step: the move goes on
    int Score = 0;
};

// One step of a move: every tile moves at most one cell; a merged tile does
// not merge again in the same move. Returns whether a tile moved (the step
// flag); the cells that merged go into merged.
bool CalcMove(T2048Board& board, int dir, std::vector<int>* merged = nullptr);
// Runs the steps of one move to its end; returns whether anything moved.
bool RunMove(T2048Board& board, int dir);
// No empty cell and no two equal values side by side in a row or column.
bool GameOver(const std::array<int, 16>& cells);

// The stored best score (row 101: ValInt, ValText the player); 0 when none.
int Read2048Best(TZConnection* db, QString* player = nullptr);
// Stores best when it beats the stored one: the line "best user" goes on top
// of the history in ValMemo. Returns whether it wrote.
bool Save2048Best(TZConnection* db, int best, const QString& user);
