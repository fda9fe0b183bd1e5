#include "common/OsAccount.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

namespace {

QString OsAccountNameOf(uid_t uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buf(static_cast<size_t>(size));
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

}  // namespace

QString OsAccountName()
{
    // Every booking writes the name: reading the account database each time
    // opens and parses /etc/passwd (or asks the network's directory).
    static const uid_t uid = ::geteuid();
    static const QString name = OsAccountNameOf(uid);
    const uid_t now = ::geteuid();
    return now == uid ? name : OsAccountNameOf(now);
}

QString OsComputerName()
{
    utsname u{};
    if (::uname(&u) != 0) return {};
    return QString::fromLocal8Bit(u.nodename);
}
