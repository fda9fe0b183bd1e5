/*
 * Serves the data compiled into the program by name and decodes it into cursors, sayings and the
 * SMD marking table. Look-ups go through the fixed list kEmbedded, and the bytes are read by
 * OpenResource, on which ResourceData and the decoders build. Cursors are decoded once at
 * installation and kept in a shared table by id, from which AppCursor answers. The marking table
 * can come from a file in the work folder instead; it is split into rows that FindSmdCodes
 * searches.
 */
#include "app/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

// The rcc initialiser lives in an object library; referencing it keeps the data
// linked in and registers it also before static initialisers ran.
static void InitVantoDataResource() { Q_INIT_RESOURCE(vanto_data); }

void InitVantoResources() { InitVantoDataResource(); }

namespace {

struct TEmbedded {
    const char* name;
    const char* type;
};
// In the order of registration.
constexpr TEmbedded kEmbedded[] = {
    {"smdcodes", "CSV"}, {"Lupe", "CUR"}, {"PopMenu", "CUR"}, {"Hilfe", "ZIP"}, {"Spruch", "ZIP"},
};

QString ResourcePath(const QString& name) { return QStringLiteral(":/vanto/") + name; }

// The comparison is case-sensitive: "Lupe" is found, "lupe" is not.
const TEmbedded* Find(const QString& name)
{
    for (const TEmbedded& e : kEmbedded)
        if (name == QLatin1String(e.name)) return &e;
    return nullptr;
}

}  // namespace

QString ResourceType(const QString& name)
{
    const TEmbedded* e = Find(name);
    return e ? QString::fromLatin1(e->type) : QString();
}

bool ResourceExists(const QString& name)
{
    // Registering here as well lets a look-up work before the main program has done it.
    InitVantoResources();
    return Find(name) && QFile::exists(ResourcePath(name));
}

QByteArray ResourceData(const QString& name)
{
    auto dev = OpenResource(name);
    return dev ? dev->readAll() : QByteArray();
}

std::unique_ptr<QIODevice> OpenResource(const QString& name)
{
    InitVantoResources();
    // A name outside kEmbedded is refused even if the compiled-in data has a file of that name.
    if (!Find(name)) return nullptr;
    auto f = std::make_unique<QFile>(ResourcePath(name));
    if (!f->open(QIODevice::ReadOnly)) return nullptr;
    return f;
}

// ---- Cursors ------------------------------------------------------------------

namespace {

// One directory entry of a cursor file; size and offset locate its image within the whole file.
struct TCurImage {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    quint32 size = 0, offset = 0;
};

// Neither reader checks bounds, so the caller must know that the two or four bytes at this
// position exist.
quint16 U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// One 32-bit image of a cursor file: pixels bottom-up, then the AND mask,
// which counts only when the pixels carry no alpha.
QImage DecodeCurImage(const QByteArray& file, const TCurImage& e)
{
    // The 40 bytes are the bitmap header read below; an entry that points past the end of the file
    // gives a null image.
    if (qsizetype(e.offset) + 40 > file.size() || qsizetype(e.offset + e.size) > file.size()) return {};
    const qsizetype h0 = e.offset;
    // The stored height counts the pixel rows and the mask rows together, so 64 stands for an
    // image 32 high.
    const int w = int(U32(file, h0 + 4)), h = int(U32(file, h0 + 8)) / 2;
    if (U16(file, h0 + 14) != 32 || w <= 0 || h <= 0 || w > 256 || h > 256) return {};
    const qsizetype pixels = h0 + U32(file, h0);
    // Mask rows hold one bit per pixel and are padded to four bytes: 32 pixels take 4 bytes, 33
    // take 8.
    const int maskStride = ((w + 31) / 32) * 4;
    // Pixels and mask must both lie within the file, because the loops below read without further
    // checks.
    if (pixels + qsizetype(w) * h * 4 + qsizetype(maskStride) * h > file.size()) return {};
    QImage img(w, h, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The file stores the bottom row first, so y = 0 reads row h - 1.
            const quint32 v = U32(file, pixels + (qsizetype(h - 1 - y) * w + x) * 4);
            anyAlpha = anyAlpha || qAlpha(v) != 0;
            img.setPixel(x, y, v);
        }
    // Without this step an image whose alpha bytes are all zero would be completely invisible.
    if (!anyAlpha) {
        const qsizetype mask = pixels + qsizetype(w) * h * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the bit 0x20.
                // A set bit makes the pixel transparent, a clear one makes it opaque.
                const bool transparent = uchar(file[mask + qsizetype(h - 1 - y) * maskStride + x / 8]) & (0x80 >> (x % 8));
                img.setPixel(x, y, transparent ? 0u : (img.pixel(x, y) | 0xFF000000u));
            }
    }
    return img;
}

