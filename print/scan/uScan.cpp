/*
 * Turns the raw text of a scan into values that can be looked up. Parse2DScan and Scan1DSearchText
 * both strip the scanner's suffix first and then settle the encoding. The 2D path goes on to
 * restore mangled separators, rewrites TME and LCSC texts into the same envelope and cuts it into
 * elements, which SplitScanElement and StoreScanElement turn into table slots. The 1D path ends in
 * plain text, which ScanNumberCandidates expands into the spellings to try. The repair and the
 * converters change their argument only when they return true, so their results can be ignored.
 */
#include "print/scan/uScan.h"

#include "print/codes/Code2D.h"

#include <QStringDecoder>

namespace {
const QChar SOH(0x01), EOT(0x04), CR(0x0D), LF(0x0A), GS(0x1D), RS(0x1E);

const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

QString Header() { return QStringLiteral("[)>") + RS + QStringLiteral("06") + GS; }
}  // namespace

// One empty string per identifier row: StoreScanElement refuses a row beyond the list's size, so a
// default-constructed list would take no value at all.
TScanValues EmptyScanValues()
{
    TScanValues v;
    for (int i = 0; i < DataIdentifierCount; ++i) v << QString();
    return v;
}

QString AsciiCharName(unsigned char b)
{
    if (b < 32) return QLatin1Char('[') + QLatin1String(kControlNames[b]) + QLatin1Char(']');
    if (b == 32) return QStringLiteral("[ ]");
    if (b == 127) return QStringLiteral("[DEL]");
    if (b > 127) return QLatin1Char('[') + QString::number(b) + QLatin1Char(']');
    return QString(QChar(b));
}

QString ScanDisplayText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x01: out += QChar(0x2551); break;  // ║
        case 0x04: out += QChar(0x2021); break;  // ‡
        case 0x0D: out += QChar(0x00B6); break;  // ¶
        case 0x1D: out += QChar(0x2194); break;  // ↔
        case 0x1E: out += QChar(0x20AA); break;  // ₪
        default:
            if (c.unicode() < 32) {
                // Never raw: a control character in the log or a field would act on what shows it.
                out += AsciiCharName(uchar(c.unicode()));
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Each character up to 255 is taken back as one byte, then the tests run from certain to
// uncertain: byte-order mark, pure ASCII, valid UTF-8. The bytes C3 BC become "ü", while a lone FC
// followed by a letter is invalid UTF-8 and stays the character it already is.
QString GuessScanEncoding(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool high = false;
    for (QChar c : text) {
        if (c.unicode() > 0xFF) return text;  // already characters, not bytes
        high |= c.unicode() >= 0x80;
        bytes += char(c.unicode());
    }
    // A scan starts with SOH; a byte-order mark follows it.
    const int start = bytes.startsWith('\x01') ? 1 : 0;
    const QByteArray body = bytes.mid(start);
    const QString prefix = start ? QString(SOH) : QString();
    if (body.startsWith("\xEF\xBB\xBF")) return prefix + QString::fromUtf8(body.mid(3));
    if (body.startsWith("\xFF\xFE")) return prefix + QStringDecoder(QStringDecoder::Utf16LE).decode(body.mid(2));
    if (body.startsWith("\xFE\xFF")) return prefix + QStringDecoder(QStringDecoder::Utf16BE).decode(body.mid(2));
    if (!high) return text;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError()) return decoded;
    return text;  // ISO-8859-1: the characters are the bytes
}

// The header must stand at index 1, right behind a single leading character, so this has to run
// while the SOH is still in front. All checks come before the first replacement, which leaves the
// text untouched on false.
bool Calc2D_FixHeader(QString& text)
{
    const QString head = QStringLiteral("[)>RS06@");
    const QString tail = QStringLiteral("@RSEOT") + EOT;
    if (text.indexOf(head) != 1) return false;
    const qsizetype t = text.indexOf(tail);
    if (t < 20) return false;
    text.replace(1, head.size(), Header());
    // Searched again because the new header is one character shorter than the typed one (7 instead
    // of 8), so the position in t no longer fits.
    const qsizetype t2 = text.indexOf(tail);
    text.replace(t2, tail.size(), QString(GS) + RS + EOT + EOT);
    // Comes last: the head and tail patterns contain "@" themselves and would no longer be found
    // after this.
    text.replace(QLatin1Char('@'), GS);
    return true;
}

bool IsTmeLabelText(const QString& text)
{
    if (!text.startsWith(QLatin1String("QTY:"))) return false;
    return text.contains(QLatin1String("https://") + QLatin1String(TmeShopHost) + QLatin1String("/details/")) ||
           text.contains(QLatin1String(" PN:"));
}

