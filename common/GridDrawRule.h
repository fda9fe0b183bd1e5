#pragma once
// A page's own column rule (brush and font of a cell) inside the shared
// drawing, so its grid keeps the shared selection colour and sort tint.
#include "platform/widgets/DBGrid.h"

#include <functional>

using TGridColumnRule = std::function<void(TField* field, TGridDrawState state, TGridCanvas& canvas)>;
std::function<void(TDBGrid*, const QRect&, int, TField*, TGridDrawState, TGridCanvas&)> SharedDrawWithRule(
    TGridColumnRule rule);
