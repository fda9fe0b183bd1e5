#pragma once
// Sets the default locale for a test's scope (number texts follow it) and restores it.
#include <QLocale>
#include <QString>

class LocaleGuard {
public:
    explicit LocaleGuard(const QString& name) : old_(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleGuard() { QLocale::setDefault(old_); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale old_;
};
