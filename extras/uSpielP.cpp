/*
 * Keeps the state of a peg solitaire game and stores its best result in the param table. The
 * geometry functions convert between hole numbers and grid cells, and from them a jump table is
 * built once, which Click consults for each try. The game keeps one open record at the end of its
 * history, holding the from-hole of the next jump; a jump completes it and opens another, and
 * undoing steps back to the one before. The best result is read and saved apart from the game.
 */
#include "extras/uSpielP.h"

#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {

constexpr int kParNr = 102;

// Top-left cell of the blocks, in numbering order.
constexpr int kBlockRow[5] = {0, 5, 5, 5, 10};
constexpr int kBlockCol[5] = {5, 0, 5, 10, 5};

// For hole 63 in cell (7,7), up is hole 58 at index 0 and landing hole 53 at index 4. Going
// through grid cells lets jumps cross from block to block. Both numbers are set or both stay 0.
TSpielPJumps BuildJumps()
{
    TSpielPJumps t{};
    constexpr int dr[4] = {-1, 0, 1, 0}, dc[4] = {0, 1, 0, -1};  // up, right, down, left
    for (int hole = 1; hole <= kSpielPHoles; ++hole) {
        const int r = SpielPRow(hole), c = SpielPColumn(hole);
        for (int d = 0; d < 4; ++d) {
            const int over = SpielPHole(r + dr[d], c + dc[d]);
            const int to = SpielPHole(r + 2 * dr[d], c + 2 * dc[d]);
            if (over && to) {
                t[size_t(hole)][size_t(d)] = over;
                t[size_t(hole)][size_t(d + 4)] = to;
            }
        }
    }
    return t;
}

}  // namespace

// The inverse of SpielPRow and SpielPColumn. Cell (7,7) lies in block 2 at (2,2), so it is 2 * 25
// + 2 * 5 + 2 + 1 = 63.
int SpielPHole(int row, int column)
{
    for (int b = 0; b < 5; ++b) {
        const int r = row - kBlockRow[b], c = column - kBlockCol[b];
        if (r >= 0 && r < 5 && c >= 0 && c < 5) return b * 25 + r * 5 + c + 1;
    }
    return 0;
}

// The hole must be in 1..125; other numbers index outside the block tables or give a wrong cell.
int SpielPRow(int hole) { return kBlockRow[(hole - 1) / 25] + ((hole - 1) % 25) / 5; }
int SpielPColumn(int hole) { return kBlockCol[(hole - 1) / 25] + (hole - 1) % 5; }

const TSpielPJumps& SpielPJumps()
{
    static const TSpielPJumps table = BuildJumps();
    return table;
}

void TSpielPGame::Neu()
{
    stone_.fill(true);
    // Index 0 stands for "no hole" and must never hold a stone.
    stone_[0] = false;
    stone_[kSpielPCentre] = false;
    selected_ = 0;
    undoMark_ = 0;
    left_ = kSpielPHoles - 1;
    moves_ = 0;
    history_.assign(1, TSpielPMove{});
}

// Opens the record of the next jump, or changes its from-hole when another stone is selected
// before jumping.
void TSpielPGame::SetFrom(int hole)
{
    if (history_.size() <= size_t(moves_)) history_.resize(size_t(moves_) + 1);
    history_[size_t(moves_)] = TSpielPMove{hole, 0, 0};
}

int TSpielPGame::Glyph(int hole) const
{
    if (Stone(hole)) return hole == selected_ ? 2 : 1;
    // The undo mark shows on an empty hole only; a stone's picture comes first.
    return hole == undoMark_ ? 3 : 0;
}

bool TSpielPGame::Click(int hole)
{
    if (hole < 1 || hole > kSpielPHoles) return false;
    undoMark_ = 0;
    if (stone_[size_t(hole)]) {
        selected_ = hole;
        SetFrom(hole);
        return false;
    }
    // From here on the hole is empty. A click that allows no jump keeps the selection.
    if (!selected_) return false;
    const auto& row = SpielPJumps()[size_t(selected_)];
    for (int d = 0; d < 4; ++d) {
        const int over = row[size_t(d)], to = row[size_t(d + 4)];
        if (to != hole || !over || !stone_[size_t(over)]) continue;
        stone_[size_t(over)] = false;
        stone_[size_t(selected_)] = false;
        stone_[size_t(to)] = true;
        // The open record is completed before moves_ goes up, since it sits at the old index.
        history_[size_t(moves_)] = TSpielPMove{selected_, over, to};
        ++moves_;
        --left_;
        // The stone stays selected at its landing hole, so the next click can jump on with it.
        selected_ = to;
        SetFrom(to);
        return true;
    }
    return false;
}

bool TSpielPGame::Zurueck()
{
    if (moves_ == 0) return false;
    undoMark_ = 0;
    --moves_;
    // A copy, because the record is overwritten below.
    const TSpielPMove m = history_[size_t(moves_)];
    stone_[size_t(m.To)] = false;
    undoMark_ = m.To;
    stone_[size_t(m.Over)] = true;
    stone_[size_t(m.From)] = true;
    selected_ = m.From;
    // Drops the open record behind the undone jump, so the undone jump's place becomes the open
    // one again.
    history_.resize(size_t(moves_) + 1);
    history_[size_t(moves_)] = TSpielPMove{m.From, 0, 0};
    ++left_;
    return true;
}

int ReadSpielPBest(TZConnection* db)
{
    if (!db || !db->Connected()) return kSpielPHoles - 1;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=:ParNr"));
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(kParNr);
    q->Open();
    if (q->IsEmpty() || q->FieldByName(QStringLiteral("ValInt"))->IsNull()) return kSpielPHoles - 1;
    return q->FieldByName(QStringLiteral("ValInt"))->AsInteger();
}

// Writes best without comparing it with the stored value; that decision is the caller's.
void SaveSpielPBest(TZConnection* db, int best)
{
    if (!db || !db->Connected()) return;
    auto q = CreateQuery(db);  // the generic before-post stamps the row
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=:ParNr"));
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(kParNr);
    q->Open();
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetValue(kParNr);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("SpielP"));
    } else {
        q->Edit();
    }
    q->FieldByName(QStringLiteral("ValInt"))->SetValue(best);
    q->Post();
    q->Close();
}
