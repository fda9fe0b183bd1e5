#include "common/OsAccount.h"

#include <pwd.h>
#include <unistd.h>

QString OsAccountName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}
