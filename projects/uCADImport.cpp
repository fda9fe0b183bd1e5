/*
 * Reads a parts or placement list exported by a CAD program and merges it into the positions of
 * one project. CadReadFile decodes the bytes, finds header and separator and returns a TCadList;
 * everything later looks up its columns by role. CadDryRun and CadImport share RunCadImport, which
 * takes the rows in file order, finds the position by designator, writes the fields, seeks a part
 * variant and cancels the edit when nothing differs. The dry run only counts and can hand a plan
 * of unchanged rows to the import. The import writes in one transaction and gives status 6 to
 * positions the list lacks.
 */
#include "projects/uCADImport.h"

#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Query.h"
#include "projects/uProjList.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// layout: pattern sought, the character after the closing quote (1..3) or the separator (4..6)
//   1 `";"`  2 `","`  3 `"<tab>"`  4 tab  5 ";"  6 ","
const std::array<QString, 7> kPattern = {QString(), QStringLiteral("\";\""), QStringLiteral("\",\""), QStringLiteral("\"\t\""),
                                         QStringLiteral("\t"), QStringLiteral(";"), QStringLiteral(",")};
// Indexed by the same layout number as kPattern. Layouts 1 to 3 and 4 to 6 name the same three
// separators in different order, so a change to one table needs the same change in the other.
const std::array<QChar, 7> kSep = {QChar(), QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'),
                                   QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')};

// Layouts 1 to 3 are those whose pattern includes the quotes on both sides of the separator.
bool Quoted(int layout) { return layout >= 1 && layout <= 3; }

// Header names compare with the case of ASCII letters ignored only.
QString AsciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

// Blanks and control characters at both ends.
QString TrimAll(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

}  // namespace

// The lists stand in the order of the TCadRole values, since the role is the index. Within one
// list the order is a ranking: Column takes the first name the header has, so with both "Value"
// and "Comment" present the column "Value" is read.
const QStringList& CadRoleNames(TCadRole role)
{
    static const std::array<QStringList, int(TCadRole::Count)> names = {
        QStringList{"Name", "Symbol", "Part", "Ref", "refd", "refdes", "refname", "Designator"},
        QStringList{"Wert", "Value", "Val", "Comment"},
        QStringList{"Pos", "Index"},
        QStringList{QString::fromUtf8("Gehäuse"), "Case", "Gehaeuse", "Package", "Footprint"},
        QStringList{"PosX", "Center-X(mm)"},
        QStringList{"PosY", "Center-Y(mm)"},
        QStringList{"PosZ"},
        QStringList{"PosR", "Rotation", "Rot"},
        QStringList{"Wo", "Lage", "Layer", "Side"},
        QStringList{"Bezeichnung"},
        QStringList{"Device", "Bemerkung"},
        QStringList{"Description", "Beschreibung", "Bauteil Beschreibung"},
        QStringList{"Menge", "Anzahl", "number", "quantity"},
        QStringList{"Barcode"},
        QStringList{"ArtikelNr", "Herstellerbezeichnung"},
        QStringList{"BestVari", "BestVariante", "Variant"},
        QStringList{"NichtV", "Fitted"},
        QStringList{"ID"},
        QStringList{"Qty", "Qnty"},
        QStringList{"DNP"},
    };
    return names[size_t(role)];
}

// Tries the sure signs first: a byte order mark, then an encoding named in the text, then strict
// UTF-8, and Latin-1 last because every byte is valid there and nothing after it would be reached.
// The encoding argument may be null.
QString CadDecode(const QByteArray& bytes, QString* encoding)
{
    auto answer = [&](const char* name, const QString& text) {
        if (encoding) *encoding = QLatin1String(name);
        return text;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) return answer("utf8bom", QString::fromUtf8(bytes.mid(3)));
    if (bytes.startsWith("\xFF\xFE")) return answer("ucs2le", QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2)));
    if (bytes.startsWith("\xFE\xFF")) return answer("ucs2be", QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2)));
    // The tag is 11 bytes long, so the name runs from byte 11 to the closing brace. Without a
    // brace the name is empty; a name the decoder does not know falls through to the UTF-8 test.
    if (bytes.startsWith("{%encoding ")) {
        const int end = int(bytes.indexOf('}'));
        const QByteArray name = bytes.mid(11, end > 11 ? end - 11 : 0).trimmed();
        QStringDecoder named(name.constData());
        if (named.isValid()) {
            const QString text = named.decode(bytes);
            if (encoding) *encoding = QString::fromLatin1(name);
            return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a QString. With auto here, hasError
    // below would be asked before a single byte was decoded.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return answer("utf8", text);
    // This system's 8-bit text is UTF-8, which the bytes are not.
    return answer("ISO-8859-1", QString::fromLatin1(bytes));
}

// Returns the first layout whose pattern occurs after the first character, or 0 for none. The
// quoted patterns must come first, as a line like "R1";"10k" also contains the bare semicolon of
// layout 5. Among the bare ones a tab beats a semicolon and a semicolon beats a comma, so a;b,c is
// layout 5.
int CadDetectLayout(const QString& line)
{
    for (int l = 1; l <= 6; ++l)
        if (line.indexOf(kPattern[size_t(l)], 1) >= 1) return l;
    return 0;
}

namespace {

// Limits a field to 100 characters. The flag is written in both cases, so a caller may reuse its
// variable; null means the caller does not care.
QString CadCut100(const QString& s, bool* cut)
{
    if (cut) *cut = s.size() > 100;
    return s.left(100);
}

// Takes the first field off the line, together with its separator, and returns it; calling it
// again on the same string walks through the columns. An empty line means no field is left, so
// callers test for that before each call.
QString CadNextFieldCut(QString& line, int layout, bool* cut)
{
    const bool quotedLayout = Quoted(layout);
    const QChar sepChar = kSep[size_t(layout)];
    // A field in quotes reads as CSV has it: a doubled quote is a quote, the
    // lone quote before the separator or the end of the line closes it.
    if (line.startsWith(QLatin1Char('"'))) {
        QString text;
        int i = 1;
        bool closed = false;
        while (i < line.size()) {
            if (line[i] == QLatin1Char('"')) {
                // A doubled quote adds one quote and reading goes on: from "5"" LCD"; comes the
                // text 5" LCD.
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    text += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            text += line[i++];
        }
        // The quoted reading counts only if the separator or the end of the line follows the
        // closing quote. Otherwise the line is still untouched and the looser reading below takes
        // over: with layout 1, "a"b";"c" gives a"b and leaves "c".
        if (closed && (i == line.size() || line[i] == sepChar)) {
            line.remove(0, i < line.size() ? i + 1 : i);
            if (text == QLatin1String("NULL")) text.clear();
            text.replace(QLatin1String("&plusmn;"), QString(QChar(0x00B1)));
            return CadCut100(text, cut);
        }
    }
    bool quoted = false;
    if (line.startsWith(QLatin1Char('"'))) {
        line.remove(0, 1);
        quoted = true;
    }
    QString field;
    // Writers such as KiCad quote the texts and leave the numbers bare: a
    // bare field of a quoted layout ends at the bare separator.
    const bool pair = quotedLayout && quoted;
    if (line.startsWith(QLatin1String("NULL"))) {
        line.remove(0, 4 + (pair ? 2 : 1));
    } else {
        // For a field that began with a quote, the end is the quote plus separator, so a bare
        // separator inside the text does not split it. Only these two characters are removed,
        // which leaves the opening quote of the next field in place.
        const QString sep = pair ? QString(QLatin1Char('"')) + sepChar : QString(sepChar);
        const int at = int(line.indexOf(sep));
        if (at < 0) {
            field = line;
            line.clear();
            if (quotedLayout && field.endsWith(QLatin1Char('"'))) field.chop(1);
        } else {
            field = line.left(at);
            line.remove(0, at + int(sep.size()));
        }
    }
    field.replace(QLatin1String("&plusmn;"), QString(QChar(0x00B1)));
    if (quoted) {
        // In a bare layout a leading quote without a partner belongs to the text and is put back,
        // so "abc;x in layout 5 yields "abc with its quote.
        if (field.endsWith(QLatin1Char('"'))) field.chop(1);
        else if (!quotedLayout) field.prepend(QLatin1Char('"'));
    }
    return CadCut100(field, cut);
}

}  // namespace

QString CadNextField(QString& line, int layout) { return CadNextFieldCut(line, layout, nullptr); }

// Returns the index of the column that fills the role, or -1. The answer for all roles is cached
// along with a copy of the header; when Columns changes, the comparison fails and the roles are
// looked up anew.
int TCadList::Column(TCadRole role) const
{
    // Asked for every field of every row: the header is searched once.
    if (!roleColumnsSet_ || roleColumnsOf_ != Columns) {
        QStringList lower;
        for (const QString& c : Columns) lower << AsciiLower(c);
        for (int r = 0; r < int(TCadRole::Count); ++r) {
            roleColumns_[r] = -1;
            for (const QString& name : CadRoleNames(TCadRole(r))) {
                roleColumns_[r] = int(lower.indexOf(AsciiLower(name)));
                if (roleColumns_[r] >= 0) break;
            }
        }
        roleColumnsOf_ = Columns;
        roleColumnsSet_ = true;
    }
    return roleColumns_[int(role)];
}

// Gives an empty text for a role without a column, a row out of range or a row shorter than the
// header. Callers that must tell a missing column from a blank cell ask Has first.
QString TCadList::Value(int row, TCadRole role) const
{
    const int c = Column(role);
    if (c < 0 || row < 0 || row >= Rows.size()) return {};
    return Rows[row].value(c);
}

// Builds the table from decoded text. Without a header line, or with a header in which no
// separator is found, the list comes back empty. Rows, Lines and Cut grow together, so one index
// serves all three.
TCadList CadReadText(const QString& text)
{
    TCadList out;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting at the line feed alone keeps the line count right for both kinds of line end; the
    // carriage return is dropped here.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    int at = 0;
    while (at < lines.size() && (lines[at].startsWith(QLatin1Char(';')) || TrimAll(lines[at]).isEmpty())) ++at;
    // Leading blank lines and lines beginning with a semicolon were skipped as remarks, so the
    // header is the first line left. Its index still counts them, which keeps the later line
    // numbers those of the file.
    if (at >= lines.size()) return out;
    QString header = TrimAll(lines[at++]);
    const int layout = CadDetectLayout(header);
    if (layout == 0) return out;
    out.Layout = out.DataLayout = layout;
    QSet<QString> seen;
    while (!header.isEmpty()) {
        QString name = CadNextField(header, layout);
        // Columns need a name of their own: empty ones are numbered, repeats get a suffix.
        if (name.isEmpty()) name = QStringLiteral("Spalte%1").arg(out.Columns.size() + 1);
        QString unique = name;
        // Repeats are found without regard to case and numbered from 2: Value, value, VALUE become
        // Value, value_2, VALUE_3. The loop goes on while the new name is taken too, for example
        // by a real column called Value_2.
        for (int n = 2; seen.contains(AsciiLower(unique)); ++n) unique = name + QLatin1Char('_') + QString::number(n);
        seen.insert(AsciiLower(unique));
        out.Columns << unique;
    }
    for (int i = at; i < lines.size(); ++i) {
        const QString first = TrimAll(lines[i]);
        if (first.isEmpty()) continue;
        // Some files write a bare header over quoted rows, so the first data line may set a layout
        // of its own: Ref,Val is layout 6 while "C1","100n" is layout 2. If no separator is found
        // there, the header's layout stays.
        if (const int l = CadDetectLayout(first); l > 0) out.DataLayout = l;
        break;
    }
    for (int i = at; i < lines.size(); ++i) {
        QString line = TrimAll(lines[i]);
        // A row needs more than five bytes in UTF-8 to count, so a line of separators such as ;;;;
        // makes no row.
        if (line.isEmpty() || line.toUtf8().size() <= 5) continue;
        QStringList row;
        QList<int> cut;
        for (int c = 0; c < out.Columns.size(); ++c) {
            bool wasCut = false;
            // Each row gets exactly as many fields as the header has columns: short lines are
            // filled with empty texts, and fields beyond the last column are dropped.
            row << (line.isEmpty() ? QString() : CadNextFieldCut(line, out.DataLayout, &wasCut));
            if (wasCut) cut << c;
        }
        out.Rows << row;
        // Line numbers start at 1 and count from the top of the file, so messages name the line as
        // an editor shows it.
        out.Lines << i + 1;
        out.Cut << cut;
    }
    return out;
}

// Splits a cell into single designators and expands ranges: "R1, R8-10" gives R1, R8, R9, R10. A
// refused range returns an empty list and sets the message; the caller must look at the message
// first, because a blank cell gives an empty list too. The string behind refused is not cleared
// here.
QStringList CadDesignators(const QString& cell, QString* refused)
{
    static const QRegularExpression kSeparators(QStringLiteral("[,;]"));
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    static const QRegularExpression kOne(QStringLiteral("^[A-Za-z_#]+[0-9]+[A-Za-z0-9_]*$"));
    // "R1-R3", "R8-10"; the second letters may differ, which the range then refuses.
    static const QRegularExpression kRange(QStringLiteral("^([A-Za-z_#]+)([0-9]+)-([A-Za-z_#]*)([0-9]+)$"));
    // A board has no more parts of one letter than this: beyond it the range is a typing error.
    constexpr int kMaxRange = 1000;
    QStringList out;
    for (const QString& raw : cell.split(kSeparators, Qt::SkipEmptyParts)) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty()) continue;
        QStringList words = piece.split(kBlanks, Qt::SkipEmptyParts);
        // Blanks part designators only where every word is one ("R 1" stays one text).
        const bool list = words.size() > 1 && std::all_of(words.begin(), words.end(), [](const QString& w) {
                              return kOne.match(w).hasMatch() || kRange.match(w).hasMatch();
                          });
        // If one word is not a designator or a range, the whole piece stays together as one text.
        if (!list) words = QStringList{piece};
        for (const QString& w : words) {
            const QRegularExpressionMatch m = kRange.match(w);
            if (!m.hasMatch()) {
                out << w;
                continue;
            }
            const QString prefix = m.captured(1), second = m.captured(3);
            const qint64 a = m.captured(2).toLongLong(), b = m.captured(4).toLongLong();
            // The letters after the hyphen may be left out or differ in case only. The expanded
            // names all take the first spelling, so r1-R3 becomes r1, r2, r3.
            if (!second.isEmpty() && second.compare(prefix, Qt::CaseInsensitive) != 0) {
                if (refused)
                    *refused = QStringLiteral("„%1“ ist kein Bereich von Bauteilbezeichnungen: Anfang und Ende haben verschiedene "
                                              "Buchstaben („%2“, „%3“).").arg(w, prefix, second);
                return {};
            }
            // "J1-1" or "J2-1" (a pin or a unit of J1, J2) stay as they stand; "C7-C5" is C5 to C7.
            if (a == b || (second.isEmpty() && b < a)) {
                out << w;
                continue;
            }
            const qint64 from = std::min(a, b), to = std::max(a, b);
            // The size is tested before the loop, so a mistyped end number costs a message and not
            // millions of rows. R1-R1000 is exactly at the limit and still accepted.
            if (to - from + 1 > kMaxRange) {
                if (refused)
                    *refused = QStringLiteral("Der Bereich „%1“ umfasst %2 Bauteilbezeichnungen, mehr als %3.")
                                   .arg(w, ProgramNumber(double(to - from + 1), 0, 0), ProgramNumber(kMaxRange, 0, 0));
                return {};
            }
            // "R08-R10" keeps the width of its numbers.
            const QString low = a < b ? m.captured(2) : m.captured(4);
            // The smaller number decides the width, and only a leading zero asks for padding:
            // R08-R10 has width 2 and gives R08, R09, R10, while R8-R10 has width 0 and gives R8,
            // R9, R10.
            const int width = low.startsWith(QLatin1Char('0')) ? int(low.size()) : 0;
            for (qint64 n = from; n <= to; ++n) out << prefix + QString::number(n).rightJustified(width, QLatin1Char('0'));
        }
    }
    // A cell made of separators only, such as a single comma, is handed back as it stands so that
    // the row does not lose its text.
    if (out.isEmpty() && !cell.trimmed().isEmpty()) out << cell;
    return out;
}

