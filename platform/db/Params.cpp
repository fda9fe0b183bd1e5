#include "platform/db/Params.h"

#include "platform/core/Exceptions.h"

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
        std::shared_ptr<TParam> keep;
        for (const auto& p : items_)
            if (p->Name().compare(n, Qt::CaseInsensitive) == 0) keep = p;
        next.push_back(keep ? keep : std::make_shared<TParam>(n));
    }
    items_ = next;
}

QString ParseSqlParams(const QString& sql, QStringList* names)
{
    return ParseSqlParams(sql, names, [](int, const QString&) { return QStringLiteral("?"); });
}

QString ParseSqlParams(const QString& sql, QStringList* names,
                       const std::function<QString(int occurrence, const QString& name)>& replacement)
{
    int occurrence = 0;
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted text or identifier: copied as it is, doubled quotes included.
            out += c;
            ++i;
            while (i < n) {
                out += sql[i];
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        out += sql[++i];
                    } else {
                        break;
                    }
                } else if (sql[i] == QLatin1Char('\\') && c == QLatin1Char('\'') && i + 1 < n) {
                    // Servers that escape with a backslash: never end the text on \'.
                    out += sql[++i];
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) out += sql[i++];
            if (i < n) out += sql[i];
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {  // PostgreSQL cast
                out += QLatin1String("::");
                ++i;
                continue;
            }
            if (i + 1 < n && sql[i + 1] == QLatin1Char('=')) {  // assignment operator
                out += c;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            if (j > i + 1) {
                const QString name = sql.mid(i + 1, j - i - 1);
                if (names) names->append(name);
                out += replacement(occurrence++, name);
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}
