#pragma once
// "Vanto Downloads": the maker's version list with a download of one item
// into the temporary folder, checked by its size and MD5 digest. Nothing
// downloaded is run; the folder is opened for the user when a file was saved.
#include "platform/forms/Form.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <memory>

class QLabel;
class QNetworkReply;
class QPushButton;
class QTimer;
class TDBGrid;
class TDataSource;
class TMemDataset;
class TZConnection;

class TfrmVersion : public TForm {
public:
    TfrmVersion(QWidget* owner, TZConnection* db);
    ~TfrmVersion() override;

    TMemDataset* memVersion() const { return mem_.get(); }
    TDBGrid* grdVersion = nullptr;
    QPushButton *btnSave = nullptr, *btnClose = nullptr, *btnOnline = nullptr;
    QLabel* lbDL = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1Timer();
    void dsVersionDataChange();
    void btnSaveClick();
    void btnCloseClick();
    void btnOnlineClick();
    bool Downloading() const { return downloading_; }
    bool FileSaved() const { return saved_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void OnReceive(qint64 received, qint64 total);
    TZConnection* db_;
    std::unique_ptr<TMemDataset> mem_;
    std::unique_ptr<TDataSource> ds_;
    bool downloading_ = false, cancel_ = false, saved_ = false;
    qint64 announced_ = 0;
    QNetworkReply* reply_ = nullptr;
    QHash<QString, qint64> sizes_;  // SL of each link
};

extern TfrmVersion* frmVersion;

// The check of the version list: fetched from the address (with no stream)
// or read from the stream, recorded in param row 3; a list that differs from
// the one stored before opens the window, unless a stream was given.
void VersionCheck(TZConnection* db, const QByteArray* stream = nullptr);
// Opens the window, creating it when there is none.
void btnInfoVersionClick(QWidget* owner, TZConnection* db);
// One GET of the version list, as the check and the window do it.
QByteArray FetchVersionList(const QString& url, bool* ok = nullptr);
