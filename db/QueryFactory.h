#pragma once
// Short-lived queries with the generic dataset handlers attached, and the small
// SQL helpers every unit uses: statement runner, refresh keeping the row,
// existence tests per kind, one-row limit, case-free sort, column lists.
#include "platform/db/Query.h"

#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TZConnection;
class TStringList;

// The generic open and post handlers, filled in by whoever owns them. Empty
// members leave the queries without that handler.
struct TGenericQueryHandlers {
    std::function<void(TDataSet*)> BeforeOpen;
    std::function<void(TDataSet*)> BeforePost;
};
void SetGenericQueryHandlers(const TGenericQueryHandlers& handlers);
const TGenericQueryHandlers& GenericQueryHandlers();

// The program's main connection, used when a factory call names none.
void SetDefaultConnection(TZConnection* connection);
TZConnection* DefaultConnection();

// Owned by the caller; freed when the pointer goes.
std::unique_ptr<TZQuery> CreateQuery(TZConnection* connection = nullptr);
std::unique_ptr<TZReadOnlyQuery> CreateROQuery(TZConnection* connection = nullptr);
// Attaches the generic open (and, when asked, post) handler to a query.
void AttachGenericHandlers(TZAbstractQuery& query, bool withPost);

// Runs one statement without rows; an empty text runs the query's own SQL.
void SQLExecute(TZAbstractQuery& query, const QString& sql = {});
// Re-reads an open dataset with rows and returns to the row of the same ID.
void RefreshQuery(TDataSet* dataset);

bool TableExists(TZAbstractQuery& query, const QString& table, int kind);
bool TableFieldExists(TZAbstractQuery& query, const QString& table, const QString& column, int kind);
// "index;UNIQUE;col;col2;" of an index on the column; MS SQL kinds only, else empty.
QString IndexFieldExists(TZAbstractQuery& query, const QString& table, const QString& column, int kind);
// The statement text IndexFieldExists opens first (bound :Tab and :Col).
QStringList IndexFieldExistsSQL();

void GetViewList(TZAbstractQuery& query, TStringList& list, int kind);
void GetFunctionList(TZAbstractQuery& query, TStringList& list, int kind);

void SQLAddLimit1RO(TZAbstractQuery& query, int kind);
void SQLAddLimit1(TZAbstractQuery& query, int kind);
QString SQLSortNoCase(int kind, const QString& column);

// " p`ID`, p`IDGUID`, ..." of a table, quoted with the connection's identifier quote.
QString GetFieldList(const QString& table, const QString& prefix, TZConnection* connection = nullptr);
void GetFieldList2(const QString& table, const QString& prefix, TStringList* list,
                   TZConnection* connection = nullptr);

void VaccumDB(TZAbstractQuery& query, int kind);
