#pragma once
// The scanner's text, without widgets: what a keyboard-wedge scanner typed
// (its encoding, the repairs of mangled control characters, the shop label
// texts of TME and LCSC) taken apart into a control code or the data elements
// of a 2D-code envelope, and the display of control characters by name.
#include "platform/core/Color.h"

#include <QString>
#include <QStringList>

// clMoneyGreen (red 192, green 220, blue 192), the scan list's own colour.
inline constexpr TColor clMoneyGreen = TColor(0xC0DCC0);
// The scan colours: found light green, not found light red.
inline constexpr TColor clScanFound = TColor(0xDFFFDF);
inline constexpr TColor clScanNotFound = TColor(0xC0C0FF);

// The 33 value slots of a scan, by row of the data-identifier table.
using TScanValues = QStringList;
TScanValues EmptyScanValues();

// "[NUL]" ... "[US]", "[ ]", the character, "[DEL]", "[128]" ... "[255]".
QString AsciiCharName(unsigned char byte);

// The log and display form of a scan: SOH "║", EOT "‡", CR "¶", GS "↔", RS "₪",
// every other control character by its bracket name ("[LF]"), never raw.
QString ScanDisplayText(const QString& text);

// A scanner that types UTF-8 or UCS-2 bytes one key per byte gives characters
// up to 255; they are read back as UTF-8 (after a byte-order mark, or when
// valid) or UCS-2 (with its byte-order mark), else kept as ISO-8859-1 letters.
// Text that already holds characters above 255 is left as it is.
QString GuessScanEncoding(const QString& text);

// Scanners that type the control characters as their names ("RS", "EOT")
// and "@" for GS: the envelope's bytes put back. False when nothing changed.
bool Calc2D_FixHeader(QString& text);
// The host of the TME shop whose product link a TME label carries.
inline constexpr const char* TmeShopHost = "www.tme.eu";
// TME's "QTY:10 PN:... MFR:..." text as an envelope; false when it is none.
// Recognised by its product link, or, as on labels that carry none, by the
// leading "QTY:" followed by a " PN:" piece.
bool Calc2D_TME(QString& text);
bool IsTmeLabelText(const QString& text);
// LCSC's "{pc:C25,pm:R-1,qty:100,...}" as an envelope of K, 1P and Q; false when it is none.
bool Calc2D_LCSC(QString& text);

// What a wedge scanner sends after every code (Enter, CR LF, Tab, or a text
// of its own configuration) is no part of the code: the scan without it.
// Trailing CR, LF and Tab go in any mix; `suffix` (as the ini writes it, with \r, \n and \t
// as those characters) goes once, before or after them.
QString StripScanSuffix(const QString& text, const QString& suffix = {});
// The ini text of a configured suffix as characters (\r\n gives CR LF).
QString ScanSuffixFromIni(const QString& text);
// The configured suffix as the ini writes it ([Programm] ScannerSuffix), set by the shell at start.
QString& ScannerSuffix();

// One scan taken apart.
struct TScanParse {
    enum Kind { NotRecognised, Control, Envelope };
    Kind kind = NotRecognised;
    QString display;       // ScanDisplayText of the repaired text (with names)
    QString control;       // Control: the code after "Vanto:" (up to an EOT)
    QStringList elements;  // Envelope: the data elements, each cut at its first RS and EOT
};
// The buffer as the timer hands it over (SOH first); the TME/LCSC converters
// and the header repair run on it.
TScanParse Parse2DScan(const QString& buffer, const QString& suffix = {});

// An element split into identifier (a letter, or one or two digits and a
// letter) and its value (blanks and control characters trimmed at both ends).
struct TScanElement {
    QString id, value;
};
TScanElement SplitScanElement(const QString& element);
// The element's value into its slot of the table; false for an identifier
// the table does not know (the value is then kept nowhere).
bool StoreScanElement(TScanValues& values, const TScanElement& element);

// The 1D search text: the converted buffer without SOH, EOT, CR, GS and RS.
QString Scan1DSearchText(const QString& buffer, const QString& suffix = {});
// A number whose last digit is its GS1 modulo-10 check digit (EAN-13, ITF
// with check digit): the number without it; empty when it is none.
QString StripCheckDigit(const QString& code);
// The texts a printed number may read back as, in the order to try them: the
// text itself; without a valid check digit (EAN-13, interleaved 2 of 5); and
// without the zeros the printing put in front (an even-length number gets one
// for interleaved 2 of 5, a short one up to twelve digits for EAN-13).
QStringList ScanNumberCandidates(const QString& text);
// "Integer or 0" of an ID slot.
qint64 ScanInt(const QString& text);
