/*
 * Converts the JSON text of technical data to rows and back, and maintains the list of known
 * attribute names in a param row. Parsing puts array members in one list and the rest, as text, in
 * another; an array also carries its JSON along, so that writing can restore it. A merge parses
 * both texts, lays the record's rows over the template's and writes the result. The ordered JSON
 * type is used throughout because a plain one would sort the members by name.
 */
#include "parts/uTecData.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

#include <algorithm>

using ojson = nlohmann::ordered_json;

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string Std(const QString& s) { return s.toUtf8().toStdString(); }

// Strings lose their JSON quotes, null becomes an empty text, and anything else gives its JSON
// form, such as 5 or true. WriteTecData stores rows as strings, so a number 5 comes back as "5"
// after a round trip.
QString ValueText(const ojson& v)
{
    if (v.is_string()) return Q(v.get<std::string>());
    if (v.is_null()) return {};
    return Q(v.dump(-1, ' ', false, ojson::error_handler_t::replace));
}

std::string Dump(const ojson& v) { return v.dump(-1, ' ', false, ojson::error_handler_t::replace); }

// The writer's spaced one-line form: "{ "a" : "b" }", "[ x, y ]", "{}", "[]".
std::string Spaced(const ojson& v)
{
    if (v.is_object()) {
        if (v.empty()) return "{}";
        std::string out = "{ ";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            // The key is wrapped in a JSON value so that Dump quotes and escapes it like a string.
            out += Dump(ojson(it.key())) + " : " + Spaced(it.value());
        }
        return out + " }";
    }
    if (v.is_array()) {
        if (v.empty()) return "[]";
        std::string out = "[ ";
        bool first = true;
        for (const ojson& e : v) {
            if (!first) out += ", ";
            first = false;
            out += Spaced(e);
        }
        return out + " ]";
    }
    return Dump(v);
}

// Parser errors are turned into Exception, the class the program's handlers know. Valid JSON such
// as [1] or 5 passes the parser and is refused by the object test.
ojson ParseObject(const QString& text)
{
    ojson j;
    try {
        j = ojson::parse(Std(text));
    } catch (const ojson::parse_error& e) {
        throw Exception(QString::fromUtf8(e.what()));
    }
    if (!j.is_object()) throw Exception(QStringLiteral("Technische Daten: kein JSON-Objekt"));
    return j;
}

// Json holds the entire array, while Rows takes in just its objects. An element of another kind is
// therefore not displayed but survives the write-back.
TTecDataArray ReadArray(const std::string& key, const ojson& a)
{
    TTecDataArray arr;
    arr.Key = Q(key);
    arr.Json = Dump(a);
    for (const ojson& e : a) {
        if (!e.is_object()) continue;
        const auto n = e.find("Name");
        const auto v = e.find("Value");
        arr.Rows.append({n != e.end() ? ValueText(*n) : QString(), v != e.end() ? ValueText(*v) : QString()});
    }
    return arr;
}

void AppendArray(ojson& obj, const TTecDataArray& a)
{
    ojson v = a.Json.empty() ? ojson::array() : ojson::parse(a.Json);
    obj[Std(a.Key)] = std::move(v);
}

}  // namespace

TTecData ParseTecData(const QString& text)
{
    TTecData data;
    // The parser would raise an error on blank text, so a column without content is answered here.
    if (text.trimmed().isEmpty()) return data;
    const ojson j = ParseObject(text);
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_array()) data.Arrays.append(ReadArray(it.key(), it.value()));
        else data.Attributes.append({Q(it.key()), ValueText(it.value())});
    }
    return data;
}

QString TecDataName(const QString& name)
{
    QString n = name;
    n.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    return n;
}

