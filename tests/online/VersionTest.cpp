// The version list and the download window: sizes, target files, the list
// remembered in param row 3, and the checks a download must pass.
#include "online/fVersion.h"

#include "online/uOnlineSettings.h"
#include "online/uVersion.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"

#include "support/LocaleGuard.h"
#include "support/ReplayServer.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Follows the version window from the list it loads to the file it saves. List writes an XML with
// one setup entry whose size and digest the test chooses; a replay server delivers it, while the
// file comes from there or from a server that names no length. Open sets the list address, builds
// the window and runs its timer handler; btnSaveClick then fetches the file, checks it and writes
// it to the temp folder. The tests without a window cover size texts, target names, the download
// check and the list kept in param row 3.
QByteArray Md5(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex(); }

// The entry under Other must not appear in the window, and the &amp; has to be decoded in the
// title. The base address is that of the file server, which need not be the one serving the list.
QByteArray List(const QString& base, const QByteArray& size, const QByteArray& md5)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Versions>\n<Other><I T=\"x\" V=\"0\"/></Other>\n<Vanto>\n"
           "<Setup T=\"Vanto Setup &amp; Hilfe\" V=\"4.2.24827\" SL=\"" + size + "\" DL=\"" + base.toUtf8() +
           "/files/setup.zip\" MD5=\"" + md5 + "\"/>\n"
           "</Vanto>\n</Versions>\n";
}

// A server that sends its body without a length header and ends the connection.
class TNoLengthServer : public QTcpServer {
public:
    // The body is kept for the life of the server and sent in full to each client that asks.
    explicit TNoLengthServer(QByteArray body) : body_(std::move(body))
    {
        // No port is given, so the system picks a free one; Base reads it back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    // Without a Content-Length the client learns the end of the body only from the
                    // closing connection, which Connection: close announces.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\n" + body_);
                    // Closes only after the pending bytes are written, so the body is not cut
                    // short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    QByteArray body_;
};

// Keeps downloads in a temp folder of its own and records which folders the window opens.
class VersionWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        OnlineSettings().TempDir = temp.Path();
        OnlineSettings().VersionURL.clear();
        // Notes the folder instead of starting a file manager. The callback points into this
        // fixture, so the settings must be reset before it goes.
        OnlineSettings().OpenFolder = [this](const QString& f) {
            opened << f;
            return true;
        };
    }
    void TearDown() override
    {
        // Frees the window that Open made, while the settings and their callback still stand.
        // Deleting a null pointer does nothing, so a test without a window is fine.
        delete frmVersion;
        OnlineSettings() = TOnlineSettings();
    }
    // The address has to be set before the timer handler runs, as that loads the list. Calling the
    // handler directly means the list is there, or has failed, when Open returns.
    TfrmVersion* Open(const QString& listUrl)
    {
        OnlineSettings().VersionListURL = listUrl;
        auto* f = new TfrmVersion(nullptr, &w.DB());
        f->Timer1Timer();
        return f;
    }
    TWorkshop w;
    TestTempDir temp;
    QStringList opened;
};

}  // namespace

// The sizes read German on every machine.
TEST(Version, SizeTexts)
{
    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and rounds up to 1.024,0. For 5000 the division by 1024 gives 4.88, shown as 4,9.
    // Negative sizes read as zero.
    const std::pair<qint64, const char*> cases[] = {{0, "0 Byte"},         {-5, "0 Byte"},         {1023, "1023 Byte"},
                                                    {1024, "1,0 KB"},      {5000, "4,9 KB"},       {1048575, "1.024,0 KB"},
                                                    {1048576, "1,0 MB"},   {5 * 1048576 + 1, "5,0 MB"}};
    // Neither locale writes a decimal comma, so the German form cannot come from the machine's
    // settings.
    for (const char* locale : {"C", "en_US"}) {
        LocaleGuard guard{QString::fromLatin1(locale)};
        for (const auto& [n, text] : cases) EXPECT_EQ(VersionSizeText(n), QString::fromUtf8(text)) << locale << " " << n;
    }
}

