#include "db/AppContext.h"

#include "platform/core/StringList.h"

#include <QHash>

TAppContext& AppContext()
{
    static TAppContext context;
    return context;
}

namespace {
const QHash<int, QString>& BuiltInTexts()
{
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("Ja")},
        {1, QStringLiteral("Nein")},
        {8, QStringLiteral("Löschen")},
        {9, QStringLiteral("Wollen Sie wirklich den Datensatz löschen?")},
        {10, QStringLiteral("<Neuer Eintrag>")},
        {34, QStringLiteral("Passwort eingeben")},
        {35, QStringLiteral("Bitte geben Sie das Zugangspasswort ein")},
        {40, QStringLiteral("Import Daten")},
        {41, QStringLiteral("Der Import löscht alle Daten der ausgewählten Tabellen und fügt die aus der Datei "
                            "ein.\\r\\nWollen Sie wirklich den Import starten?")},
        {57, QStringLiteral("Bitte Bezeichnung eingeben!")},
        {68, QStringLiteral("Abbrechen")},
        {69, QStringLiteral("Wollen Sie wirklich die Eingabe abbrechen?")},
        {70, QStringLiteral("Summe Bauteile:")},
        {71, QStringLiteral("Summe Varianten:")},
        {72, QStringLiteral("Menge Bauteile:")},
        {73, QStringLiteral("Lagerwert (Menge*EPreis):")},
        {131, QStringLiteral("Datenbank ist neuer als die EXE Version und kann nicht importiert werden!")},
    };
    return texts;
}
}  // namespace

QString LangConstRaw(int n)
{
    const TStringList* list = AppContext().LangConstList;
    if (list && n >= 0 && n < list->Count()) return (*list)[n];
    return BuiltInTexts().value(n);
}

QString UnescapeLangText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar c = text[i + 1];
            if (c == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
            if (c == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (c == QLatin1Char('r')) {
                if (text.mid(i + 2, 2) == QLatin1String("\\n")) { out += QLatin1Char('\n'); i += 3; continue; }
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString LangConstText(int n) { return UnescapeLangText(LangConstRaw(n)); }
