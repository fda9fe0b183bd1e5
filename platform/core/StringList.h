#pragma once
// The string list of the program: texts with an optional object per item
// (record IDs are stored as integers), sorting, name=value access and the
// delimited-text forms.
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    using TObject = std::intptr_t;

    TStringList() = default;
    TStringList(const QStringList& items);  // NOLINT: converting on purpose

    // Items
    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.isEmpty(); }
    const QString& operator[](int i) const { return items_.at(i).text; }
    const QString& Strings(int i) const { return items_.at(i).text; }
    void SetStrings(int i, const QString& s);
    TObject Objects(int i) const { return items_.at(i).object; }
    void SetObjects(int i, TObject o);

    int Add(const QString& s);
    int AddObject(const QString& s, TObject o);
    void AddStrings(const TStringList& other);
    void AddStrings(const QStringList& other);
    void Insert(int index, const QString& s);
    void InsertObject(int index, const QString& s, TObject o);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(const TStringList& other);

    // Searching
    int IndexOf(const QString& s) const;
    int IndexOfObject(TObject o) const;
    int IndexOfName(const QString& name) const;
    // Binary search in a sorted list; index is where s is or would be.
    bool Find(const QString& s, int& index) const;

    // name=value items
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    QString Values(const QString& name) const;
    void SetValues(const QString& name, const QString& value);  // empty value removes the item
    QChar NameValueSeparator = QLatin1Char('=');

    // Whole-list texts
    QString Text() const;  // every item followed by LineBreak
    void SetText(const QString& text);
    QString LineBreak = QStringLiteral("\n");
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    bool StrictDelimiter = false;

    // Sorting
    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool on);
    TDuplicates Duplicates = TDuplicates::dupAccept;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    // Change notification, muted between BeginUpdate and EndUpdate.
    std::function<void(TStringList*)> OnChange;
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    QStringList ToQStringList() const;

    // Plain files: UTF-8, line feed after each line, a leading byte-order mark skipped.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    bool operator==(const TStringList& o) const;

private:
    struct Item {
        QString text;
        TObject object = 0;
    };
    int Compare(const QString& a, const QString& b) const;
    void Changed();
    int InsertSorted(const QString& s, TObject o);
    QVector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    int updateCount_ = 0;
    bool changedWhileUpdating_ = false;
};
