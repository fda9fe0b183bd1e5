/*
 * Keeps pairs of text and object in one vector, with linear or binary search, name=value access
 * and conversion to and from delimited text. Edits report through Changed(), which calls OnChange
 * or, between BeginUpdate() and EndUpdate(), only notes that a call is due; methods that write
 * items_ directly set that note themselves. In a sorted list additions go through InsertSorted()
 * and Find(), whose binary search needs the items in the order Compare() gives, so changing the
 * comparison rule means sorting again.
 */
#include "platform/core/StringList.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

TStringList::TStringList(const QStringList& items)
{
    for (const QString& s : items) items_.push_back({s, 0});
}

void TStringList::Changed()
{
    // However many edits an update holds, they shrink to the one call that EndUpdate() makes.
    if (updateCount_ > 0) {
        changedWhileUpdating_ = true;
        return;
    }
    if (OnChange) OnChange(this);
}

void TStringList::EndUpdate()
{
    // The count is tested before it is lowered, so a surplus EndUpdate() cannot push it below
    // zero. After two nested BeginUpdate() calls the first EndUpdate() goes from 2 to 1 and stays
    // silent; the second reaches 0 and notifies.
    if (updateCount_ > 0 && --updateCount_ == 0 && changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        Changed();
    }
}

int TStringList::Compare(const QString& a, const QString& b) const
{
    return QString::compare(a, b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::SetStrings(int i, const QString& s)
{
    items_[i].text = s;
    Changed();
}

void TStringList::SetObjects(int i, TObject o)
{
    items_[i].object = o;
    Changed();
}

int TStringList::InsertSorted(const QString& s, TObject o)
{
    int index = 0;
    if (Find(s, index)) {
        // The caller gets the index of the item already there; the object passed in is dropped and
        // no change is reported.
        if (Duplicates == TDuplicates::dupIgnore) return index;
        if (Duplicates == TDuplicates::dupError)
            throw Exception(QStringLiteral("String list does not allow duplicates"));
    }
    // With dupAccept, Find() gives the first of several equal items, so a new duplicate lands in
    // front of the older ones.
    items_.insert(index, {s, o});
    Changed();
    return index;
}

int TStringList::Add(const QString& s) { return AddObject(s, 0); }

int TStringList::AddObject(const QString& s, TObject o)
{
    if (sorted_) return InsertSorted(s, o);
    items_.push_back({s, o});
    Changed();
    return int(items_.size()) - 1;
}

void TStringList::AddStrings(const TStringList& other)
{
    BeginUpdate();
    for (const Item& it : other.items_) AddObject(it.text, it.object);
    EndUpdate();
}

void TStringList::AddStrings(const QStringList& other)
{
    BeginUpdate();
    for (const QString& s : other) Add(s);
    EndUpdate();
}

void TStringList::Insert(int index, const QString& s) { InsertObject(index, s, 0); }

void TStringList::InsertObject(int index, const QString& s, TObject o)
{
    // A freely chosen position could break the order that Find() relies on.
    if (sorted_) throw Exception(QStringLiteral("Operation not allowed on sorted list"));
    // An index outside the list is pulled to the nearer end: -1 inserts at the front, a too large
    // one appends.
    items_.insert(std::clamp(index, 0, int(items_.size())), {s, o});
    Changed();
}

void TStringList::Delete(int index)
{
    items_.removeAt(index);
    Changed();
}

void TStringList::Clear()
{
    if (items_.isEmpty()) return;
    items_.clear();
    Changed();
}

void TStringList::Exchange(int a, int b)
{
    std::swap(items_[a], items_[b]);
    Changed();
}

void TStringList::Move(int from, int to)
{
    if (from == to) return;
    items_.move(from, to);
    Changed();
}

void TStringList::Assign(const TStringList& other)
{
    BeginUpdate();
    items_ = other.items_;
    sorted_ = other.sorted_;
    caseSensitive_ = other.caseSensitive_;
    Duplicates = other.Duplicates;
    Delimiter = other.Delimiter;
    QuoteChar = other.QuoteChar;
    StrictDelimiter = other.StrictDelimiter;
    NameValueSeparator = other.NameValueSeparator;
    // The copies above bypass Changed(), so without this flag EndUpdate() would report nothing.
    changedWhileUpdating_ = true;
    EndUpdate();
}

int TStringList::IndexOf(const QString& s) const
{
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < items_.size(); ++i)
        if (Compare(items_[i].text, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(TObject o) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].object == o) return i;
    return -1;
}

// Narrows lo..hi until they cross; lo is then the place of s. In a, b, b, c with dupAccept, "b" is
// met at 1, the search goes on to the left, and the result is 1, the first match. A missing "bb"
// ends with index 3, in front of c.
bool TStringList::Find(const QString& s, int& index) const
{
    int lo = 0, hi = int(items_.size()) - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(items_[mid].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // With hi already at mid - 1 this ends the loop at once, leaving index on the
                // match.
                if (Duplicates != TDuplicates::dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

QString TStringList::Names(int i) const
{
    const QString& t = items_.at(i).text;
    // The first separator splits the item, so "a=b=c" has the name "a" and the value "b=c".
    const int p = t.indexOf(NameValueSeparator);
    return p < 0 ? QString() : t.left(p);
}

QString TStringList::ValueFromIndex(int i) const
{
    const QString& t = items_.at(i).text;
    const int p = t.indexOf(NameValueSeparator);
    return p < 0 ? QString() : t.mid(p + 1);
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < items_.size(); ++i) {
        const QString& t = items_[i].text;
        const int p = t.indexOf(NameValueSeparator);
        // Items without a separator are passed over: a plain "a" is not found under the name "a".
        // The list may be sorted, but the scan is still linear, because Find() compares whole
        // items.
        if (p >= 0 && Compare(t.left(p), name) == 0) return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        // Removing a name that is not there changes nothing and reports nothing.
        if (i >= 0) Delete(i);
        return;
    }
    const QString line = name + NameValueSeparator + value;
    if (i >= 0) SetStrings(i, line);
    else Add(line);
}

QString TStringList::Text() const
{
    QString out;
    for (const Item& it : items_) {
        out += it.text;
        out += LineBreak;
    }
    return out;
}

void TStringList::SetText(const QString& text)
{
    BeginUpdate();
    items_.clear();
    if (!text.isEmpty()) {
        QString t = text;
        // The pair must go first; replacing the lone "\r" before it would turn each "\r\n" into
        // two line ends.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines = t.split(QLatin1Char('\n'));
        // A final line end closes the last line instead of opening another: "a\nb\n" splits into
        // "a", "b" and "", and the last is dropped. This matches Text(), which ends each item with
        // a break.
        if (t.endsWith(QLatin1Char('\n'))) lines.removeLast();
        for (const QString& l : lines) AddObject(l, 0);
    }
    // Set by hand so that an empty text, which adds no item, still reports the clearing.
    changedWhileUpdating_ = true;
    EndUpdate();
}

QString TStringList::DelimitedText() const
{
    QString out;
    for (int i = 0; i < items_.size(); ++i) {
        if (i) out += Delimiter;
        const QString& s = items_[i].text;
        // In the non-strict form blanks separate items on reading, so items holding them need
        // quotes too. The items a b and c"d become "a b","c""d"; in the strict form a b stays
        // bare.
        bool needQuote = s.contains(QuoteChar) || s.contains(Delimiter);
        if (!StrictDelimiter)
            for (QChar c : s)
                if (c.unicode() <= 32) needQuote = true;
        if (needQuote) {
            QString q = s;
            q.replace(QuoteChar, QString(QuoteChar) + QuoteChar);
            out += QuoteChar + q + QuoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStringList::SetDelimitedText(const QString& text)
{
    BeginUpdate();
    items_.clear();
    const int n = int(text.size());
    int i = 0;
    auto isSep = [&](QChar c) {
        return c == Delimiter || (!StrictDelimiter && c.unicode() <= 32);
    };
    if (!StrictDelimiter)
        while (i < n && text[i].unicode() <= 32) ++i;
    // One item per round. Non-strict, the text a, "b ""c""", gives three items: a, then b "c",
    // then an empty one for the closing comma.
    while (i < n) {
        QString item;
        if (text[i] == QuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    // A doubled quote inside quotes stands for one quote character; a single one
                    // ends the quoted part, and text up to the next separator is still appended.
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            while (i < n && !isSep(text[i])) item += text[i++];
        } else {
            while (i < n && !isSep(text[i])) item += text[i++];
        }
        AddObject(item, 0);
        // Blanks in front of a delimiter belong to the same gap, so "a ,b" has two items. A
        // delimiter that is itself a blank must stop this loop, as the test below has to see it.
        if (!StrictDelimiter)
            while (i < n && text[i].unicode() <= 32 && text[i] != Delimiter) ++i;
        if (i < n && text[i] == Delimiter) {
            ++i;
            // The loop ends here, so the empty item after a final delimiter has to be added now:
            // "a," gives two items.
            if (i == n) AddObject(QString(), 0);
            if (!StrictDelimiter)
                while (i < n && text[i].unicode() <= 32) ++i;
        }
    }
    changedWhileUpdating_ = true;
    EndUpdate();
}

QString TStringList::CommaText() const
{
    // Works on a copy because this method is const and the comma form needs its own separator
    // settings.
    TStringList copy(*this);
    copy.Delimiter = QLatin1Char(',');
    copy.QuoteChar = QLatin1Char('"');
    copy.StrictDelimiter = false;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString& text)
{
    const QChar d = Delimiter, q = QuoteChar;
    const bool s = StrictDelimiter;
    Delimiter = QLatin1Char(',');
    QuoteChar = QLatin1Char('"');
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = s;
}

void TStringList::SetSorted(bool on)
{
    if (on && !sorted_) {
        sorted_ = true;
        Sort();
    }
    // Switching off keeps the items in their present order; only later additions go to the end.
    sorted_ = on;
}

void TStringList::SetCaseSensitive(bool on)
{
    caseSensitive_ = on;
    // Find() searches with the new rule at once, and items still ordered by the old one would make
    // it miss matches.
    if (sorted_) Sort();
}

void TStringList::Sort()
{
    // Stable, so items with equal texts keep their order and their objects. The list does not
    // become a sorted one by this; that is up to SetSorted().
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // Sort an index vector, then rebuild, so the comparer sees stable indexes.
    QVector<int> idx(items_.size());
    for (int i = 0; i < idx.size(); ++i) idx[i] = i;
    // The indexes handed to compare refer to items_, which stays untouched until the sort is over.
    // A negative result puts a before b.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    QVector<Item> sortedItems;
    sortedItems.reserve(items_.size());
    for (int i : idx) sortedItems.push_back(items_[i]);
    items_ = sortedItems;
    Changed();
}

QStringList TStringList::ToQStringList() const
{
    QStringList out;
    out.reserve(items_.size());
    for (const Item& it : items_) out << it.text;
    return out;
}

void TStringList::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to open file \"%1\"").arg(fileName));
    // Repeated marks at the start are all removed, not just the first.
    QByteArray data = f.readAll();
    while (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    SetText(QString::fromUtf8(data));
}

void TStringList::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(fileName));
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false, leaving the old file in place.
    f.write(Text().toUtf8());
    if (!f.commit()) throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(fileName));
}

bool TStringList::operator==(const TStringList& o) const
{
    // Texts are compared exactly, whatever CaseSensitive says, and the settings of the two lists
    // play no part.
    if (items_.size() != o.items_.size()) return false;
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].text != o.items_[i].text || items_[i].object != o.items_[i].object) return false;
    return true;
}
