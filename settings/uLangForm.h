#pragma once
// Language files applied to and written from a form: name=value lines keyed
// "form" (caption), "form.control" (caption), "form.controlHint" (tooltip)
// and "form.control.Column_j" (column title), found by objectName. A control
// whose tag is -1 keeps the texts that the table marks as untranslated.
#include <QString>

class QWidget;
class TStringList;

// A text as one line: backslash doubled, line feed to "\r\n", CR to "\r".
QString LangEscape(const QString& text);
// "\r" to CR, "\n" to LF, a doubled backslash to one, in this order.
QString LangUnescape(const QString& text);

// Applies the lines to the form and its controls; empty values change nothing.
void ApplyLangForm(QWidget* form, const TStringList& lines);
// A missing file changes nothing (not even the font height).
void LoadLangForm(QWidget* form, const QString& file);
// Writes the form's texts into the file, keeping its other lines.
void SaveLangForm(QWidget* form, const QString& file);

// Both language files of the settings in order, the second one winning: the
// creation hook of every form and the main window's start.
void ApplyLanguageFiles(QWidget* form, const QString& file1, const QString& file2);