// Names are cleaned before they are compared, so two rows that differ just in quote characters
// count as the same name. The comparison minds case: "R" and "r" become two members.
QString WriteTecData(const QVector<TTecDataAttr>& attributes, const TTecDataArray* supplier)
{
    ojson obj = ojson::object();
    for (const TTecDataAttr& a : attributes) {
        const QString name = TecDataName(a.Name);
        if (name.isEmpty()) continue;
        // One name holds one value: a second row of that name replaces the first, and the user hears of it.
        if (obj.contains(Std(name)))
            ErrMsgLog(QStringLiteral("W: Technische Daten: der Name \"%1\" steht doppelt, der letzte Wert (\"%2\") gilt.")
                          .arg(name, a.Value),
                      0, 0xA0FFFF);
        // Assigning to an existing name keeps its first position: a=1, b=2, a=3 is written as {
        // "a" : "3", "b" : "2" }.
        obj[Std(name)] = Std(a.Value);
    }
    if (supplier) AppendArray(obj, *supplier);
    return Q(Spaced(obj));
}

QString TecDataStoreValue(const QString& typed) { return ParseSIValue(typed); }

QString TecDataShowValue(const QString& name, const QString& stored)
{
    return FormatSIValue(stored, IsSIPrefixUnit(name));
}

// Example: template R="", U="5" and record r="10", P="2" give R="10", U="5", P="2". The template's
// spelling and position win, the record's value wins, even when it is empty. Arrays of the
// template are not carried over.
QString MergeTecDataTemplate(const QString& templateText, const QString& recordText)
{
    if (recordText.isEmpty()) return templateText;
    const TTecData tmpl = ParseTecData(templateText);
    const TTecData rec = ParseTecData(recordText);
    QVector<TTecDataAttr> list = tmpl.Attributes;
    for (const TTecDataAttr& a : rec.Attributes) {
        auto hit = std::find_if(list.begin(), list.end(),
                                [&](const TTecDataAttr& x) { return x.Name.compare(a.Name, Qt::CaseInsensitive) == 0; });
        if (hit != list.end()) hit->Value = a.Value;
        else list.append(a);
    }
    for (TTecDataAttr& a : list) a.Value = a.Value.trimmed();
    return WriteTecData(list, rec.Arrays.isEmpty() ? nullptr : &rec.Arrays.last());
}

QStringList ReadTecDataDefs(TZConnection* connection)
{
    auto q = CreateROQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=23"));
    q->Open();
    QStringList names;
    if (!q->IsEmpty())
        for (QString line : q->FieldByName(QStringLiteral("ValMemo"))->AsString().split(QLatin1Char('\n'))) {
            // Trimming also removes the carriage return left over when the memo has CRLF line
            // breaks.
            line = line.trimmed();
            if (!line.isEmpty()) names.append(line);
        }
    q->Close();
    return names;
}

bool AddTecDataDefs(TZConnection* connection, const QStringList& names)
{
    auto q = CreateQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=23"));
    q->Open();
    // A missing row is begun here and stays in edit state, so it is posted below even if no name
    // is added.
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(23);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("TecData"));
        q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(QString());
    }
    QStringList list;
    for (QString line : q->FieldByName(QStringLiteral("ValMemo"))->AsString().split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty()) list.append(line);
    }
    bool added = false;
    for (const QString& raw : names) {
        const QString name = TecDataName(raw.trimmed());
        // The list grows inside the loop, so a name given twice is added once, in its first
        // spelling.
        if (name.isEmpty() || list.contains(name, Qt::CaseInsensitive)) continue;
        list.append(name);
        added = true;
    }
    if (added) {
        std::sort(list.begin(), list.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // A row just appended is already being edited; an existing one enters edit state here, and
        // just when there is something to add.
        if (!q->IsEditing()) q->Edit();
        q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(list.join(QLatin1Char('\n')));
        q->FieldByName(QStringLiteral("AendDatum"))->SetAsDateTime(QDateTime::currentDateTime());
    }
    const bool write = q->IsEditing();
    if (write) q->Post();
    q->Close();
    return write;
}