TEST(Version, TargetFileIsAPlainNameInTheTempFolder)
{
    TestTempDir temp;
    auto target = [&](const char* version, const char* link) {
        TVersionItem it;
        it.Version = QString::fromUtf8(version);
        it.Link = QString::fromUtf8(link);
        return VersionTargetFile(temp.Path(), it);
    };
    // The name is V, the version, an underscore and the last part of the link.
    EXPECT_EQ(target("4.2.24827", "https://vanto.invalid/files/setup.zip"), temp.File(QStringLiteral("V4.2.24827_setup.zip")));
    // A version or a link that tries to leave the folder still names a file inside it.
    for (const char* version : {"../../x", "/etc/", "1"}) {
        // %2F is an encoded slash: decoded carelessly, the last part of this link would turn into
        // ../../b.
        const QString t = target(version, "https://h/a/..%2F..%2Fb");
        EXPECT_TRUE(t.startsWith(temp.Path() + QLatin1Char('/'))) << version;
        EXPECT_FALSE(QFileInfo(t).fileName().contains(QLatin1Char('/')));
        // The prefix check alone would accept a name that climbs out through .. further on, so the
        // folder itself is compared as well.
        EXPECT_EQ(QFileInfo(t).absolutePath(), QDir(temp.Path()).absolutePath()) << t.toStdString();
    }
    // Without a temp folder there is no target, rather than a path relative to the working folder.
    EXPECT_TRUE(VersionTargetFile(QString(), TVersionItem{}).isEmpty());
}

TEST(Version, DownloadChecks)
{
    const QByteArray data(3000, 'x');
    const QString good = QString::fromLatin1(Md5(data));
    const struct {
        // announced is the length from the header, 0 if there was none; listSize is the size from
        // the version list. The header counts first: 2999 fails for 3000 bytes even though the
        // list says 3000. The list's size steps in only when no length was announced.
        qint64 announced, listSize;
        QString md5;
        TDownloadCheck expected;
    } cases[] = {
        {3000, 0, good, TDownloadCheck::Ok},
        {3000, 3000, good.toUpper(), TDownloadCheck::Ok},
        {0, 3000, good, TDownloadCheck::Ok},           // no length header, the list's size matches
        {0, 2999, good, TDownloadCheck::SizeError},
        {0, 0, good, TDownloadCheck::SizeError},       // no size at all
        {2999, 3000, good, TDownloadCheck::SizeError},
        {3000, 0, good.left(31), TDownloadCheck::DigestError},  // a digest of the wrong length fails
        {3000, 0, good + QLatin1Char('0'), TDownloadCheck::DigestError},
        {3000, 0, QString(), TDownloadCheck::DigestError},
        {3000, 0, QString(32, QLatin1Char('g')), TDownloadCheck::DigestError},
        {3000, 0, QString(32, QLatin1Char('0')), TDownloadCheck::DigestError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckDownload(data, c.announced, c.listSize, c.md5), c.expected) << c.announced << " " << c.listSize << " "
                                                                                   << c.md5.toStdString();
}

TEST(Version, ListRememberedInRow3)
{
    TWorkshop w;
    TZConnection& db = w.DB();
    // Removes the row so that the first call really finds no earlier list.
    db.ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=3"));
    const QString list = QStringLiteral("4.2.24827 ABC\n");
    EXPECT_FALSE(RecordVersionList(&db, list));  // first list: stored, nothing was there before
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=3")).toInt(), 0);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=3")).toString().size(), 38);
    // Only the case differs, so this counts as the same list and ValInt stays 0.
    EXPECT_FALSE(RecordVersionList(&db, QStringLiteral("4.2.24827 abc\n")));  // letter case only
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=3")).toInt(), 0);
    // A different list after a known one: the call returns true, sets ValInt to 1 and stores the
    // new text.
    EXPECT_TRUE(RecordVersionList(&db, QStringLiteral("4.2.25101 DEF\n")));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=3")).toInt(), 1);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=3")).toString(), QStringLiteral("4.2.25101 DEF\n"));
}

