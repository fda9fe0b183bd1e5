/*
 * Keeps caption overrides in the table translate and feeds them to a form through the same path as
 * a language file. Loading turns the matching rows into name=value lines and hands them to
 * ApplyLangForm, so its key and unescape rules apply here too. Texts must therefore be stored
 * already escaped; StoreTranslateText writes them as given.
 */
#include "settings/uLangFormDB.h"

#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "settings/uLangForm.h"

#include <QWidget>

QString CurrentColumn(int kind) { return SQLColumnName(kind, QStringLiteral("Current")); }

void LoadLangFormDB(QWidget* form, TZConnection* connection, int kind)
{
    if (!form || !connection) return;
    const QString c = CurrentColumn(kind);
    auto q = CreateROQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT * FROM translate WHERE NOT(") + c + QStringLiteral(" IS NULL) AND NOT(") + c +
                   QStringLiteral("= :Bez )\n AND SWTyp=1 AND BezName LIKE :Bez2 ") + LikeEscapeClause(kind));
    // Bound as an empty text: a null string would bind NULL and match nothing.
    q->ParamByName(QStringLiteral("Bez"))->SetAsString(QStringLiteral(""));
    // LikeEscape makes wildcards in the form name literal. For a form frmA the pattern frmA.%
    // takes frmA.x but neither frmAB.x nor the bare key frmA, so a window title is not read from
    // here.
    q->ParamByName(QStringLiteral("Bez2"))->SetAsString(LikeEscape(form->objectName()) + QStringLiteral(".%"));
    q->Open();
    TStringList lines;
    for (; !q->Eof(); q->Next())
        lines.Add(q->FieldByName(QStringLiteral("BezName"))->AsString() + QLatin1Char('=') +
                  q->FieldByName(QStringLiteral("Current"))->AsString());
    q->Close();
    if (lines.Count() > 0) ApplyLangForm(form, lines);
}

void StoreTranslateText(TZConnection& db, const QString& key, const QString& text)
{
    auto q = CreateQuery(&db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM translate WHERE SWTyp=1 AND BezName=:Bez"));
    q->ParamByName(QStringLiteral("Bez"))->SetAsString(key);
    q->Open();
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("SWTyp"))->SetAsInteger(1);
        q->FieldByName(QStringLiteral("BezName"))->SetAsString(key);
    } else {
        q->Edit();
    }
    // Storing an empty text leaves the row in place, and LoadLangFormDB then passes over it.
    q->FieldByName(QStringLiteral("Current"))->SetAsString(text);
    q->Post();
    q->Close();
}

QString CaptionEscape(const QString& text)
{
    QString s = text;
    // Backslashes first, or the ones added below would be doubled. A line feed becomes \n alone
    // here, where LangEscape writes \r\n.
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

QString CaptionUnescape(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return s;
}
