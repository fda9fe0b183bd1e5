/*
 * Turns part texts and article addresses into web addresses and opens them in the browser.
 * OctopartOpen reads a field, has OctopartSearchURL fill the search template and hands the result
 * to OpenWebLink, which checks it before opening. CompleteArticleURL only prepares an address;
 * opening it is left to the caller. The template and the optional opener come from the one
 * OnlineSettings object.
 */
#include "online/uBrowserLinks.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "online/uOnlineSettings.h"
#include "platform/db/DataSet.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

TOnlineSettings& OnlineSettings()
{
    static TOnlineSettings s;
    return s;
}

namespace {

QString ReplaceUmlauts(QString s)
{
    // Case-sensitive on purpose: the search site takes lower-case umlauts as they are.
    return s.replace(QStringLiteral("Ä"), QStringLiteral("Ae"))
        .replace(QStringLiteral("Ö"), QStringLiteral("Oe"))
        .replace(QStringLiteral("Ü"), QStringLiteral("Ue"))
        .replace(QStringLiteral("ß"), QStringLiteral("ss"))
        .replace(QStringLiteral("µ"), QStringLiteral("%B5"));
}

}  // namespace

QString OctopartSearchURL(const QString& text)
{
    // With the default template, "10µF Ü" ends up as "q=10%B5F%20Ue".
    QString url = OnlineSettings().OctopartSearch;
    url.replace(QStringLiteral("%S%"), text);
    return ReplaceUmlauts(url).replace(QLatin1Char(' '), QStringLiteral("%20"));
}

bool OctopartOpen(TField* field)
{
    TRACE(QStringLiteral("OctopartOpen"));
    if (!field || !field->DataSet() || !field->DataSet()->Active() || field->IsNull()) return false;
    const QString text = field->AsString();
    if (text.isEmpty()) return false;
    return OpenWebLink(OctopartSearchURL(text));
}

QString CompleteArticleURL(QString url)
{
    if (url.isEmpty()) return {};
    const QString lower = url.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        // Another scheme ("file:", "javascript:") is not turned into a web address; "host:8080" is no scheme.
        static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:(?!\\d)"));
        if (otherScheme.match(url).hasMatch()) return {};
        url.prepend(QStringLiteral("https://"));
    }
    return ReplaceUmlauts(url);
}

bool OpenWebLink(const QString& url, const QStringList& schemes)
{
    if (!IsWebLink(url, schemes)) return false;
    // The check above covers both ways out; an opener that is set replaces the desktop's browser,
    // and its result is returned.
    if (const auto& open = OnlineSettings().OpenUrl) return open(url);
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}