TEST_F(VersionWindow, ListLoadsAndMarksFilesAlreadyThere)
{
    TReplayServer srv;
    // Ten bytes, which the window later shows as "10 Byte".
    const QByteArray data("PK\x03\x04 setup");
    srv.Route("/download/version.xml", TReplayResponse::Xml(List(srv.Base(), QByteArray::number(data.size()), Md5(data))));
    // An empty file with the target name is enough, since the mark goes by the name and not by the
    // content. It has to exist before the window loads the list.
    QFile existing(temp.File(QStringLiteral("V4.2.24827_setup.zip")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    TfrmVersion* f = Open(srv.Base() + QStringLiteral("/download/version.xml"));
    TMemDataset* m = f->memVersion();
    ASSERT_EQ(m->RecordCount(), 1);
    EXPECT_EQ(m->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("Vanto Setup & Hilfe"));
    EXPECT_EQ(m->FieldByName(QStringLiteral("Größe"))->AsString(), QStringLiteral("10 Byte"));
    // Status 1 marks a file that is already there, which also leaves nothing to save.
    EXPECT_EQ(m->FieldByName(QStringLiteral("Status"))->AsInteger(), 1);
    EXPECT_FALSE(f->btnSave->isEnabled());
    // The window recorded the list it showed.
    EXPECT_TRUE(w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=3")).toString().startsWith(QLatin1String("4.2.24827 ")));
    // value(0) gives an empty request if none was recorded, so the check fails without reading
    // past the end.
    EXPECT_EQ(srv.Requests.value(0).Header("User-Agent"),
              QByteArray("Mozilla/5.0 (X11; Linux x86_64; rv:102.0) Gecko/20100101 Firefox/102.0"));
}

TEST_F(VersionWindow, WrongDigestSavesNothing)
{
    TReplayServer srv;
    const QByteArray data(2048, 'z');
    // The size is right and the digest is well formed, 32 hex digits, so only the comparison of
    // the digest can refuse the file.
    srv.Route("/download/version.xml", TReplayResponse::Xml(List(srv.Base(), "2048", QByteArray(32, 'a'))));
    srv.Route("/files/setup.zip", TReplayResponse{200, {}, {{"Content-Type", "application/zip"}}, data});
    TfrmVersion* f = Open(srv.Base() + QStringLiteral("/download/version.xml"));
    ASSERT_TRUE(f->btnSave->isEnabled());
    f->btnSaveClick();
    EXPECT_EQ(f->lbDL->text(), QStringLiteral("MD5-Error!"));
    EXPECT_FALSE(QFileInfo::exists(temp.File(QStringLiteral("V4.2.24827_setup.zip"))));
    EXPECT_FALSE(f->FileSaved());
    // The entry stays at 0, as the refused file does not count as present.
    EXPECT_EQ(f->memVersion()->FieldByName(QStringLiteral("Status"))->AsInteger(), 0);
}

TEST_F(VersionWindow, DownloadWithoutLengthHeaderMatchingTheList)
{
    const QByteArray data(5000, 'q');
    TNoLengthServer files(data);
    TReplayServer srv;
    // The list comes from one server and links to the other. Its 5000 matches the body and takes
    // the place of the missing length.
    srv.Route("/download/version.xml", TReplayResponse::Xml(List(files.Base(), "5000", Md5(data))));
    TfrmVersion* f = Open(srv.Base() + QStringLiteral("/download/version.xml"));
    f->btnSaveClick();
    // An empty label means that the download passed; errors leave their text there.
    EXPECT_TRUE(f->lbDL->text().isEmpty()) << f->lbDL->text().toStdString();
    QFile saved(temp.File(QStringLiteral("V4.2.24827_setup.zip")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), data);
    EXPECT_EQ(f->memVersion()->FieldByName(QStringLiteral("Status"))->AsInteger(), 1);
    // Saving opens the folder, never the file.
    f->close();
    EXPECT_EQ(opened, QStringList{temp.Path()});
}

TEST_F(VersionWindow, DownloadWithoutLengthHeaderAndAnotherSizeIsRefused)
{
    const QByteArray data(5000, 'q');
    TNoLengthServer files(data);
    TReplayServer srv;
    // The digest is right and the size one byte off, so the size alone must refuse the file. The
    // label then reads Error! and not MD5-Error!.
    srv.Route("/download/version.xml", TReplayResponse::Xml(List(files.Base(), "4999", Md5(data))));
    TfrmVersion* f = Open(srv.Base() + QStringLiteral("/download/version.xml"));
    f->btnSaveClick();
    EXPECT_EQ(f->lbDL->text(), QStringLiteral("Error!"));
    EXPECT_FALSE(QFileInfo::exists(temp.File(QStringLiteral("V4.2.24827_setup.zip"))));
}

TEST_F(VersionWindow, UnreachableListAsksOnceThenStops)
{
    TReplayServer srv;
    // Answers 404 to every path, so the list cannot be loaded whatever address the window tries.
    srv.Route("*", TReplayResponse{404, {}, {}, "nope"});
    TTestResponder r;
    // Registered before Open, because the message appears while Open runs. The text must match the
    // dialog's wording letter for letter, and the answer is Cancel.
    r.ExpectMessage(QStringLiteral("Kann Verions-Info nicht laden"), mrCancel);
    TfrmVersion* f = Open(srv.Base() + QStringLiteral("/download/version.xml"));
    // After Cancel the timer must be off, or the window would try and ask again.
    EXPECT_FALSE(f->Timer1->isActive());
    EXPECT_FALSE(f->btnSave->isEnabled());
    // Nothing pending means that the expected message really was shown.
    EXPECT_EQ(r.Pending(), 0);
}