namespace {

// Up to 12 significant digits with a decimal comma for the messages: 2.5 reads 2,5 and 3 stays 3.
QString CadNumberText(double v) { return QString::number(v, 'g', 12).replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

// Turns rows that name several designators into one row each. Returns an empty text on success, or
// a message for the first row whose quantity does not fit. The new rows are gathered apart and put
// in place at the end, so a refused list is left as it was.
QString CadOnePlacementPerRow(TCadList& list)
{
    const int symbol = list.Column(TCadRole::Symbol);
    if (symbol < 0) return {};
    const int menge = list.Column(TCadRole::Menge), qty = list.Column(TCadRole::Qty);
    // The Menge column goes before Qty when a list has both; only the chosen one is checked and
    // rewritten.
    const int count = menge >= 0 ? menge : qty;
    const QString countName = count >= 0 ? list.Columns[count] : QString();
    QVector<QStringList> rows;
    QVector<int> lines;
    QVector<QList<int>> cut;
    bool split = false;
    for (int r = 0; r < list.Rows.size(); ++r) {
        const QStringList& row = list.Rows[r];
        const int line = list.Lines.value(r);
        QString refusedRange;
        const QStringList names = CadDesignators(row.value(symbol), &refusedRange);
        if (!refusedRange.isEmpty()) return QStringLiteral("Zeile %1: ").arg(line) + refusedRange;
        const QString countText = count >= 0 ? row.value(count).trimmed() : QString();
        const double n = CadNumber(countText);
        if (names.size() <= 1) {
            // The positions' own quantity column is read as it stands; another one must say 1.
            if (menge < 0 && !countText.isEmpty() && n != 1)
                return QStringLiteral("Zeile %1 nennt für „%2“ die Menge %3 (Spalte „%4“). Der Import legt je Bauteilbezeichnung "
                                      "eine Position an und liest die Menge nur aus einer Spalte Menge, Anzahl, number oder "
                                      "quantity.")
                    .arg(line)
                    .arg(row.value(symbol).trimmed(), CadNumberText(n), countName);
        } else if (!countText.isEmpty() && n != names.size()) {
            return QStringLiteral("Zeile %1 fasst %2 Bauteilbezeichnungen („%3“) mit der Menge %4 (Spalte „%5“) zusammen; "
                                  "die Zahlen passen nicht zueinander.")
                .arg(line)
                .arg(names.size())
                .arg(row.value(symbol).trimmed(), CadNumberText(n), countName);
        }
        if (names.size() <= 1) {
            rows << row;
            lines << line;
            cut << list.Cut.value(r);
            continue;
        }
        split = true;
        for (const QString& name : names) {
            QStringList one = row;
            one[symbol] = name;
            // Each new row stands for one piece, so three rows from a quantity of 3 carry 1 each;
            // otherwise the total would be counted three times. A blank quantity stays blank.
            if (count >= 0 && !countText.isEmpty()) one[count] = QStringLiteral("1");
            rows << one;
            // All rows split from one line keep its line number and its list of cut columns, so
            // later messages still point to the place in the file.
            lines << line;
            cut << list.Cut.value(r);
        }
    }
    if (split) {
        list.Rows = rows;
        list.Lines = lines;
        list.Cut = cut;
    }
    return {};
}

// Either column can mark a row as not fitted. A DNP cell counts as a mark unless it is blank or
// one of the listed words, so "DNP", "x" and "1" all mean not fitted.
bool CadRowNotFitted(const TCadList& list, int row)
{
    if (list.Has(TCadRole::NichtV) && CadNotFitted(list.Value(row, TCadRole::NichtV))) return true;
    if (!list.Has(TCadRole::DNP)) return false;
    const QString mark = list.Value(row, TCadRole::DNP).trimmed().toLower();
    for (const char* placed : {"", "0", "no", "nein", "false", "n", "-"})
        if (mark == QLatin1String(placed)) return false;
    return true;
}

namespace {
// The columns of a list whose texts go into a position's text fields.
struct TCadTextField {
    // One text column: its role, the caption used in messages, and the number of characters the
    // position field holds.
    TCadRole role;
    const char* caption;
    int width;  // 0: the position field takes any length
};
// The widths repeat those ApplyRow and SearchVariant pass to CadText. If a width changes there, it
// must change here, or CadCutTexts warns of the wrong texts.
const TCadTextField kCadTextFields[] = {{TCadRole::Symbol, "Symbol", 50},        {TCadRole::Wert, "Wert", 50},
                                        {TCadRole::Gehause, "Gehäuse", 50},      {TCadRole::Bezeichnung, "Bezeichnung", 100},
                                        {TCadRole::Variante, "Variante", 50},    {TCadRole::Barcode, "Barcode", 30},
                                        {TCadRole::ArtikelNr, "ArtikelNr", 40},  {TCadRole::Bemerkung, "Bemerkung", 0},
                                        {TCadRole::Beschreibung, "Beschreibung", 0}};
}  // namespace

// Lists the cells holding characters the position table cannot store. The result is empty without
// a connection, for another kind of database, or when no column of projektpos has one of the two
// narrow character sets.
QStringList CadUnstorableTexts(TZConnection* c, const TCadList& list)
{
    QStringList out;
    if (!c || c->Kind() != 1) return out;
    // MariaDB's "utf8" holds at most three bytes a character, so nothing beyond
    // the Basic Multilingual Plane; a table converted to utf8mb4 holds everything.
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                  "AND TABLE_NAME = 'projektpos' AND CHARACTER_SET_NAME IN ('utf8', 'utf8mb3')"));
    q->Open();
    if (q->IsEmpty() || q->Fields(0)->AsInteger() == 0) return out;
    for (int r = 0; r < list.Rows.size(); ++r)
        for (const TCadTextField& f : kCadTextFields) {
            const int col = list.Column(f.role);
            if (col < 0) continue;
            const QString text = list.Rows[r].value(col);
            for (qsizetype i = 0; i < text.size(); ++i) {
                // QString holds characters beyond U+FFFF as two halves, which are joined here to
                // get the code. A half without a partner stays at or below U+FFFF and is passed
                // over.
                const char32_t u = text.at(i).isHighSurrogate() && i + 1 < text.size() ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                                                                        : text.at(i).unicode();
                if (u <= 0xFFFF) continue;
                out << QStringLiteral("Zeile %1, %2 (Spalte „%3“): „%4“ (U+%5)")
                           .arg(list.Lines.value(r))
                           .arg(QString::fromUtf8(f.caption), list.Columns.value(col), text.mid(i, 2),
                                QString::number(uint(u), 16).toUpper());
                // One message per cell is enough, so the search stops at the first such character.
                break;
            }
        }
    return out;
}

