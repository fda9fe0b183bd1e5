#pragma once
// Addresses and folders the online services use. The shell fills them at
// start from its settings; the defaults serve without a shell, and tests
// point the service addresses at a loopback server.
#include <QString>
#include <functional>

struct TOnlineSettings {
    // Octopart parts search; "%S%" is the search text.
    QString OctopartSearch = QStringLiteral("https://octopart.com/search?q=%S%&start=0");
    // The maker's page of the newest builds and its version page.
    QString NewestBuildsURL = QStringLiteral("https://vanto.invalid/download/");
    QString VersionPageURL = QStringLiteral("https://vanto.invalid/version.php");
    // The plain version list; the shell's per-installation address replaces it when set.
    QString VersionListURL = QStringLiteral("https://vanto.invalid/download/version.xml");
    QString VersionURL;
    // Nexar identity and supply endpoints.
    QString NexarTokenURL = QStringLiteral("https://identity.nexar.com/connect/token");
    QString NexarApiURL = QStringLiteral("https://api.nexar.com/graphql");
    // [Programm] TempDir: where downloads are kept.
    QString TempDir;
    int DebugMode = 0;
    // Opens a checked web address or a folder; empty: the desktop's browser and file manager.
    std::function<bool(const QString& url)> OpenUrl;
    std::function<bool(const QString& folder)> OpenFolder;
};
TOnlineSettings& OnlineSettings();