// Known keys become data identifiers; everything else gets a running number from 11 and "P", so no
// piece is lost. "QTY:10 PN:ABC FOO:1 RoHS" gives the elements Q10, 1PABC, 11PFOO:1 and ERoHS. The
// counter moves only for pieces without an identifier of their own.
bool Calc2D_TME(QString& text)
{
    if (!IsTmeLabelText(text)) return false;
    int n = 11;
    QStringList pieces;
    for (const QString& piece : text.split(QLatin1Char(' '))) {
        if (piece.isEmpty()) continue;  // two blanks in a row
        QStringList parts = piece.split(QLatin1Char(':'));
        if (parts.size() >= 2) {
            const QString key = parts.takeFirst();
            QString id;
            if (key == QLatin1String("QTY")) id = QStringLiteral("Q");
            else if (key == QLatin1String("PN")) id = QStringLiteral("1P");
            else if (key == QLatin1String("PO")) id = QStringLiteral("11K");
            else if (key == QLatin1String("CPO")) id = QStringLiteral("K");
            else if (key == QLatin1String("MFR")) id = QStringLiteral("1V");
            else if (key == QLatin1String("MPN")) id = QStringLiteral("P");
            else id = QString::number(n++) + QLatin1Char('P') + key + QLatin1Char(':');
            // Only the first colon separates key and value; joining puts back those inside the
            // value, as in a link.
            pieces << id + parts.join(QLatin1Char(':'));
        } else if (piece == QLatin1String("RoHS")) {
            pieces << QStringLiteral("ERoHS");
        } else {
            pieces << QString::number(n++) + QLatin1Char('P') + piece;
        }
    }
    text = Header() + pieces.join(GS) + EOT;
    return true;
}

// Accepted only when the first "}" is also the last character and each comma-separated item has a
// colon behind at least two characters. "{pc:C25,pm:R-1,qty:100}" gives KC25, 1PR-1 and Q100;
// items with other keys are dropped.
bool Calc2D_LCSC(QString& text)
{
    if (!text.startsWith(QLatin1Char('{')) || text.indexOf(QLatin1Char('}')) != text.size() - 1) return false;
    const QStringList items = text.mid(1, text.size() - 2).split(QLatin1Char(','));
    if (items.size() < 2) return false;
    for (const QString& item : items) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        if (colon < 2) return false;  // a key has at least two characters
    }
    QStringList kept;
    // Runs backwards but prepends, so the elements keep the order of the label.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        QStringList parts = items[i].split(QLatin1Char(':'));
        const QString key = parts.takeFirst();
        QString id;
        if (key == QLatin1String("qty")) id = QStringLiteral("Q");
        else if (key == QLatin1String("pm")) id = QStringLiteral("1P");
        else if (key == QLatin1String("pc")) id = QStringLiteral("K");
        else continue;
        kept.prepend(id + parts.join(QLatin1Char(':')));
    }
    text = Header() + kept.join(GS) + EOT;
    return true;
}

QString& ScannerSuffix()
{
    static QString suffix;
    return suffix;
}

// A backslash before any other character yields that character, so a doubled backslash gives one.
// A single backslash at the very end is kept.
QString ScanSuffixFromIni(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('r')) out += CR;
            else if (n == QLatin1Char('n')) out += LF;
            else if (n == QLatin1Char('t')) out += QChar(0x09);
            else out += n;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString StripScanSuffix(const QString& text, const QString& suffix)
{
    QString t = text;
    auto dropLineEnds = [&t] {
        while (!t.isEmpty() && (t.back() == CR || t.back() == LF || t.back() == QChar(0x09))) t.chop(1);
    };
    dropLineEnds();
    const QString own = ScanSuffixFromIni(suffix);
    // The size test keeps a scan that consists of nothing but the suffix from becoming empty. With
    // the suffix "#", the text "ABC", CR, "#", CR loses its last CR first, then "#", then the
    // inner CR, and "ABC" remains.
    if (!own.isEmpty() && t.size() > own.size() && t.endsWith(own)) {
        t.chop(own.size());
        dropLineEnds();
    }
    return t;
}

