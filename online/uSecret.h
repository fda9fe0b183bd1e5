#pragma once
// Keys, client secrets, tokens and the proxy password of the online services.
// At rest they are kept in their param rows in the protected form of
// db/SecretStore (AES-256-GCM, marked "enc1:", key outside the database; a
// plain value an older database holds is read as it is and protected on its
// next write). Here: the helpers that keep them out of log lines and views.
#include "db/SecretStore.h"

#include <QString>
#include <QStringList>
#include <functional>

// Stored form and back: ProtectSecret / RevealSecret of db/SecretStore.h.

// Every occurrence of the secret, plain and percent-encoded, replaced by
// asterisks, one for each character.
QString MaskSecret(QString text, const QString& secret);
QString MaskSecrets(QString text, const QStringList& secrets);

// Sources of the secrets the running program holds (the web-service records
// register theirs); LogSafe masks all of them. Each source is called on the
// caller's thread, so sources only read plain values.
void AddSecretSource(const std::function<QStringList()>& source);
QStringList KnownSecrets();
QString LogSafe(const QString& text);
