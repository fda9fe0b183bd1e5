#pragma once
// Lists of the parts tab that other areas fill: when set, the list of the
// project positions that use the current part opens through this hook,
// preselecting a variant (0 none).
#include <QtGlobal>
#include <functional>

class TPartsPage;

std::function<void(TPartsPage* page, qint64 variant)>& DoOpenBProjektHook();