// Lists the texts that lose characters, either when the file was read or when the position field
// is filled. For example a barcode of 34 characters is reported with room for 30.
QStringList CadCutTexts(const TCadList& list)
{
    const auto& fields = kCadTextFields;
    QStringList out;
    for (int r = 0; r < list.Rows.size(); ++r)
        for (const TCadTextField& f : fields) {
            const int c = list.Column(f.role);
            if (c < 0) continue;
            const QString text = list.Rows[r].value(c).trimmed();
            // The reader has already dropped the rest of such a text, so its full length is
            // unknown; the message then says more than 100 characters.
            const bool readCut = list.Cut.value(r).contains(c);
            if (!readCut && (f.width == 0 || text.size() <= f.width)) continue;
            // The list holds 100 characters of a field, the position field its width.
            const int room = f.width == 0 ? 100 : std::min(f.width, 100);
            out << QStringLiteral("%1, %2: %3%4 Zeichen, Platz für %5: %6")
                       .arg(list.Rows[r].value(list.Column(TCadRole::Symbol)).trimmed(), QString::fromUtf8(f.caption),
                            readCut ? QStringLiteral("über ") : QString())
                       .arg(readCut ? 100 : text.size())
                       .arg(room)
                       .arg(text);
        }
    return out;
}

// A file that cannot be opened gives the same empty list as one without a usable header, so the
// caller cannot tell the two apart from the result.
TCadList CadReadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return CadReadText(CadDecode(f.readAll()));
}

