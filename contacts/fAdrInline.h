#pragma once
// The contacts of the current address in one widget: grid, details, record
// buttons, dialling, copy and print. Used for the page "Kontakte" (all
// contacts) and, once per contact category, embedded in a category page. It
// is a child widget, not a dialog: Escape and Enter never close it.
#include <QString>
#include <QWidget>
#include <array>

class TBildList;
class THandbuchButtons;
class QLabel;
class QToolButton;
class TContactsPage;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TZQuery;

class TfrmAdrInline : public QWidget {
public:
    // withCategory: the frame lists and creates contacts of its category only.
    TfrmAdrInline(QWidget* parent, TContactsPage* page, bool withCategory);
    ~TfrmAdrInline() override;

    void SetKontaktName(const QString& name);
    void SetKontaktArt(int value) { KontaktArt = value; }
    QString KontaktName;
    int KontaktArt = 0;
    const bool WithCategory;

    // Loads the contacts of the address (closed for an ID below 1).
    void OpenFor(qint64 parentId);
    // The sort order of the frame's list from the layout file; saved again when the frame goes.
    void LoadSortOrder();
    void FormNeuberechnung();

    TZQuery* qAdrK = nullptr;
    TDataSource* dsAdrK = nullptr;
    TDBGrid* grdAdrK = nullptr;
    QToolButton *spAKNew = nullptr, *spAKCopy = nullptr, *spAKSave = nullptr, *spAKAbort = nullptr,
                *spAKDelete = nullptr, *spAKPrint = nullptr, *spAdrKCpy = nullptr;
    QToolButton *spTelK1 = nullptr, *spTelK2 = nullptr, *spTelKMob = nullptr, *spMailK = nullptr,
                *spMailK2 = nullptr, *spInternetK = nullptr, *spGeburtstagK = nullptr;
    TDBEdit *DBEdit124 = nullptr, *dbedAdrGebDatK = nullptr;
    QList<TDBEdit*> secretEdits;
    TDBMemo* DBMemoAdr1 = nullptr;
    QLabel* lbAdrLvK = nullptr;
    QWidget* panAdrKontaktBild = nullptr;
    QWidget* panAdrKMain = nullptr;  // top bar, list and details
    THandbuchButtons* HandbuchKontakt = nullptr;  // spHandbuch11 / spHandbuch11Exec
    TBildList* BildAdrKontakt = nullptr;  // the contact's pictures, then its address's

    void spAKCopyClick();
    QString spAKPrintClick();  // the written file
    void dsAdrKDataChange();
    void ToolbarState(int what);  // 0 open, 1 edit, 2 post, 3 close
    // The contacts are read when their page shows; till then they may be
    // another address's and the write commands are off.
    void SetFollowsAddress(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The texts of the language files and of table translate for the form name.
    void ApplyFrameLanguage(const QString& formName);
    bool followsAddress_ = false;
    bool languageShown_ = false;
    bool sortLoaded_ = false;
    // The layout store the sort order came from; the frame goes after the window's contexts.
    QString layoutFile_;
    bool layoutSaveSort_ = false;
    TContactsPage* page_;
    void BindEvents();
    void qAdrKBeforePost(TDataSet* ds);
};
