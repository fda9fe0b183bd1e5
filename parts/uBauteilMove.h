#pragma once
// Moving, copying and merging records across their parents, without widgets:
// a variant to another part, a position to another project or device, an
// address into another, a contact to another address, a variant merged into
// another, and a part copied with its variants. Each action runs in one
// transaction (the caller's when it has one): a failure part-way leaves every
// row as it was. All values are bound.
#include <QString>

class TZConnection;

// Variant V of part P to part N: its stock rows, variant-level supplier rows,
// movements, orders, project and device rows, project versions and documents,
// single devices, cost lines and parts-exchange rows follow it. Supplier rows
// of the part as a whole stay with P.
void BauteilVarianteMove(TZConnection* db, qint64 fromPart, qint64 variant, qint64 toPart);

// A project or device position to another project or device.
void PositionMove(TZConnection* db, qint64 position, qint64 project);

// Address A into address B: every table's Adr_ID of A becomes B, A's
// contacts become B's, and A itself a contact of B.
void AdrMove(TZConnection* db, qint64 from, qint64 into);

// Contact C to another address; address -1 makes it an address of its own.
void ContactMove(TZConnection* db, qint64 contact, qint64 address);

// Copies one row of a table (positions, contacts) under another parent:
// every value but the key, GUID, change stamp and pictures. Returns the new ID.
qint64 CopyRowToParent(TZConnection* db, const QString& table, qint64 id, const QString& parentColumn,
                       qint64 parent);

// Variant S merged into variant T of part N: S's stock rows and movements go
// to T; each supplier row of S that T lacks (same supplier, order number and
// quantities, not deleted) moves to T, the others are dropped and the order
// lines naming them name T's equal row instead; every other table with both a
// variant and a part column follows; S is deleted with its pictures.
void BauteilVarianteMerge(TZConnection* db, qint64 source, qint64 target, qint64 targetPart);

// The first free copy name: "X (copy)", then "X (copy 1)", "X (copy 2)" ...
QString BauteilCopyName(TZConnection* db, const QString& name);

// Copies part P under its free copy name with a copy of its picture set, and
// its variants without pictures, barcodes and booked-out totals; stock,
// suppliers, orders and movements stay with P. Returns the new part's ID.
qint64 BauteilCopyWithVariants(TZConnection* db, qint64 partId);
