// HTML entities, URL encoding and Base64.
#include "common/QxUtilK.h"

#include <QIODevice>

namespace {
// Names of U+00A1 to U+00FF in code-point order.
const char* const kLatin1Names[95] = {
    "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not",
    "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot", "cedil",
    "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde",
    "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc",
    "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
    "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml",
    "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
    "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute",
    "ucirc", "uuml", "yacute", "thorn", "yuml"};

// Built on the first call and shared from then on. Keys are case-sensitive, which keeps "Auml" and
// "auml" apart.
const QHash<QString, QString>& EntityTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        t.insert(QStringLiteral("quot"), QStringLiteral("\""));
        t.insert(QStringLiteral("amp"), QStringLiteral("&"));
        t.insert(QStringLiteral("lt"), QStringLiteral("<"));
        t.insert(QStringLiteral("gt"), QStringLiteral(">"));
        t.insert(QStringLiteral("nbsp"), QStringLiteral(" "));  // a plain blank on purpose
        // The index is the distance from U+00A1: "Auml" stands at 35, and 0xA1 + 35 is 0xC4.
        for (int i = 0; i < 95; ++i) t.insert(QString::fromLatin1(kLatin1Names[i]), QString(QChar(0xA1 + i)));
        return t;
    }();
    return table;
}
}  // namespace

QString HTMLEntityChar(const QString& name)
{
    // Every name in the table has 2 ("lt") to 6 ("frac14") characters, so other lengths need no
    // lookup. A longer name added to the table needs this limit raised here and in
    // DecodeHTMLEntities.
    if (name.size() < 2 || name.size() > 6) return QString(QChar(0));
    const auto it = EntityTable().constFind(name);
    return it == EntityTable().constEnd() ? QString(QChar(0)) : it.value();
}

// "&amp;lt;" becomes "&lt;" and stays so. Unknown names and numeric references such as "&#8364;"
// are not in the table and remain as written.
QString DecodeHTMLEntities(const QString& text)
{
    QString s = text;
    // Backwards, so a replacement never moves text still to be examined and
    // its result is not decoded again.
    for (qsizetype i = s.size() - 3; i >= 0; --i) {
        if (s.at(i) != QLatin1Char('&')) continue;
        // Starting two characters on leaves room for a name of at least one character.
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i + 2);
        if (semi < 0) continue;
        const QString name = s.mid(i + 1, semi - i - 1);
        if (name.size() < 2 || name.size() > 6) continue;
        const auto it = EntityTable().constFind(name);
        if (it == EntityTable().constEnd()) continue;
        s.replace(i, semi - i + 1, it.value());
    }
    return s;
}

QString EncodeHTMLEntities(const QString& text, bool lineBreaks)
{
    QString s = text;
    // The ampersand goes first; after the other replacements it would turn their "&lt;" into
    // "&amp;lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    // Values also land inside attributes, which a bare quote would end.
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    // Browsers collapse runs of blanks, so the second of each pair becomes a non-breaking one:
    // three blanks give " &nbsp; ".
    s.replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
    QString named;
    named.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() >= 0xA1 && c.unicode() <= 0xFF)
            named += QLatin1Char('&') + QLatin1String(kLatin1Names[c.unicode() - 0xA1]) + QLatin1Char(';');
        else
            named += c;
    }
    s = named;
    if (lineBreaks) {
        // With CR LF the break is put before the CR only, so one line end gives one <br>. Line
        // feeds are looked at only when the text has no CR at all.
        if (s.contains(QLatin1Char('\r'))) s.replace(QLatin1Char('\r'), QStringLiteral("<br>\r"));
        else if (s.contains(QLatin1Char('\n'))) s.replace(QLatin1Char('\n'), QStringLiteral("<br>\n"));
    }
    QString out;
    out.reserve(s.size());
    // Whole code points are needed here: U+1F600 is two QChars but must become the single
    // reference "&#128512;". The result is pure ASCII, whatever character set the page is sent in.
    const QList<uint> cps = s.toUcs4();
    for (uint cp : cps) {
        if (cp < 0x80) out += QChar(char16_t(cp));
        else out += QStringLiteral("&#") + QString::number(cp) + QLatin1Char(';');
    }
    return out;
}

// Works on UTF-8 bytes, so "ä" becomes "%C3%A4" and a blank "%20". Separators such as "/" and "?"
// are encoded too, which makes it fit for one part of an address, not a whole one.
QString URLEncodeStr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QString out;
    for (char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and format wrongly without
        // this cast.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '@' || c == '_')
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString StreamToBase64(QIODevice& stream)
{
    QString out;
    for (;;) {
        // A full block of 1536 bytes gives 2048 characters, so the encoded blocks can simply be
        // joined.
        const QByteArray block = stream.read(1536);  // a multiple of 3: padding only at the end
        if (block.isEmpty()) break;
        out += QString::fromLatin1(block.toBase64());
    }
    return out;
}
