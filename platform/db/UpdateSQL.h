#pragma once
// Statements that write a query's rows: insert, modify and delete with :OLD_
// parameters for the stored values, and refresh to re-read the row.
#include "platform/core/StringList.h"

class TZUpdateSQL {
public:
    TStringList InsertSQL;
    TStringList ModifySQL;
    TStringList DeleteSQL;
    TStringList RefreshSQL;
};
