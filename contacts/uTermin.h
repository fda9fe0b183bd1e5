#pragma once
// The appointments list without widgets: the statement of due dates from
// orders, projects, devices, single devices and birthdays, and the colours of
// its dates.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

class TZConnection;

struct TTerminSources {
    bool Projekt = true, Einzelgeraet = true, Bestellung = true, Adresse = true;
    // Captions shown in "Bereich".
    QString BezProjekt = QStringLiteral("Projekt");
    QString BezGeraet = QStringLiteral("Geräte");
    QString BezEinzel = QStringLiteral("Einzelgerät");
    QString BezBestellung = QStringLiteral("Bestellung");
    QString BezAdresse = QStringLiteral("Adresse");
};

struct TTerminSQL {
    QStringList SQL;  // empty when every source is off
    QList<std::pair<QString, QVariant>> Params;
};

// The search text as a LIKE pattern ("*" wildcard, begins-with, literal otherwise).
QString TerminLike(const QString& searchText);

// The birthday's anniversary that lies in the window today-7 .. today+30,
// looking at last, this and next year; nothing when none does.
std::optional<QDate> BirthdayInWindow(const QDate& birthday, const QDate& today);
// The anniversary the colours compare with: the one in the window, else this year's.
QDate BirthdayCompareDate(const QDate& birthday, const QDate& today);

// IDs of addresses and contacts whose birthday is in the window, in the order read.
QList<qint64> BirthdayIds(TZConnection* c, const QString& like, const QDate& today);

// Builds the whole statement; reads the birthdays when that source is on.
TTerminSQL TerminSQL(TZConnection* c, const TTerminSources& src, const QString& searchText, const QDate& today);

// Cell colour ($BBGGRR) of a date compared with today: later than tomorrow
// light green, today or tomorrow light yellow, before today light red.
unsigned TerminColor(const QDate& compare, const QDate& today);