QHash<int, QCursor>& AppCursors()
{
    static QHash<int, QCursor> cursors;
    return cursors;
}

}  // namespace

QCursor LoadResourceCursor(const QString& name)
{
    if (ResourceType(name) != QLatin1String("CUR")) return QCursor(Qt::ArrowCursor);
    const QByteArray file = ResourceData(name);
    // A cursor file begins with a zero word, the type 2 and the number of images; type 1 would be
    // an icon.
    if (file.size() < 6 || U16(file, 0) != 0 || U16(file, 2) != 2) return QCursor(Qt::ArrowCursor);
    const int count = U16(file, 4);
    // All directory entries of 16 bytes must be present before the loop reads them.
    if (file.size() < 6 + 16 * count) return QCursor(Qt::ArrowCursor);
    std::vector<TCurImage> images;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * i;
        TCurImage e;
        // The size is a single byte, in which 0 stands for 256.
        e.width = uchar(file[at]) ? uchar(file[at]) : 256;
        e.height = uchar(file[at + 1]) ? uchar(file[at + 1]) : 256;
        e.hotX = U16(file, at + 4);
        e.hotY = U16(file, at + 6);
        e.size = U32(file, at + 8);
        e.offset = U32(file, at + 12);
        images.push_back(e);
    }
    if (images.empty()) return QCursor(Qt::ArrowCursor);
    // The large image on screens of twice the pixel density, else the small one.
    qreal ratio = 1.0;
    // Without a primary screen the ratio stays 1 and the small image is taken.
    if (const QScreen* s = QGuiApplication::primaryScreen()) ratio = s->devicePixelRatio();
    // Sorting by width makes front the smallest and back the largest image, which the choice and
    // the scale below rely on.
    std::sort(images.begin(), images.end(), [](const TCurImage& a, const TCurImage& b) { return a.width < b.width; });
    const TCurImage& pick = ratio >= 1.5 ? images.back() : images.front();
    QImage img = DecodeCurImage(file, pick);
    if (img.isNull()) return QCursor(Qt::ArrowCursor);
    // The smallest image sets the logical size. If 64 is picked and 32 is the smallest, the scale
    // is 2 and a hot spot at 20 becomes 10, since the hot spot is given in logical pixels.
    const qreal scale = qreal(pick.width) / images.front().width;
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(scale);
    return QCursor(pm, int(pick.hotX / scale), int(pick.hotY / scale));
}

// Installing under an id already in use replaces the earlier cursor.
void InstallAppCursor(int id, const QString& resourceName) { AppCursors().insert(id, LoadResourceCursor(resourceName)); }

void InstallAppCursors()
{
    InstallAppCursor(crLupe, QStringLiteral("Lupe"));
    InstallAppCursor(crPopMenu, QStringLiteral("PopMenu"));
}

QCursor AppCursor(int id) { return AppCursors().value(id, QCursor(Qt::ArrowCursor)); }

bool AppCursorInstalled(int id) { return AppCursors().contains(id); }

// ---- Sayings -------------------------------------------------------------------

