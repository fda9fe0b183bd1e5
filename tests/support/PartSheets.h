#pragma once
// The lists of the parts tab's supplier, order and project sheets, reached
// through the pages that own them.
#include "app/fMain.h"
#include "orders/OrdersPage.h"
#include "orders/PartOrdersPage.h"
#include "orders/SuppliersPage.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/BProjektList.h"
#include "projects/ProjectsPage.h"

inline TSuppliersPage* SuppliersOf(TfrmMain* m) { return m->Orders->findChild<TSuppliersPage*>(); }
inline TPartOrdersPage* PartOrdersOf(TfrmMain* m) { return m->Orders->PartOrders; }
inline TBProjektList* PartProjectsOf(TfrmMain* m) { return m->Projects->findChild<TBProjektList*>(QStringLiteral("BProjektList")); }