TScanParse Parse2DScan(const QString& buffer, const QString& suffix)
{
    TScanParse r;
    QString text = GuessScanEncoding(StripScanSuffix(buffer, suffix));
    Calc2D_FixHeader(text);
    // Taken after the header repair but before the SOH goes and the shop converters run, so the
    // display shows a shop label as it was scanned.
    r.display = ScanDisplayText(text);
    // The control prefix and both shop formats are recognised at the very start of the text, so
    // the SOH must be gone by now.
    if (text.startsWith(SOH)) text.remove(0, 1);
    if (text.startsWith(QLatin1String(ControlCodePrefix))) {
        const qsizetype eot = text.indexOf(EOT);
        if (eot >= 1) text.truncate(eot);
        r.kind = TScanParse::Control;
        r.control = text.mid(int(qstrlen(ControlCodePrefix)));
        return r;
    }
    if (text.startsWith(QLatin1String("QTY:"))) Calc2D_TME(text);
    Calc2D_LCSC(text);
    qsizetype p = text.indexOf(QLatin1String("[)>"));
    if (p < 0) return r;
    text.remove(0, p + 3);
    // The RS of the message header; labels that leave it out still carry the trailer's RS.
    const qsizetype rs = text.indexOf(RS), six = text.indexOf(QLatin1String("06"));
    // The RS is cut off only when it stands before "06" or there is no "06". Otherwise it belongs
    // to the trailer, and cutting there would throw away the data.
    if (rs >= 0 && (six < 0 || rs < six)) text.remove(0, rs + 1);
    p = text.indexOf(QLatin1String("06"));
    if (p < 0) return r;
    text.remove(0, p + 2);
    if (text.isEmpty()) return r;
    // Whatever follows "06" serves as separator, so an envelope that uses another character than
    // GS is split as well.
    const QChar sep = text[0];
    text.remove(0, 1);
    text.remove(CR);
    text.remove(LF);
    if (text.isEmpty()) return r;
    // The RS and EOT of the trailer stick to the last piece and are cut off here. A text that ends
    // in GS, RS, EOT therefore yields an empty last element, which SplitScanElement accepts.
    for (QString e : text.split(sep)) {
        if (const qsizetype i = e.indexOf(RS); i >= 0) e.truncate(i);
        if (const qsizetype i = e.indexOf(EOT); i >= 0) e.truncate(i);
        r.elements << e;
    }
    r.kind = TScanParse::Envelope;
    return r;
}

// "Q10" splits into Q and 10, "1PABC" into 1P and ABC, "11K47" into 11K and 47. The size tests
// keep the identifier within the element: "12" becomes an identifier with an empty value.
TScanElement SplitScanElement(const QString& element)
{
    TScanElement e;
    int n = 0;
    if (!element.isEmpty()) {
        n = 1;
        if (element[0].isDigit() && element.size() > 1) {
            n = 2;
            if (element[1].isDigit() && element.size() > 2) n = 3;
        }
    }
    e.id = element.left(n);
    QString v = element.mid(n);
    auto trimmable = [](QChar c) { return c.unicode() <= 32; };
    qsizetype a = 0, b = v.size();
    while (a < b && trimmable(v[a])) ++a;
    while (b > a && trimmable(v[b - 1])) --b;
    e.value = v.mid(a, b - a);
    return e;
}

// An identifier that occurs twice in a scan overwrites its slot, so the last value wins.
bool StoreScanElement(TScanValues& values, const TScanElement& element)
{
    const int row = DataIdentifierRow(element.id);
    if (row < 0 || row >= values.size()) return false;
    values[row] = element.value;
    return true;
}

QString Scan1DSearchText(const QString& buffer, const QString& suffix)
{
    QString t = GuessScanEncoding(StripScanSuffix(buffer, suffix));
    for (QChar c : {SOH, EOT, CR, GS, RS}) t.remove(c);
    return t;
}

// Only 13 digits or an even number of them can qualify. For "12345670" the weights 3, 1, 3 and so
// on, starting at the 7, give the sum 60 and the check digit 0, so "1234567" comes back.
QString StripCheckDigit(const QString& code)
{
    const qsizetype n = code.size();
    if (n < 2 || !(n == 13 || n % 2 == 0)) return {};
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    int sum = 0;
    for (qsizetype i = n - 2, w = 3; i >= 0; --i, w = 4 - w) sum += (code[i].unicode() - '0') * int(w);
    // The outer modulo turns the 10 that arises from a sum ending in 0 into the digit 0.
    const int check = (10 - sum % 10) % 10;
    if (code[n - 1].unicode() - '0' != check) return {};
    return code.left(n - 1);
}

// "0012345670" has a valid check digit and gives, in this order, itself, "001234567", "01234567"
// and "1234567". Without a valid check digit only the text itself is tried, leading zeros
// included.
QStringList ScanNumberCandidates(const QString& text)
{
    QStringList out{text};
    QString t = StripCheckDigit(text);
    if (t.isEmpty()) return out;
    out << t;
    // Only the zeros the printing can have added: at most down to a single digit.
    while (t.size() > 1 && t.startsWith(QLatin1Char('0'))) {
        t.remove(0, 1);
        out << t;
    }
    return out;
}

// Overflow and non-numeric text also give 0, which the look-ups treat as no ID.
qint64 ScanInt(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}
