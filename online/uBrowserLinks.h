#pragma once
// Web pages about a part opened in the desktop's browser: the Octopart
// search and the article pages built from the address records.
#include <QString>
#include <QStringList>

class TField;

// The search address for a text: the template's "%S%" replaced, then the
// upper-case umlauts, "ß", "µ" and blanks replaced as the site expects.
QString OctopartSearchURL(const QString& text);
// Opens the search for a field's text; nothing for a closed dataset, a null field or empty text.
bool OctopartOpen(TField* field);
// An article page address as the maker and supplier buttons open it:
// "https://" when it has no scheme, umlauts, "ß" and "µ" replaced; empty
// for an address of another scheme.
QString CompleteArticleURL(QString url);
// Opens only an address with a host and one of the given schemes.
bool OpenWebLink(const QString& url, const QStringList& schemes = {QStringLiteral("http"), QStringLiteral("https")});
