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

// When the program's ini is named, the key is its setting [DB] SecretKey
// (Base64 of 32 bytes): made on first use, the ini then written for its
// owner only (0600). A key file made before is taken over into the ini, so
// values it protected stay readable. Workstations sharing a server database
// give their ini the same SecretKey line. Empty, or a key file named by
// SetSecretKeyFile: the key file above.
void SetSecretKeyIni(const QString& iniFileName);
QString SecretKeyIni();
extern const char* const kSecretKeySection;  // "DB"
extern const char* const kSecretKeyName;     // "SecretKey"
