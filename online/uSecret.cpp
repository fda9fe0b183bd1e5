/*
 * Masks secrets in text meant for the log. Sources register callbacks in a list guarded by a
 * mutex; LogSafe collects their current values on each call and has MaskSecrets replace them one
 * after the other.
 */
#include "online/uSecret.h"

#include "online/uHttp.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <vector>

namespace {

QMutex& SourcesMutex()
{
    static QMutex m;
    return m;
}

// A function-local static, so a source registered during another file's static initialisation
// finds the list already built.
std::vector<std::function<QStringList()>>& Sources()
{
    static std::vector<std::function<QStringList()>> s;
    return s;
}

}  // namespace

QString MaskSecret(QString text, const QString& secret)
{
    // Very short values would mask ordinary text; no key is that short.
    if (secret.size() < 4) return text;
    // For "ab+cd" the encoded form is "ab%2Bcd", masked by seven asterisks.
    const QString encoded = QString::fromLatin1(UrlValue(secret));
    text.replace(secret, QString(secret.size(), QLatin1Char('*')));
    if (encoded != secret) text.replace(encoded, QString(encoded.size(), QLatin1Char('*')));
    return text;
}

QString MaskSecrets(QString text, const QStringList& secrets)
{
    QStringList sorted = secrets;
    // Longer ones first, so a secret that contains another is masked whole.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : sorted) text = MaskSecret(text, s);
    return text;
}

void AddSecretSource(const std::function<QStringList()>& source)
{
    QMutexLocker l(&SourcesMutex());
    Sources().push_back(source);
}

QStringList KnownSecrets()
{
    std::vector<std::function<QStringList()>> copy;
    {
        QMutexLocker l(&SourcesMutex());
        copy = Sources();
    }
    // The sources run after the lock is released, so one that itself calls AddSecretSource does
    // not deadlock on the non-recursive mutex.
    QStringList out;
    for (const auto& s : copy) out += s();
    out.removeAll(QString());
    return out;
}

QString LogSafe(const QString& text) { return MaskSecrets(text, KnownSecrets()); }