namespace {

// Text lines of UTF-8 bytes: byte-order mark dropped, CR LF or LF line ends.
QStringList TextLines(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

}  // namespace

QStringList LoadSayings()
{
    const TZipResource zip(QStringLiteral("Spruch"));
    if (!zip.IsOpen()) throw std::runtime_error("Resource Spruch not readable");
    if (!zip.HasEntry(QStringLiteral("Spruch.txt"))) throw std::runtime_error("Spruch.txt missing in resource Spruch");
    QStringList lines = TextLines(zip.Extract(QStringLiteral("Spruch.txt")));
    // Only lines without any character go; a line of blanks stays as a saying.
    lines.removeAll(QString());
    return lines;
}

// ---- SMD marking table --------------------------------------------------------

QStringList SmdCodeLines(const QString& workFolder)
{
    const QString outside = QDir(workFolder).filePath(QString::fromLatin1(SmdCodesFileName));
    QByteArray bytes;
    // An outside file takes precedence by merely existing: if it is empty or cannot be opened, the
    // result is empty and the embedded table is not used.
    if (QFileInfo(outside).isFile()) {
        QFile f(outside);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    } else {
        bytes = ResourceData(QStringLiteral("smdcodes"));
    }
    // Splitting empty text would give one empty line, so an empty source is answered here with no
    // lines at all.
    if (bytes.isEmpty()) return {};
    return TextLines(bytes);
}

// Walks the line field by field. The line "A1";NULL;"B" gives A1, an empty field and B. Fields
// other than NULL must be quoted, because the end of a field is recognised by a quote followed by
// a semicolon; a semicolon alone stays part of the text.
QStringList SplitSmdCodeLine(const QString& line)
{
    QStringList fields;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    while (pos < n) {
        QString value;
        if (line.mid(pos, 4) == QLatin1String("NULL")) {
            pos += 4;
            if (pos < n && line[pos] == QLatin1Char(';')) ++pos;
        } else {
            if (line[pos] == QLatin1Char('"')) ++pos;
            const qsizetype end = line.indexOf(QLatin1String("\";"), pos);
            if (end < 0) {
                // The last field: to the end less its closing quote.
                value = line.mid(pos);
                if (value.endsWith(QLatin1Char('"'))) value.chop(1);
                pos = n;
            } else {
                value = line.mid(pos, end - pos);
                pos = end + 2;
            }
        }
        // The step runs for NULL fields too, so they keep their place and later columns do not
        // shift.
        fields << value.replace(QLatin1String("&plusmn;"), QStringLiteral("\u00B1"));
    }
    return fields;
}

TSmdCodeTable LoadSmdCodeTable(const QString& workFolder)
{
    TSmdCodeTable table;
    QStringList lines = SmdCodeLines(workFolder);
    if (lines.isEmpty() || lines.first().trimmed().isEmpty()) return table;
    // The header must leave the list before the sort, or it would end up among the rows.
    table.Columns = SplitSmdCodeLine(lines.takeFirst());
    lines.sort(Qt::CaseInsensitive);
    for (const QString& line : std::as_const(lines))
        if (line.size() > 16) table.Rows.push_back(SplitSmdCodeLine(line));
    return table;
}

// The pointers refer to rows inside the table, so they hold only while the table lives and its
// Rows stay unchanged.
std::vector<const QStringList*> FindSmdCodes(const TSmdCodeTable& table, const QString& code)
{
    std::vector<const QStringList*> hits;
    const int col = table.ColumnIndex(QStringLiteral("stempel"));
    const QString c = code.toUpper();
    // Without a "stempel" column nothing is found, not even for "?"; an empty code gives no hits
    // rather than all rows.
    if (col < 0 || c.isEmpty()) return hits;
    for (const QStringList& row : table.Rows)
        if (c == QLatin1String("?") || (col < row.size() && row[col].toUpper().startsWith(c))) hits.push_back(&row);
    return hits;
}