// Trims a cell for a field of the given width. A blank cell becomes a null value, which SetText
// turns into an empty field. A longer text ends in an ellipsis that counts towards the width: 60
// characters for width 50 become 49 plus the ellipsis.
QVariant CadText(const QString& text, int width)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    if (t.size() > width) return QVariant(t.left(width - 1) + QChar(0x2026));
    return t;
}

// Reads the number at the start of a text and ignores what follows, with point or comma as the
// decimal sign: "12,7mm" gives 12.7 and "-3.5" gives -3.5. Text without a leading number gives 0.
double CadNumber(const QString& textIn)
{
    QString t = textIn;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    int end = 0;
    while (end < t.size() && (t[end].isDigit() || t[end] == QLatin1Char('.') || t[end] == QLatin1Char(','))) ++end;
    t.truncate(end);
    const int point = int(t.indexOf(QLatin1Char('.')));
    if (point >= 0) t[point] = QLatin1Char('.');
    const int comma = int(t.indexOf(QLatin1Char(',')));
    if (comma >= 0) t[comma] = QLatin1Char('.');
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok) v = 0;
    return negative ? -v : v;
}

// Takes the leading ASCII digits after an optional minus: "12a" gives 12. Without digits, or with
// a number too large for an int, the result is 0.
int CadLeadingInt(const QString& textIn)
{
    QString t = textIn;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    int end = 0;
    while (end < t.size() && t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9')) ++end;
    const int v = end > 0 ? t.left(end).toInt() : 0;
    return negative ? -v : v;
}

// Gives 1 for "oben", "top" or a whole number other than 0, and 0 for everything else, so an
// unknown word counts as the other side.
int CadSide(const QString& text)
{
    const QString t = AsciiLower(text);
    if (t == QLatin1String("oben") || t == QLatin1String("top")) return 1;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok && n != 0 ? 1 : 0;
}

// Looks for "not" anywhere in the text, ignoring case, so "Not Fitted" matches while "Fitted" does
// not.
bool CadNotFitted(const QString& text) { return text.toLower().contains(QLatin1String("not")); }

// Returns the price per piece from the tier with the highest threshold the quantity reaches, or 0
// when the variant has no tiers. Example: 5.00 from 1 pack of 10 gives 0.50 from 10 pieces, and
// 4.00 from 10 packs gives 0.40 from 100 pieces; a quantity of 50 costs 0.50 each.
double CadTierPrice(TZConnection* c, qint64 partId, qint64 variantId, double quantity)
{
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT EPreis, EPMenge, VPEMenge FROM bauteiladr\n"
                                  "WHERE Bauteil_ID = :B AND BauteilVariante_ID = :V"));
    r->ParamByName(QStringLiteral("B"))->SetValue(partId);
    r->ParamByName(QStringLiteral("V"))->SetValue(variantId);
    r->Open();
    // Tiers count packing units, the position counts pieces.
    std::optional<std::pair<double, double>> best, smallest;  // (threshold in pieces, price per piece)
    for (r->First(); !r->Eof(); r->Next()) {
        // A packing unit that is null or below 2 counts as 1, which also keeps the division below
        // from meeting a zero.
        const double vpe = r->Fields(2)->IsNull() || r->Fields(2)->AsFloat() < 2 ? 1.0 : r->Fields(2)->AsFloat();
        const double threshold = (r->Fields(1)->IsNull() ? 0.0 : r->Fields(1)->AsFloat()) * vpe;
        const double price = r->Fields(0)->AsFloat() / vpe;
        const std::pair<double, double> tier{threshold, price};
        // Decides whether the current tier replaces the one held: by threshold first, upwards or
        // downwards as asked, and at equal thresholds by the lower price. The result so does not
        // depend on the order of the rows.
        auto better = [&](const std::optional<std::pair<double, double>>& cur, bool higher) {
            if (!cur) return true;
            if (tier.first != cur->first) return higher ? tier.first > cur->first : tier.first < cur->first;
            return tier.second < cur->second;
        };
        if (better(smallest, false)) smallest = tier;
        if (threshold <= quantity && better(best, true)) best = tier;
    }
    // Below every tier (KiCad files carry no quantity: each row is one piece)
    // the smallest tier's price holds, as for no quantity at all.
    if (quantity <= 0 || !best) best = smallest;
    return best ? best->second : 0.0;
}

