#pragma once
// What the parts page does when the rest of the program changes under it.
class TPartsPage;

// The read-only switch changed: the page's buttons and combos, the variants'
// technical data and the type tree's menu follow it.
void PartsPageReadOnlyChanged(TPartsPage* page);
// After a part or variant was deleted: the open lists of orders, projects,
// devices, their positions, versions, documents and costs, and the single devices are read again.
void RefreshUsersOfPart();
