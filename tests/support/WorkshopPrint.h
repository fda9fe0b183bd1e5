#pragma once
// The rows the print tests need, added to a database that already has the
// program's schema: suppliers and a customer, parts with variants, packages,
// a box with stock, supplier prices, three open orders, a project with
// positions, a history entry, a knowledge entry, a cost offer, a document and
// one picture. IDs are fixed so that tests can name them.
#include <QByteArray>
#include <QtGlobal>

class TZConnection;

namespace workshop_print {
constexpr qint64 SupplierMueller = 1, SupplierSchmidt = 2, MakerVishay = 3, CustomerWeber = 4;
constexpr qint64 TypPassiv = 1, TypWiderstand = 2;
constexpr qint64 PartResistor = 10, PartCapacitor = 11, PartMcu = 12;
constexpr qint64 VariantResistor = 20, VariantCapacitor = 21, VariantMcu = 22;
constexpr qint64 Case0603 = 30, CaseTqfp = 31;
constexpr qint64 BoxRegal = 7;
constexpr qint64 StockResistor = 50, StockCapacitor = 51, StockMcu = 52;
constexpr qint64 OrderResistor = 60, OrderCapacitor = 61, OrderMcu = 62;
constexpr qint64 ProjectAmp = 70;
constexpr qint64 PosResistors = 80, PosCapacitor = 81, PosMcu = 82;
constexpr qint64 HistRepair = 90, WissenSolder = 91, CostOffer = 92, DokuManual = 95, FotoProject = 96;
}  // namespace workshop_print

void AddPrintWorkshopRows(TZConnection& connection);
// The picture stored as FotoProject (a small PNG).
QByteArray PrintWorkshopPicture();
