#pragma once
// Caption overrides kept in table translate: applied to a form when it is
// made, and the Shift+Alt double-click caption editor that stores them.
#include <QString>

class QObject;
class QWidget;
class TZConnection;

// Applies the rows "<form>.%" (SWTyp 1, Current neither NULL nor empty) with
// the language-file rules. Nothing without a connection.
void LoadLangFormDB(QWidget* form, TZConnection* connection, int kind);

// The column Current as the kind spells it in SQL.
QString CurrentColumn(int kind);

// Stores a text under its key (SWTyp 1), appending the row when missing.
void StoreTranslateText(TZConnection& db, const QString& key, const QString& text);

// The escapes of the caption editor: backslash doubled, CR to \r, LF to \n; and back.
QString CaptionEscape(const QString& text);
QString CaptionUnescape(const QString& text);
