#pragma once
// Secrets kept in database rows (proxy password, web-service keys and client
// secrets): stored as "enc1:" + Base64 of nonce, AES-256-GCM cipher text and
// tag, with a key held outside the database in a file of the user's own
// (mode 0600, made on first use). Every reader and writer of such a row uses
// these two functions; a plain value a database still holds is read as it is
// and becomes protected on its next write.
#include <QString>

// Empty stays empty.
QString ProtectSecret(const QString& plain);
// A plain value is returned unchanged; a protected one that this key cannot
// open (another workstation's key, damaged text) gives an empty text.
QString RevealSecret(const QString& stored);
bool IsProtectedSecret(const QString& stored);

// The key file: "$XDG_CONFIG_HOME/vanto/secret.key" (or "~/.config/...");
// a non-empty override (tests, a shared key of several workstations) wins.
QString SecretKeyFile();
void SetSecretKeyFile(const QString& fileName);