// ---- the import ---------------------------------------------------------------

namespace {

// One row of bauteilvariante. A null key reads as 0, whereas the values stay variants so that
// TakeOver can pass a null on to the position.
struct TVariantRow {
    qint64 ID = 0, Bauteil_ID = 0, Gehause_ID = 0;
    QVariant SMD, EPreis, Barcode, ArtikelNr, ArtikelNr2, Art;
};

// Fetches the variants whose column equals the value. The column name goes into the SQL text
// itself, so it has to be a name fixed in the code; only the value is bound as a parameter.
QList<TVariantRow> Variants(TZConnection* c, const QString& where, const QVariant& value)
{
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT ID, Bauteil_ID, Gehause_ID, SMD, EPreis, Barcode, ArtikelNr, ArtikelNr2, Art\n"
                                  "FROM bauteilvariante WHERE ") + where + QStringLiteral(" = :Val"));
    r->ParamByName(QStringLiteral("Val"))->SetValue(value);
    r->Open();
    QList<TVariantRow> out;
    for (r->First(); !r->Eof(); r->Next()) {
        TVariantRow v;
        v.ID = r->Fields(0)->AsLargeInt();
        v.Bauteil_ID = r->Fields(1)->IsNull() ? 0 : r->Fields(1)->AsLargeInt();
        v.Gehause_ID = r->Fields(2)->IsNull() ? 0 : r->Fields(2)->AsLargeInt();
        v.SMD = r->Fields(3)->Value();
        v.EPreis = r->Fields(4)->Value();
        v.Barcode = r->Fields(5)->Value();
        v.ArtikelNr = r->Fields(6)->Value();
        v.ArtikelNr2 = r->Fields(7)->Value();
        v.Art = r->Fields(8)->Value();
        out << v;
    }
    return out;
}

// The first field of the first row, or an invalid value if there is no row. The statement must
// have a parameter called ID.
QVariant FirstValue(TZConnection* c, const QString& sql, qint64 id)
{
    auto r = CreateROQuery(c);
    r->SQL.SetText(sql);
    r->ParamByName(QStringLiteral("ID"))->SetValue(id);
    r->Open();
    return r->IsEmpty() ? QVariant() : r->Fields(0)->Value();
}

// A null value empties the field instead of storing an empty text.
void SetText(TField* f, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) f->Clear();
    else f->SetAsString(v.toString());
}

