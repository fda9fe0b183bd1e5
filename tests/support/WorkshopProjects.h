#pragma once
// Projects or devices with a tree, version rows, versioned positions and
// positions for the filters and sums, added to a workshop database. Built for
// one kind (projects or devices) so the twins are tested by the same code.
//
//   tree:      A -> B -> C, C' a stored version row of C, X (the other kind) under A
//   versions:  v1 < v2 (projektversion rows of B)
//   B's positions (version model):
//     r1 open, never stamped; r2 stamped v1 and changed (copy c2 keeps v1);
//     r3 deleted after v1 (copy c3 keeps v1); r4 added after v1, stamped v2 (Menge 2, a picture)
//   A's positions (filters and sums), all open:
//     s1 Menge 2  GPreis 2  Status 1    SMD 1 Top 1 Variante "A"    variant PT-1 (group G)
//     s2 Menge 3  GPreis 6  Status 5    SMD 0 Top 1 Variante "A|B"
//     s3 Menge 4  GPreis 4  Status 6    SMD 1 Top 0 Variante "B"
//     s4 Menge 5  GPreis 10 Status 7    SMD 0 Top 0 Variante NULL
//     s5 Menge 1  GPreis 1  Status NULL SMD 1 Top 1 Variante "AB"
//     s6 Menge 7  GPreis 7  Status 2    SMD 0 Top 1 Variante "50%"  variant PT-2 (group G), Verwandt 1
//     s7 Menge 9  GPreis 9  Status 3    SMD 1 Top 1 Variante "A_"   variant PT-2, Verwandt 0
#include "projects/uProjekt.h"

#include <QtGlobal>

class TZConnection;
class TfrmMain;
class TProjPage;

struct TWorkshopProjIds {
    qint64 a = 0, b = 0, c = 0, cCopy = 0, other = 0;
    qint64 v1 = 0, v2 = 0;
    qint64 r1 = 0, r2 = 0, c2 = 0, r3 = 0, c3 = 0, r4 = 0, r4Foto = 0;
    qint64 s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    qint64 partPT = 0, varPT1 = 0, varPT2 = 0;
};

TWorkshopProjIds AddWorkshopProjects(TZConnection& db, const TProjTwin& twin);

// Versions and copies: "Alpha" of the kind (open, with a picture) whose newest
// version is "1.0.9" (name "1.0.9", revision "B"), with five open positions
// o1..o5 and two positions f1, f2 frozen in 1.0.9; a row "Alpha (copy)" of the
// other kind; Alpha's offers "Angebot" (two cost positions, the first with a
// picture) and "angebot (copy)".
struct TWorkshopVersIds {
    qint64 alpha = 0, v109 = 0, alphaFoto = 0, otherCopy = 0;
    qint64 o[5]{}, f[2]{};
    qint64 offer = 0, offerCopy = 0, offerPos1 = 0, offerPos2 = 0, offerPosFoto = 0;
};
TWorkshopVersIds AddWorkshopVersions(TZConnection& db, const TProjTwin& twin);

// A part "Einzelteil" with exactly one variant "ET-1" (barcode, article numbers),
// for the part choice of a version that takes the only variant at once.
struct TWorkshopSinglePart {
    qint64 part = 0, variant = 0;
};
TWorkshopSinglePart AddWorkshopSinglePart(TZConnection& db);

// Shows the twin's page of the main window (tab "Projekt - F3", then the
// projects or devices page) and returns it.
TProjPage* ShowTwinPage(TfrmMain* m, const TProjTwin& twin);
// Selects the tree node of owner `id` on the page, as a click would, and lets the list follow.
void SelectTwinNode(TProjPage* page, qint64 id);
