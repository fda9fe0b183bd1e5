/*
 * Keeps a statement's named parameters and rewrites its SQL for drivers that take positional ones.
 * ParseSqlParams reports a name for each occurrence, and Rebuild reduces such a list to one TParam
 * per name, ignoring case.
 */
#include "platform/db/Params.h"

#include "platform/core/Exceptions.h"
#include "platform/db/SqlTokenizer.h"

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : items_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("Parameter \"%1\" not found").arg(name));
    return p;
}

TParam* TParams::Add(const QString& name)
{
    if (TParam* p = FindParam(name)) return p;
    items_.push_back(std::make_shared<TParam>(name));
    return items_.back().get();
}

void TParams::Rebuild(const QStringList& names)
{
    QVector<std::shared_ptr<TParam>> next;
    for (const QString& n : names) {
        bool dup = false;
        for (const auto& p : next)
            if (p->Name().compare(n, Qt::CaseInsensitive) == 0) dup = true;
        if (dup) continue;
        // A name still in use keeps its TParam object, and with it the value, the Secret flag and
        // pointers callers hold; names no longer listed go when items_ is replaced.
        std::shared_ptr<TParam> keep;
        for (const auto& p : items_)
            if (p->Name().compare(n, Qt::CaseInsensitive) == 0) keep = p;
        next.push_back(keep ? keep : std::make_shared<TParam>(n));
    }
    items_ = next;
}

QString ParseSqlParams(const QString& sql, QStringList* names, int kind)
{
    return ParseSqlParams(sql, names, [](int, const QString&) { return QStringLiteral("?"); }, kind);
}

QString ParseSqlParams(const QString& sql, QStringList* names,
                       const std::function<QString(int occurrence, const QString& name)>& replacement, int kind)
{
    int occurrence = 0;
    QString out;
    out.reserve(sql.size());
    for (const TSqlToken& t : TokenizeSql(sql, kind)) {
        if (t.kind != TSqlTokenKind::Param) {
            out += t.Text(sql);
            continue;
        }
        // mid(1) drops the colon: "a = :X OR b = :x" becomes "a = ? OR b = ?" with names X and x,
        // so binding by position needs both entries.
        const QString name = t.Text(sql).mid(1).toString();
        if (names) names->append(name);
        out += replacement(occurrence++, name);
    }
    return out;
}
