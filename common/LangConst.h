#pragma once
// The numbered user-interface texts (line n = text n) and the name=value
// language files that replace them. Texts are held escaped ("\r\n", "\n",
// "\r", a doubled backslash); the escapes are undone only for display.
#include <QHash>
#include <QString>
#include <QStringList>

class TStringList;

// Number of built-in texts (0 .. LangConstBuiltInCount() - 1).
int LangConstBuiltInCount();
// Built-in German text n as stored; empty outside the list.
QString LangConstBuiltIn(int n);

// Appends the built-in texts in number order, so position = number.
void SetLangConstText(TStringList& list);
// Four whole-text replacements in this order: "\r\n" and "\n" to a line
// feed, "\r" to a carriage return, a doubled backslash to one.
QString UnescapeLangText(const QString& text);

// Replaces entry n by the non-empty value of "Strings.<n>" of the file;
// a missing file changes nothing.
void LoadLangConstText(TStringList& list, const QString& file);
// Sets "Strings.<n>" for every entry in the file, keeping its other lines.
void SaveLangConstText(const TStringList& list, const QString& file);

// Items of a "|"-list text: quoted items may hold blanks and "|" (a doubled
// quote is one quote); outside quotes a blank ends an item too.
QStringList SplitLangList(const QString& text);

// The lines of a language file: the name is the text before the first "=",
// compared without case; the first line of a name is the one read and the
// one replaced. New names are appended; lines without "=" stay untouched.
class TLangLines {
public:
    explicit TLangLines(TStringList& lines);
    bool Has(const QString& name) const;
    QString Value(const QString& name) const;
    void SetValue(const QString& name, const QString& value);  // an empty value is kept

private:
    TStringList& lines_;
    QHash<QString, int> index_;
};

// A language file exists (a folder of that name does not count).
bool LangFileExists(const QString& file);
