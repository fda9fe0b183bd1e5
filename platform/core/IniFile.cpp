/*
 * Loads an INI file into sections of lines, answers typed lookups from memory and writes the whole
 * text back. A line keeps its raw text, so comments, blank lines and untouched entries are written
 * as they were read, and just changed entries are rebuilt. The typed readers and writers go
 * through ReadString and WriteString. Changes end in Changed, which marks the content dirty;
 * TIniFile's form of it also writes the file at once unless updates are cached.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

#include <QFile>
#include <QSaveFile>
#include <QVector>
#include <limits>

namespace {

// For a changed entry, Text builds the line from key and value and ignores raw. A default Entry is
// therefore a blank line.
struct Entry {
    QString raw;    // the line as read (kept while unchanged)
    QString key;    // empty for comments, blank and other lines
    QString value;
    bool changed = false;
    bool IsKey() const { return !key.isEmpty(); }
};

// The header is kept raw, so text after the closing bracket survives a save.
struct Section {
    QString name;
    QString header;  // raw header line; the preamble before the first section has none
    bool hasHeader = true;
    QVector<Entry> entries;
};

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

}  // namespace

struct TMemIniFile::Data {
    QVector<Section> sections;
    QString eol = QStringLiteral("\n");

    // Skips the preamble, so an empty section name does not hit it. If a name occurs twice the
    // first block is found. The pointer holds until sections is changed.
    Section* Find(const QString& name)
    {
        for (Section& s : sections)
            if (s.hasHeader && SameName(s.name, name)) return &s;
        return nullptr;
    }
    const Section* Find(const QString& name) const { return const_cast<Data*>(this)->Find(name); }

    // Accepts a null section, so the result of Find can be passed on unchecked.
    static Entry* FindKey(Section* s, const QString& key)
    {
        if (!s) return nullptr;
        for (Entry& e : s->entries)
            if (e.IsKey() && SameName(e.key, key)) return &e;
        return nullptr;
    }
    static const Entry* FindKey(const Section* s, const QString& key) { return FindKey(const_cast<Section*>(s), key); }

    void Parse(const QString& text)
    {
        sections.clear();
        // A single CRLF anywhere makes the whole file go out with CRLF.
        eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QStringList lines = text.split(QLatin1Char('\n'));
        // Without this each load and save would add a blank line at the end.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the final line break
        // The preamble takes the lines before the first header. It stays in place even when
        // sections are erased, so sections is not empty and last() may be used without a test.
        Section pre;
        pre.hasHeader = false;
        sections.append(pre);
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            const QString t = line.trimmed();
            if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
                Section s;
                s.header = line;
                // The name ends at the first closing bracket: "[ Main ] x" gives "Main".
                s.name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
                sections.append(s);
                continue;
            }
            Entry e;
            e.raw = line;
            const int eq = t.indexOf(QLatin1Char('='));
            // The split is at the first equals sign, so "a = b=c" has key "a" and value "b=c". A
            // line such as "=x" has no key and stays a raw line.
            if (eq > 0 && !IsComment(t)) {
                e.key = t.left(eq).trimmed();
                e.value = t.mid(eq + 1).trimmed();
            }
            sections.last().entries.append(e);
        }
    }

    // Tells whether the text ends in a blank line, looking back past a preamble without lines. A
    // section with a header but no entries ends in its header, which is not blank.
    bool EndsWithBlank() const
    {
        for (int i = int(sections.size()) - 1; i >= 0; --i) {
            const Section& s = sections[i];
            if (!s.entries.isEmpty()) {
                const Entry& e = s.entries.last();
                return !e.IsKey() && e.raw.trimmed().isEmpty();
            }
            if (s.hasHeader) return false;
        }
        return true;  // an empty file needs no separator
    }

    QString Text() const
    {
        QString out;
        for (const Section& s : sections) {
            if (s.hasHeader) out += s.header + eol;
            for (const Entry& e : s.entries)
                out += (e.changed ? e.key + QLatin1Char('=') + e.value : e.raw) + eol;
        }
        return out;
    }
};

TMemIniFile::TMemIniFile(const QString& fileName, TIniOptions options)
    : d(std::make_unique<Data>()), fileName_(fileName), options_(options)
{
    Load();
}

TMemIniFile::~TMemIniFile() = default;

// Content is reset first, so a missing or unreadable file leaves an empty one instead of the old
// entries. Unsaved changes are lost.
void TMemIniFile::Load()
{
    d->Parse(QString());
    dirty_ = false;
    if (fileName_.isEmpty()) return;
    QFile f(fileName_);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
    QByteArray data = f.readAll();
    // UpdateFile puts this UTF-8 mark in front; it is not part of the first line.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    d->Parse(QString::fromUtf8(data));
}

// Without a reload the content in memory stays and the next UpdateFile writes it under the new
// name.
void TMemIniFile::Rename(const QString& fileName, bool reload)
{
    fileName_ = fileName;
    if (reload) Load();
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Entry* e = Data::FindKey(d->Find(section), key);
    return e ? e->value : def;
}

// "$1F" and "0x1F" both give 31. Text that is not a number as a whole, such as "12a", gives the
// default.
qint64 TMemIniFile::ReadInt64(const QString& section, const QString& key, qint64 def) const
{
    const QString s = ReadString(section, key).trimmed();
    if (s.isEmpty()) return def;
    bool ok = false;
    qint64 v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else
        v = s.toLongLong(&ok, 10);
    return ok ? v : def;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const qint64 v = ReadInt64(section, key, def);
    // Tested before narrowing: 3000000000 gives the default instead of a wrapped number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return int(v);
}

// Any text outside the two word lists, such as "2", gives the default.
bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const QString s = ReadString(section, key).trimmed();
    if (s.isEmpty()) return def;
    if (s == QLatin1String("1") || s == QLatin1String("-1") || SameName(s, QStringLiteral("true"))
        || SameName(s, QStringLiteral("yes")) || SameName(s, QStringLiteral("ja")))
        return true;
    if (s == QLatin1String("0") || SameName(s, QStringLiteral("false")) || SameName(s, QStringLiteral("no"))
        || SameName(s, QStringLiteral("nein")))
        return false;
    return def;
}

double TMemIniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    QString s = ReadString(section, key).trimmed();
    if (s.isEmpty()) return def;
    // Accepts a decimal comma: "2,5" gives 2.5. With a thousands point as well, "1.234,5" becomes
    // "1.234.5", fails to convert and gives the default.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : def;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would split the entry: the value stays on one line.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section* s = d->Find(section);
    if (!s) {
        // A new section goes at the end, after a blank line.
        if (!d->EndsWithBlank()) d->sections.last().entries.append(Entry{});
        Section ns;
        ns.name = section.trimmed();
        ns.header = QLatin1Char('[') + ns.name + QLatin1Char(']');
        d->sections.append(ns);
        // The pointer is taken after the append, because appending may move the sections in
        // memory.
        s = &d->sections.last();
    }
    if (Entry* e = Data::FindKey(s, key)) {
        // An equal value leaves the line with its original spacing and causes no write.
        if (e->value == v) return;
        e->value = v;
        e->changed = true;
    } else {
        // The new entry goes behind the last line that is not blank, so the gap before the next
        // section stays below it. The key test is needed because entries added earlier have no raw
        // text.
        int at = 0;
        for (int i = 0; i < s->entries.size(); ++i)
            if (s->entries[i].IsKey() || !s->entries[i].raw.trimmed().isEmpty()) at = i + 1;
        Entry ne;
        ne.key = key.trimmed();
        ne.value = v;
        ne.changed = true;
        s->entries.insert(at, ne);
    }
    Changed();
}

void TMemIniFile::WriteInt64(const QString& section, const QString& key, qint64 value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // Fifteen digits write 0.1 as "0.1" without binary rounding noise, and the decimal sign is a
    // point in any locale.
    WriteString(section, key, QString::number(value, 'g', 15));
}

bool TMemIniFile::SectionExists(const QString& section) const { return d->Find(section) != nullptr; }

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    return Data::FindKey(d->Find(section), key) != nullptr;
}

QStringList TMemIniFile::SectionKeys(const QString& section) const
{
    QStringList out;
    if (const Section* s = d->Find(section))
        for (const Entry& e : s->entries)
            if (e.IsKey()) out << e.key;
    return out;
}

QStringList TMemIniFile::SectionNames() const
{
    QStringList out;
    for (const Section& s : d->sections)
        if (s.hasHeader) {
            // A section name that occurs twice is listed once, in its first spelling.
            bool seen = false;
            for (const QString& n : out) seen = seen || SameName(n, s.name);
            if (!seen) out << s.name;
        }
    return out;
}

void TMemIniFile::ReadSection(const QString& section, TStringList& keys) const
{
    keys.BeginUpdate();
    keys.Clear();
    keys.AddStrings(SectionKeys(section));
    keys.EndUpdate();
}

// Lines are built from key and value, so spaces around the equals sign are gone. An unknown
// section empties the list.
void TMemIniFile::ReadSectionValues(const QString& section, TStringList& lines) const
{
    lines.BeginUpdate();
    lines.Clear();
    if (const Section* s = d->Find(section))
        for (const Entry& e : s->entries)
            if (e.IsKey()) lines.Add(e.key + QLatin1Char('=') + e.value);
    lines.EndUpdate();
}

void TMemIniFile::ReadSections(TStringList& sections) const
{
    sections.BeginUpdate();
    sections.Clear();
    sections.AddStrings(SectionNames());
    sections.EndUpdate();
}

// Removes the first match. If the key occurs again further down in the section, that entry is the
// one found from then on.
void TMemIniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = d->Find(section);
    if (!s) return;
    for (int i = 0; i < s->entries.size(); ++i)
        if (s->entries[i].IsKey() && SameName(s->entries[i].key, key)) {
            s->entries.removeAt(i);
            Changed();
            return;
        }
}

// Removes each block of this name, whereas Find sees the first. The loop runs backwards so that a
// removal does not shift the positions still to be visited, and Changed is called once for all of
// them.
void TMemIniFile::EraseSection(const QString& section)
{
    bool any = false;
    for (int i = d->sections.size() - 1; i >= 0; --i)
        if (d->sections[i].hasHeader && SameName(d->sections[i].name, section)) {
            d->sections.removeAt(i);
            any = true;
        }
    if (any) Changed();
}

void TMemIniFile::Clear()
{
    d->Parse(QString());
    Changed();
}

QStringList TMemIniFile::GetStrings() const
{
    QString text = d->Text();
    // The last line break would otherwise give an extra empty string at the end.
    if (text.endsWith(d->eol)) text.chop(d->eol.size());
    return text.isEmpty() ? QStringList() : text.split(d->eol);
}

// Parse takes an empty last string for the final line break and drops it. Lines without carriage
// returns switch the file to plain "\n" breaks.
void TMemIniFile::SetStrings(const QStringList& lines)
{
    d->Parse(lines.join(QLatin1Char('\n')));
    Changed();
}

// One hook serves all instances, and callers set it through the returned reference. UpdateFile
// calls it after the new bytes are written but before they replace the file; a result of false
// discards them.
std::function<bool(const QString&)>& TMemIniFile::WriteHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

void TMemIniFile::Changed() { dirty_ = true; }

void TMemIniFile::UpdateFile()
{
    if (fileName_.isEmpty()) return;
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failure leaves
    // the old file whole.
    QSaveFile f(fileName_);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Unable to create file \"%1\": %2").arg(fileName_, f.errorString()));
    // Set before the first byte is written, so the content does not lie in a file with wider
    // rights.
    if (options_ & ioPrivateFile) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + d->Text().toUtf8();
    const bool written = f.write(bytes) == bytes.size();
    // A cancelled file makes commit return false, so the throw below covers a short write, a
    // refusing hook and a failed replacement alike. After a short write the hook is not asked.
    if (!written || (WriteHook() && !WriteHook()(fileName_))) f.cancelWriting();
    if (!f.commit())
        throw Exception(QStringLiteral("Unable to write file \"%1\": %2").arg(fileName_, f.errorString()));
    // Reached just on success; after an exception the content stays dirty and a later call can try
    // again.
    dirty_ = false;
}

TIniFile::~TIniFile()
{
    // Changes are still pending here if updates were cached, the last write failed or there is no
    // file name.
    if (dirty_) {
        try {
            UpdateFile();
        } catch (const Exception&) {
            // A destructor cannot report; the changing call already tried once.
        }
    }
}

// Switching caching on, making many changes and switching it off again costs one write of the file
// instead of one per change.
void TIniFile::SetCacheUpdates(bool on)
{
    cacheUpdates_ = on;
    if (!on && dirty_) UpdateFile();
}

// A failed write throws out of the changing call, such as WriteString, but the new value is
// already in memory and stays there.
void TIniFile::Changed()
{
    TMemIniFile::Changed();
    if (!cacheUpdates_) UpdateFile();
}
