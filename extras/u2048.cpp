/*
 * Slides and merges tiles on a 4x4 board one cell per step, tests whether the board is stuck, and
 * keeps the best score with its history in a param row. A move is a run of CalcMove calls with the
 * same direction until one returns false; StepPending and Limits in the board carry the merge
 * state from step to step. The database functions do not touch the board.
 */
#include "extras/u2048.h"

#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {

constexpr int kParNr = 101;

int CellOf(int dir, int line, int pos) { return (dir == 0 || dir == 2) ? line * 4 + pos : pos * 4 + line; }

}  // namespace

bool CalcMove(T2048Board& b, int dir, std::vector<int>* merged)
{
    if (dir < 0 || dir > 3) return false;
    // Only the first step of a move resets the limits; a reset in a later step would let a merged
    // tile merge again.
    if (!b.StepPending) b.Limits.fill(dir < 2 ? 1 : 2);
    bool moved = false;
    const bool towardsZero = dir < 2;  // left and up move to lower positions
    for (int line = 0; line < 4; ++line) {
        const int start = b.Limits[line];
        // Walking away from the wall fills each gap before the next tile looks at it. 2 2 4 0 to
        // the left becomes 4 4 0 0 with limit 2, so the second step cannot join the two fours.
        for (int pos = start; towardsZero ? pos <= 3 : pos >= 0; pos += towardsZero ? 1 : -1) {
            const int src = CellOf(dir, line, pos);
            const int dst = CellOf(dir, line, towardsZero ? pos - 1 : pos + 1);
            if (b.Cells[src] == 0) continue;
            if (b.Cells[dst] == 0) {
                b.Cells[dst] = b.Cells[src];
                b.Cells[src] = 0;
                moved = true;
            } else if (b.Cells[dst] == b.Cells[src]) {
                b.Cells[dst] *= 2;
                b.Score += b.Cells[dst];
                b.Cells[src] = 0;
                moved = true;
                // The merged tile stays out of reach for the rest of the move.
                b.Limits[line] = towardsZero ? pos + 1 : pos - 1;
                if (merged) merged->push_back(dst);
            }
        }
    }
    b.StepPending = moved;
    return moved;
}

bool RunMove(T2048Board& b, int dir)
{
    b.StepPending = false;
    bool any = false;
    while (CalcMove(b, dir)) any = true;
    return any;
}

bool GameOver(const std::array<int, 16>& cells)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The right and lower neighbours are enough, as each pair is met from its left or
            // upper cell.
            const int v = cells[size_t(r * 4 + c)];
            if (v == 0) return false;
            if (c < 3 && cells[size_t(r * 4 + c + 1)] == v) return false;
            if (r < 3 && cells[size_t((r + 1) * 4 + c)] == v) return false;
        }
    return true;
}

int Read2048Best(TZConnection* db, QString* player)
{
    if (!db) return 0;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=:ParNr"));
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(kParNr);
    q->Open();
    if (q->IsEmpty()) return 0;
    if (player) *player = q->FieldByName(QStringLiteral("ValText"))->AsString();
    return q->FieldByName(QStringLiteral("ValInt"))->AsInteger();
}

bool Save2048Best(TZConnection* db, int best, const QString& user)
{
    // Read-only mode keeps the database as it is: the game is played, its best score not kept.
    if (!db || db->ReadOnly) return false;
    TTransactionGuard tx(db);
    // Through a dataset, so the generic before-post stamps GUID and change time.
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=:ParNr"));
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(kParNr);
    q->Open();
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetValue(kParNr);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("Spiel2048"));
    }
    const bool better = q->FieldByName(QStringLiteral("ValInt"))->AsInteger() < best;
    if (better) {
        // Append has already opened a new row for writing; only a found row needs Edit.
        if (q->State() == dsBrowse) q->Edit();
        // Newest first, one line each.
        const QString memo = q->FieldByName(QStringLiteral("ValMemo"))->AsString();
        const QString line = QString::number(best) + QLatin1Char(' ') + user;
        q->FieldByName(QStringLiteral("ValInt"))->SetValue(best);
        q->FieldByName(QStringLiteral("ValText"))->SetAsString(user);
        q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(memo.isEmpty() ? line : line + QStringLiteral("\r\n") + memo);
    }
    // A row appended above is posted even when the score is not better; a found row with an
    // unbeaten score is still in browse state and stays unwritten.
    if (q->State() != dsBrowse) q->Post();
    q->Close();
    tx.Commit();
    return better;
}
