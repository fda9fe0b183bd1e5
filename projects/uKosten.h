#pragma once
// Cost offers and orders of a project or device (kosten) and their positions
// (kostenpos), without widgets: the two lists with their record rules, the
// cost total, the order-number series and the maintenance interval. The
// project page and the device page each make one TKostList for their twin.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class TDataSet;
class TField;
class TZConnection;
class TZQuery;
struct TProjTwin;

// ---- order numbers ----------------------------------------------------------

// The param rows of the order-number series.
enum class TAuftragSerie { Kosten = 15, Projekt = 16, Geraet = 21 };
// Takes the next number of a series (the row is created with its default
// format when missing). The counter moves in one transaction whatever the
// caller does with the number afterwards.
QString NextAuftragNr(TZConnection* connection, TAuftragSerie serie, const QDateTime& now = QDateTime::currentDateTime());
// Writes the next number into an empty `Auftrag` of the dataset's current row
// (edit state, not posted). Nothing and no number taken when the row already
// has one, the list is closed or empty, read-only, or the row is frozen at a
// version. True when a number was written.
bool AssignAuftragNr(TDataSet* dataset, TZConnection* connection, TAuftragSerie serie);

// ---- maintenance interval ---------------------------------------------------

// Unit letter (D/T, W, M, J/Y) and a count above 0; anything else is invalid.
bool IntervallValid(const QString& intervall);
// The next maintenance date one interval after `from`; the day is limited to
// the length of the target month. Empty for an invalid interval.
std::optional<QDate> NextWartung(const QString& intervall, const QDate& from);

// ---- cost total and positions -----------------------------------------------

// Sum of the positions' VPSum less the cost's discount in percent.
double KostenSumme(TZConnection* connection, qint64 kostenId, const QVariant& rabatt);
// The next free position number of a cost: the highest saved one plus 1.
qint64 NextKostenPosNr(TZConnection* connection, qint64 kostenId);
// VPSum := Menge x VPreis less Rabatt while the position is edited.
void CalcKostenPosSumme(TDataSet* position);

// Part chosen for a position (cboPKPBauteilChange): name and part written; a
// part with exactly one variant takes it. Returns the variant taken (0: none).
qint64 KostPosSetPart(TDataSet* position, TZConnection* connection, qint64 partId, const QString& partName);
// Variant chosen (cboPKPCaseChange): its name, barcode, article number, sales
// price and kind are copied and the line sum computed.
void KostPosSetVariant(TDataSet* position, TZConnection* connection, qint64 variantId, const QString& partName);

// Price from the part (spPKPVPreisClick): the variant's current sales price
// into VPreis with the line sum, not posted. Nothing without part and
// variant. True when the price changed.
bool KostPosPriceFromVariant(TDataSet* position, TZConnection* connection);

class TKostList : public QObject {
public:
    TKostList(const TProjTwin& twin, TZConnection* connection, std::function<qint64()> ownerId, QObject* parent = nullptr);
    ~TKostList() override;

    const TProjTwin& Twin;
    TZConnection* const Conn;
    std::unique_ptr<TZQuery> q;     // qPKost / qPGKost
    std::unique_ptr<TZQuery> qPos;  // qPKostPos / qPGKostPos, the positions of the current cost

    qint64 OwnerID() const { return ownerId_ ? ownerId_() : 0; }
    qint64 CostID() const;
    // DoOpenKosten / DoOpenPGKosten: the owner's costs by name, the row kept.
    void DoOpen();
    // Opens the positions of the current cost when it changed (force: always).
    void PosDoOpen(bool force = false);
    // Writes the cost total into the current cost; posts it when it was not
    // being edited (the positions' after-post rule).
    void WriteTotal();

    // Positions commands of the export menu.
    void RenumberPositions();                   // mnPKPNrClick
    void RefreshPositionPrices();               // mnPKPVPreisClick
    // mnPKPProjPosClick: the owner's bill of materials (the shown list) into
    // positions of the current cost; single: one new position per line.
    void TakeProjectPositions(TDataSet* projectPositions, bool single);

    QString TabCaption = QStringLiteral("Kostenvoranschlag");  // title of the duplicate-name warning
    // Hooks of the page.
    std::function<void()> AfterChange;     // cost list posted, cancelled, deleted, opened
    std::function<void()> AfterPosChange;  // position list the same
    std::function<void()> NameMissing;     // an empty position name: show the positions page
    std::function<void()> AfterDoOpen;     // the list was opened for the owner
    std::function<void()> AfterCostWrite;  // a cost was posted, cancelled or deleted

private:
    void Bind();
    void BindPos();
    void BeginPosTx();
    void CommitPosTx();
    void RollbackPosTx();
    std::function<qint64()> ownerId_;
    qint64 posCost_ = -1;       // the cost the positions were opened for
    qint64 proposedNr_ = 0;     // the number a new position was given
    bool posTx_ = false;        // a position post holds its transaction
};