// Status and the GUID fields are kept read-only by the list; the import writes them.
void WriteField(TField* f, const QVariant& v)
{
    // The former read-only state is remembered and restored, so the helper also serves fields that
    // are writable anyway.
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

void SetStatus(TDataSet* q, int status) { WriteField(q->FieldByName(QStringLiteral("Status")), status); }

int StatusOf(TDataSet* q)
{
    TField* f = q->FieldByName(QStringLiteral("Status"));
    return f->IsNull() ? 0 : f->AsInteger();
}

QString TextOf(TField* f) { return f->IsNull() ? QString() : f->AsString(); }

// A variant found by ID, barcode or article number becomes the position's.
void TakeOver(TDataSet* q, TZConnection* c, const TVariantRow& v, bool byArtikelNr2)
{
    const QVariant partName = FirstValue(c, QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=:ID"), v.Bauteil_ID);
    PosSetPart(q, v.Bauteil_ID, partName.toString());
    q->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(v.ID);
    q->FieldByName(QStringLiteral("SMD"))->SetValue(v.SMD);
    q->FieldByName(QStringLiteral("EPreis"))->SetValue(v.EPreis);
    q->FieldByName(QStringLiteral("Barcode"))->SetValue(v.Barcode);
    q->FieldByName(QStringLiteral("ArtikelNr"))->SetValue(byArtikelNr2 ? v.ArtikelNr2 : v.ArtikelNr);
    q->FieldByName(QStringLiteral("Art"))->SetValue(v.Art);
    // A package known to the variant replaces the one ApplyRow wrote from the file; without one,
    // the file's text stays.
    if (v.Gehause_ID > 0) {
        const QVariant name = FirstValue(c, QStringLiteral("SELECT Bezeichnung FROM gehause WHERE ID=:ID"), v.Gehause_ID);
        if (name.isValid()) q->FieldByName(QStringLiteral("Gehause"))->SetValue(name);
    }
    TField* menge = q->FieldByName(QStringLiteral("Menge"));
    // The tier depends on the quantity, so ApplyRow has to fill Menge before the variant is
    // sought.
    const double price = CadTierPrice(c, v.Bauteil_ID, v.ID, menge->IsNull() ? 0.0 : menge->AsFloat());
    // No tier reached, or a tier without price: the variant's own price stays.
    if (price > 0) q->FieldByName(QStringLiteral("EPreis"))->SetAsFloat(price);
}

// 0 nothing sought, 1 sought without a unique variant, 2 taken over.
int SearchVariant(TDataSet* q, TZConnection* c, const TCadList& list, int row)
{
    int match = 0;
    // The three keys are tried in the order ID, barcode, article number, and the first hit ends
    // the search. An ID without a hit leaves the result at 0, so by itself it does not lead to
    // status 7.
    if (list.Has(TCadRole::ID)) {
        const QString t = list.Value(row, TCadRole::ID).trimmed();
        bool ok = false;
        const qint64 id = t.toLongLong(&ok);
        if (ok && id > 0) {
            const QList<TVariantRow> v = Variants(c, QStringLiteral("ID"), id);
            if (!v.isEmpty()) {
                TakeOver(q, c, v.front(), false);
                match = 2;
            }
        }
    }
    if (list.Has(TCadRole::Barcode) && match < 2) {
        // The mere presence of the column counts as a search, even where the cell is blank; such a
        // row ends with 1 unless the article number finds a variant.
        match = 1;
        const QString raw = list.Value(row, TCadRole::Barcode);
        const QVariant code = CadText(raw, 30);
        SetText(q->FieldByName(QStringLiteral("Barcode")), code);
        if (!code.isNull()) {
            const QList<TVariantRow> v = Variants(c, QStringLiteral("Barcode"), raw);
            // Only a single hit is taken. With two variants of the same barcode there is no
            // telling which is meant, and the search goes on.
            if (v.size() == 1) {
                TakeOver(q, c, v.front(), false);
                match = 2;
            }
        }
    }
    if (list.Has(TCadRole::ArtikelNr) && match < 2) {
        match = 1;
        const QString raw = list.Value(row, TCadRole::ArtikelNr);
        const QVariant nr = CadText(raw, 40);
        // The article number is sought in the first column and, without a unique hit, in the
        // second. TakeOver is told which one matched, so the position keeps the number the file
        // used.
        for (const char* column : {"ArtikelNr", "ArtikelNr2"}) {
            if (match >= 2) break;
            SetText(q->FieldByName(QStringLiteral("ArtikelNr")), nr);
            if (nr.isNull()) continue;
            const QList<TVariantRow> v = Variants(c, QLatin1String(column), raw);
            if (v.size() == 1) {
                TakeOver(q, c, v.front(), qstrcmp(column, "ArtikelNr2") == 0);
                match = 2;
            }
        }
    }
    return match;
}

bool IsIgnoredInChangeTest(const QString& name)
{
    // These fields are left out of the comparison with the snapshot. A position that differs from
    // it in nothing but a price therefore counts as unchanged, and its edit is cancelled.
    for (const char* n : {"AendDatum", "IDGUIDT", "EPreis", "GPreis"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The owner's rows as stored when the rows start to be applied: the texts of
// each row by column, the columns by their lower-case names.
struct TSnapshot {
    QHash<QString, int> Column;
    QHash<qint64, QStringList> Rows;
};

TSnapshot ReadSnapshot(TZConnection* c, qint64 owner)
{
    // Reads all rows in one query, so the change test needs no round trip per position. The texts
    // come from TextOf, as in Changed, and null and empty text compare as equal.
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT * FROM projektpos\nWHERE Projekt_ID=:P"));
    r->ParamByName(QStringLiteral("P"))->SetValue(owner);
    r->Open();
    TSnapshot out;
    const int n = r->FieldCount();
    QVector<TField*> fields(n);
    for (int i = 0; i < n; ++i) {
        fields[i] = r->Fields(i);
        out.Column.insert(fields[i]->FieldName().toLower(), i);
    }
    TField* id = r->FieldByName(QStringLiteral("ID"));
    out.Rows.reserve(r->RecordCount());
    for (r->First(); !r->Eof(); r->Next()) {
        QStringList row;
        row.reserve(n);
        for (TField* f : fields) row << TextOf(f);
        out.Rows.insert(id->AsLargeInt(), std::move(row));
    }
    return out;
}

// The change test against the snapshot: for each field of the positions, the
// snapshot's column it compares with (-1: none, or a column that never counts).
class TChangeTest {
public:
    // Matches fields to snapshot columns once for all rows. The dataset must keep its fields in
    // the same order afterwards, and the snapshot must outlive this object, which holds only a
    // reference.
    TChangeTest(TDataSet* q, const TSnapshot& snapshot) : snapshot_(snapshot)
    {
        for (int i = 0; i < q->FieldCount(); ++i) {
            TField* f = q->Fields(i);
            const bool data = f->FieldKind() == TFieldKind::fkData;
            column_ << (data && !IsIgnoredInChangeTest(f->FieldName()) ? snapshot.Column.value(f->FieldName().toLower(), -1) : -1);
            data_ << data;
        }
    }
    // metBefore: an earlier line of the file wrote the row, so the snapshot is no longer its stored state.
    bool Changed(TDataSet* q, bool metBefore) const
    {
        if (q->State() == dsInsert) return true;
        // Leaving the iterator at the end sends the row to the comparison with OldValue below, as
        // does a position the snapshot does not know.
        const auto it = metBefore ? snapshot_.Rows.constEnd() : snapshot_.Rows.constFind(q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        for (int i = 0; i < q->FieldCount() && i < column_.size(); ++i) {
            if (!data_[i]) continue;
            TField* f = q->Fields(i);
            if (it != snapshot_.Rows.constEnd()) {
                if (column_[i] < 0) continue;
                if (TextOf(f) != it->at(column_[i])) return true;
            } else {
                const QVariant old = f->OldValue();
                const QString before = old.isNull() || !old.isValid() ? QString() : old.toString();
                if (TextOf(f) != before) return true;
            }
        }
        return false;
    }

private:
    const TSnapshot& snapshot_;
    QVector<int> column_;
    QVector<bool> data_;
};

// Cancels an edit without the question whether to discard it.
void QuietCancel(TDataSet* q)
{
    // The hook is taken off for the one call and put back on both ways out; left off after an
    // exception, later cancels by the user would no longer ask.
    auto hook = q->BeforeCancel;
    q->BeforeCancel = nullptr;
    try {
        q->Cancel();
    } catch (...) {
        q->BeforeCancel = hook;
        throw;
    }
    q->BeforeCancel = hook;
}

// Keeps the bound controls from following each record move; the destructor switches them on again
// on every way out, exceptions included.
class TControlsOff {
public:
    explicit TControlsOff(TDataSet* d) : d_(d) { d_->DisableControls(); }
    ~TControlsOff() { d_->EnableControls(); }

private:
    TDataSet* d_;
};

// Where the positions of the list are: by designator (case ignored) and by ID
// the record number, checked before use; a locate only when the rows moved.
class TPosIndex {
public:
    explicit TPosIndex(TZAbstractQuery* q) : q_(q), id_(q->FieldByName(QStringLiteral("ID"))), symbol_(q->FieldByName(QStringLiteral("Symbol")))
    {
        // Walks through the whole dataset, so it must be open with all positions. Where two
        // positions share a designator, the later one is found, because its entry replaces the
        // earlier.
        for (q->First(); !q->Eof(); q->Next()) Add();
    }
    // Indexes the record the dataset stands on, so it has to be called before the dataset moves
    // on.
    void Add()
    {
        // A row the query holds back has no key yet: it is indexed once written.
        if (id_->IsNull()) {
            if (!symbol_->IsNull()) held_.insert(Key(symbol_->AsString()), q_->RecNo());
            return;
        }
        const qint64 id = id_->AsLargeInt();
        recNo_.insert(id, q_->RecNo());
        if (!symbol_->IsNull()) bySymbol_.insert(Key(symbol_->AsString()), id);
        order_ << id;
    }
    qint64 Find(const QString& symbol)
    {
        // A designator met again while its row is held: the held rows are written first.
        if (held_.contains(Key(symbol))) {
            q_->FlushInserts();
            // The map is emptied before the loop because Add may put entries into held_ again;
            // walking over held_ itself would then break.
            const QHash<QString, int> held = std::exchange(held_, {});
            for (const int at : held) {
                q_->SetRecNo(at);
                Add();
            }
        }
        return bySymbol_.value(Key(symbol), 0);
    }
    // Moves the dataset to the position and returns false for id 0, which is what Find gives for
    // an unknown designator. Callers must not use the record after a false.
    bool Go(qint64 id)
    {
        if (id <= 0) return false;
        const int at = recNo_.value(id, 0);
        if (at > 0) {
            q_->SetRecNo(at);
            // The stored number is only a hint. If another row stands there now, the slower Locate
            // finds the right one and the new number is kept for next time.
            if (id_->AsLargeInt() == id) return true;
        }
        if (!q_->Locate(QStringLiteral("ID"), id)) return false;
        recNo_.insert(id, q_->RecNo());
        return true;
    }
    const QList<qint64>& Order() const { return order_; }
    static QString Key(const QString& s) { return s.toLower(); }

private:
    TZAbstractQuery* q_;
    TField *id_, *symbol_;
    QHash<QString, int> held_;  // designator -> record number of a row not yet written
    QHash<QString, qint64> bySymbol_;
    QHash<qint64, int> recNo_;
    QList<qint64> order_;
};

// A dry run edits existing positions to compare and cancels every edit; new ones are only counted.
struct TCadRun {
    // The sets keep a dry run's counts right: a new designator is counted once however often it
    // appears, and ChangedIds counts positions where the result's Changed counts rows.
    bool Dry = false;
    QSet<QString> NewSymbols;
    QSet<qint64> ChangedIds;
};

// Adds id; false when it was there already.
bool Insert(QSet<qint64>& set, qint64 id)
{
    const qsizetype n = set.size();
    set.insert(id);
    return set.size() > n;
}

// Returns the position the row met and left as it was (0: a new, changed or
// earlier met position).
qint64 ApplyRow(TDataSet* q, TZConnection* c, const TCadList& list, int row, const TChangeTest& changeTest, TPosIndex& index,
                QSet<qint64>& met, TCadImportResult& result, TCadRun& run)
{
    const QString designator = list.Value(row, TCadRole::Symbol);
    if (!run.Dry) ErrMsgLog(QStringLiteral("Import: ") + designator, 0, 0);
    const QVariant symbol = CadText(designator, 50);
    bool metBefore = false;
    // The search uses the designator as cut to 50 characters, which is also how it is stored, so
    // an overlong one is found again at the next import.
    if (!symbol.isNull() && index.Go(index.Find(symbol.toString()))) {
        q->Edit();
        metBefore = !Insert(met, q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        // Status 6 marks a position missing from an earlier list; it is back in this one, so the
        // mark goes.
        if (StatusOf(q) == 6) SetStatus(q, 0);
    } else if (run.Dry) {
        // A designator new to the owner: a later row of it changes the same new position.
        if (!run.NewSymbols.contains(TPosIndex::Key(symbol.toString()))) ++result.Added;
        run.NewSymbols.insert(TPosIndex::Key(symbol.toString()));
        return 0;
    } else {
        q->Append();
        SetText(q->FieldByName(QStringLiteral("Symbol")), symbol);
        WriteField(q->FieldByName(QStringLiteral("IDGUID")), GetGUID(false));
        WriteField(q->FieldByName(QStringLiteral("IDGUIDT")), DateTimeToFloat(QDateTime::currentDateTime()));
    }
    // A column the list lacks leaves the field alone, whereas a blank cell in an existing column
    // empties it.
    auto text = [&](TCadRole role, const char* field, int width) {
        if (list.Has(role)) SetText(q->FieldByName(QLatin1String(field)), CadText(list.Value(row, role), width));
    };
    auto number = [&](TCadRole role, const char* field) {
        if (list.Has(role)) q->FieldByName(QLatin1String(field))->SetAsFloat(CadNumber(list.Value(row, role)));
    };
    text(TCadRole::Wert, "Wert", 50);
    if (list.Has(TCadRole::Pos)) q->FieldByName(QStringLiteral("Kennz"))->SetAsInteger(CadLeadingInt(list.Value(row, TCadRole::Pos)));
    text(TCadRole::Gehause, "Gehause", 50);
    number(TCadRole::PosX, "PosX");
    number(TCadRole::PosY, "PosY");
    number(TCadRole::PosZ, "PosZ");
    number(TCadRole::PosR, "PosR");
    if (list.Has(TCadRole::Top)) q->FieldByName(QStringLiteral("Top"))->SetAsInteger(CadSide(list.Value(row, TCadRole::Top)));
    // Unlike the other texts, a blank cell here keeps the name the position already has.
    if (list.Has(TCadRole::Bezeichnung) && !list.Value(row, TCadRole::Bezeichnung).isEmpty())
        text(TCadRole::Bezeichnung, "Bezeichnung", 100);
    TField* bem = q->FieldByName(QStringLiteral("Bemerkung"));
    const QString remark = list.Value(row, TCadRole::Bemerkung), description = list.Value(row, TCadRole::Beschreibung);
    if (!remark.isEmpty()) bem->SetAsString(remark);
    if (!description.isEmpty()) {
        // The description is appended to the remark on a new line. Without a remark in the file
        // the field is emptied first, or each import would append the same description again.
        if (remark.isEmpty()) bem->Clear();
        QString t = TextOf(bem);
        if (!t.isEmpty()) t += QLatin1Char('\n');
        bem->SetAsString(t + description);
    }
    // A list without a Menge column means one piece per row.
    if (list.Has(TCadRole::Menge)) number(TCadRole::Menge, "Menge");
    else q->FieldByName(QStringLiteral("Menge"))->SetAsFloat(1);
    text(TCadRole::Variante, "Variante", 50);
    if (CadRowNotFitted(list, row)) SetStatus(q, 5);

    const int match = SearchVariant(q, c, list, row);
    // Tested before status 7 is set or cleared; the two branches below report their own change.
    bool changed = changeTest.Changed(q, metBefore);
    if (match == 1 && StatusOf(q) != 7) {
        SetStatus(q, 7);
        changed = true;
    } else if (match == 2 && StatusOf(q) == 7) {
        SetStatus(q, 0);
        changed = true;
    }
    if (changed) {
        // Read before Post, which ends the insert state.
        const bool added = q->State() == dsInsert;
        ++(added ? result.Added : result.Changed);
        if (!added) run.ChangedIds.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        if (run.Dry) {
            QuietCancel(q);
            return 0;
        }
        q->Post();
        if (added) {
            // The dataset still stands on the new row, so a later line with the same designator
            // finds it instead of adding a second position.
            index.Add();
            met.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        }
        return 0;
    }
    ++result.Unchanged;
    const qint64 id = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    QuietCancel(q);
    // A position that an earlier line wrote must not enter the plan, although this line changed
    // nothing.
    return metBefore ? 0 : id;
}

// A dry run fills `planOut` (when given); an import skips the rows the plan
// found unchanged, when the plan is of the same owner and list.
TCadImportResult RunCadImport(TPosList* pl, const TCadList& list, const TCadProgress& progress, bool dry, TCadPlan* planOut,
                              const TCadPlan* planIn)
{
    TCadImportResult result;
    TZQuery* q = pl->q.get();
    TZConnection* c = pl->Owner->Conn;
    const qint64 owner = pl->OwnerID();
    if (!list.Has(TCadRole::Symbol) || owner < 1 || !q->Active()) return result;
    // A list without a single row says nothing about the board: nothing is marked missing.
    if (list.Rows.isEmpty()) return result;
    q->CheckBrowseMode();
    // Designators the file holds more than once (case ignored): the last line wins.
    {
        QHash<QString, int> seen;
        for (int row = 0; row < list.Rows.size(); ++row) {
            const QString d = list.Value(row, TCadRole::Symbol).trimmed();
            // Reaching exactly 2 puts a designator on the list once, even if the file has it five
            // times.
            if (d.isEmpty()) continue;
            if (++seen[d.toLower()] == 2) result.Twice << d;
        }
    }
    // The dry run leaves the list as the user had it.
    const TPosFilter filter = pl->Filter;
    const qint64 current = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const int total = int(list.Rows.size());
    // The progress shows before the positions are read, which takes a while on a large board.
    if (progress && !progress(0, total)) throw ECadImportCancelled();
    // Every position takes part, whatever the list showed.
    const bool reopened = pl->ShowAll();

    TControlsOff off(q);
    TPosIndex index(q);
    // The order list grows with each new position, so a copy taken now keeps to those that existed
    // before the import; only they can be missing later.
    const QList<qint64> shown = index.Order();
    if (progress && !progress(0, total)) throw ECadImportCancelled();
    // Rows the check found unchanged are left alone (their designators met
    // once each, so no other line of the file writes them).
    const bool planned = planIn && planIn->Owner == owner && planIn->Rows == total && planIn->Unchanged.size() == total;
    if (planOut) {
        planOut->Owner = owner;
        planOut->Rows = total;
        planOut->Unchanged = QVector<qint64>(total, 0);
    }
    QSet<QString> twice;
    for (const QString& d : result.Twice) twice.insert(d.toLower());
    // Read when the first row needs it: until then no row has written anything.
    std::optional<TSnapshot> snapshot;
    std::optional<TChangeTest> changeTest;
    result.Existing = int(shown.size());
    TCadRun run;
    run.Dry = dry;
    QSet<qint64> met;
    // The sums are made once at the end, not after every row.
    struct TBulk {
        TPosList* p;
        explicit TBulk(TPosList* l) : p(l) { p->Bulk = true; }
        ~TBulk() { p->Bulk = false; }
    } bulk(pl);
    // New positions go to a server in blocks, not one round trip each. Made
    // before the transaction: a rollback drops the rows still held.
    struct TDeferred {
        TZQuery* q;
        explicit TDeferred(TZQuery* d) : q(d) { q->DeferInserts(true); }
        ~TDeferred()
        {
            try {
                q->DeferInserts(false);
            } catch (...) {
            }
        }
    } deferred(q);
    // A dry run writes nothing and needs no transaction.
    std::optional<TTransactionGuard> tx;
    // The guard is declared last and so destroyed first: on an exception the rollback comes before
    // the deferred inserts are switched off.
    if (!dry) tx.emplace(c);
    try {
        for (int row = 0; row < total; ++row) {
            // Asked every 200 rows to keep the callback cheap. A false answer leaves by the
            // exception, so a cancelled import undoes everything it wrote.
            if (progress && row % 200 == 0 && !progress(row, total)) throw ECadImportCancelled();
            ++result.Rows;
            if (planned && planIn->Unchanged[row] > 0) {
                ErrMsgLog(QStringLiteral("Import: ") + list.Value(row, TCadRole::Symbol), 0, 0);
                // The skipped position still has to count as met, or the pass below would mark it
                // missing.
                met.insert(planIn->Unchanged[row]);
                ++result.Unchanged;
                continue;
            }
            if (!snapshot) {
                snapshot.emplace(ReadSnapshot(c, owner));
                changeTest.emplace(q, *snapshot);
            }
            const qint64 unchanged = ApplyRow(q, c, list, row, *changeTest, index, met, result, run);
            // With a repeated designator, another line may write the same position, so such rows
            // are left out of the plan and applied in full.
            if (planOut && unchanged > 0 && !twice.contains(list.Value(row, TCadRole::Symbol).trimmed().toLower()))
                planOut->Unchanged[row] = unchanged;
        }
        // Positions the list no longer holds.
        for (qint64 id : shown) {
            // Positions that already have status 6 are neither counted nor written again.
            if (met.contains(id) || !index.Go(id) || StatusOf(q) == 6) continue;
            ++result.Missing;
            if (dry) continue;
            q->Edit();
            SetStatus(q, 6);
            q->Post();
        }
        // The last chance to cancel, as the commit follows.
        if (progress && !progress(total, total)) throw ECadImportCancelled();
        // Rows still held back must reach the server before the commit to belong to the
        // transaction.
        q->FlushInserts();
        if (tx) tx->Commit();
    } catch (...) {
        // The rows the dataset already shows as posted are rolled back with the rest.
        try {
            if (q->IsEditing()) QuietCancel(q);
        } catch (...) {
        }
        if (!dry) pl->Model.Clear();
        if (dry && reopened) {
            pl->Filter = filter;
            try {
                // A failure to reopen is swallowed here so that the caller gets the exception that
                // ended the run.
                pl->Reopen();
            } catch (...) {
            }
        }
        throw;
    }
    result.ChangedExisting = int(run.ChangedIds.size());
    if (dry) {
        pl->Filter = filter;
        if (reopened) pl->Reopen();
        // Puts the user back on the row that was current before the check; a position not shown
        // under the old filter is simply not found.
        if (current > 0) q->Locate(QStringLiteral("ID"), current);
        return result;
    }
    pl->Model.Clear();
    return result;
}

}  // namespace

// The plan may be null; every row is then compared in full.
TCadImportResult CadImport(TPosList* pl, const TCadList& list, const TCadProgress& progress, const TCadPlan* plan)
{
    return RunCadImport(pl, list, progress, false, nullptr, plan);
}

TCadImportResult CadDryRun(TPosList* pl, const TCadList& list, const TCadProgress& progress, TCadPlan* plan)
{
    return RunCadImport(pl, list, progress, true, plan, nullptr);
}

bool CadRewritesMost(const TCadImportResult& dry)
{
    // True when more than half of the existing positions would be changed or marked missing: of 10
    // positions, 5 is not enough and 6 is. Doubling the count avoids the rounding of an integer
    // division, and a project without positions gives false.
    return dry.Existing > 0 && 2 * (dry.ChangedExisting + dry.Missing) > dry.Existing;
}
