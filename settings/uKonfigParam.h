#pragma once
// The settings kept in param rows that the settings dialog edits, without
// widgets: reading creates every missing row with its default, writing
// touches a row only when its value changed. Secrets (proxy user and
// password, web-service keys and client secrets) are stored protected.
#include <QString>

class TZConnection;

struct TKonfigParams {
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPwd;  // row 4
    bool CaptionRow = false;                            // row 5 exists
    QString Caption;
    QString BarcodeFormat, BestellAuftFormat, HistRMAFormat, DateFormat, KVAuftragFormat, ProjektAuftFormat;
    int Iso = 0;  // row 12
    QString VerzBauteil, VerzProjekt, TechData, PEBarcodeFormat;
    QString CodePixel = QStringLiteral("0.0");  // row 25 as shown
    QString InfoBauteilV, InfoBauteilK, InfoEinzel;
    bool BauteilMengeGrund = false;
    qint64 FarnellAdr = -1;
    QString FarnellLand, FarnellKey;
    qint64 MouserAdr = -1;
    QString MouserLand, MouserWaehrung, MouserKey;
    QString NexarClientID, NexarSecret;
    qint64 DigikeyAdr = -1;
    QString DigikeyClientID, DigikeySecret;
    QString DigikeyWaehrung = QStringLiteral("EUR"), DigikeySite = QStringLiteral("DE"), DigikeyLang = QStringLiteral("de");
};

// Quotes removed, sorted ignoring case, doubles and empty lines dropped.
QString CleanTecDataList(const QString& text);

// Reads the rows (missing ones are created); caption and ISO level as stored.
TKonfigParams ReadKonfigParams(TZConnection& db);
// Writes the rows that differ, in one transaction; the technical-data list is
// cleaned in the values. Returns the number of rows written.
int WriteKonfigParams(TZConnection& db, TKonfigParams& values);
