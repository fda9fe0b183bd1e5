#pragma once
// The one generic picker: parts with variants (1), packages (2), parts (3),
// projects and devices (4), addresses (5), documents (6), boxes (8) and the
// stock rows of a variant (9). The caller sets the mode and the IDs to
// preselect, shows it modally and reads the chosen IDs after OK.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>

class QKeyEvent;

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDBGrid;
class TBildList;
class TfrmTecDataShowInline;
class TTypTree;
class TZConnection;

class TfrmAuswahl : public TForm {
public:
    // db: the connection the lists read (default: the main connection).
    explicit TfrmAuswahl(QWidget* owner = nullptr, TZConnection* db = nullptr);
    ~TfrmAuswahl() override;

    // The caller's fields.
    int SelectMode = 0;
    qint64 BauteilID = 0;
    qint64 BauteilVarianteID = 0;
    qint64 ExcludeVarianteID = 0;
    qint64 GehauseID = 0;
    qint64 ProjektID = 0;
    qint64 AdrID = 0;
    qint64 DokuID = 0;
    qint64 KisteID = 0;
    qint64 BauteilKisteID = 0;
    bool UseVerwandt = false;
    bool UseAllTyp = true;
    bool IsMenge = false;
    double BuchMenge = 0;
    // Stock rows (9): a booking that plans several takes before it writes
    // gives the rows it offers and what each still holds; only those rows are
    // listed, with that quantity. Empty: the rows as stored.
    QHash<qint64, double> LagerRest;
    bool AdrAllowNone = false;
    qint64 ScanBauteilID = 0;
    qint64 ScanBauteilVarianteID = 0;
    QString GehauseTyp;
    QString DokuThema;
    // The type tree the part modes show; nullptr: read from the database.
    const TTypTree* TypTree = nullptr;

    // Controls
    QTreeWidget* tvTyp = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* panMiddleMain = nullptr;
    TDBGrid* grd = nullptr;
    QLabel* lbSuche = nullptr;
    QLineEdit* edSuch = nullptr;
    QLabel* lbAnzahl = nullptr;
    QLineEdit* edAnzahl = nullptr;
    QWidget* panMiddleKiste = nullptr;
    TDBGrid* grdLagerPos = nullptr;
    QWidget *panBild = nullptr, *panKisteBild = nullptr, *panTecData = nullptr;
    TBildList *BildList = nullptr, *BildListKiste = nullptr;  // the row's pictures, the compartment's
    TfrmTecDataShowInline* TecDataShow = nullptr;              // tcsiListe
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Datasets
    TZReadOnlyQuery qryB, qryC, qryD, qryE, qryF, qryG, qryH, qryI, qryLagerPos;
    TDataSource ds, dsLagerPos;

    // Where keystrokes of a keyboard-wedge scanner go instead of the dialog's
    // controls: the main window's scan buffer, the time of its last key and its
    // search timer (request 4). Filled from the main window at creation.
    struct TScanTarget {
        QString* Buffer = nullptr;
        QDateTime* Time = nullptr;
        std::function<void(int request)> RequestSearch;
        // When set, takes the whole key instead (the main window's burst rule).
        std::function<bool(const QKeyEvent* key, QWidget* target)> Key;
    } ScanTarget;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // A typed character; true when it belonged to a scan and was taken away.
    bool FormUTF8KeyPress(QChar c);

    // The scanner's filter of mode 1 (three further IDs are accepted, unused).
    void SetScanFilter(qint64 partId, qint64 variantId, qint64 = 0, qint64 = 0, qint64 = 0);
    TZReadOnlyQuery* ModeQuery();
    // The list of the selected node and search text.
    void tvTypChange();
    void btnOKClick();
    void dsDataChange();
    void dsLagerPosDataChange();
    void ShowRowPictures(TDataSet* rows);  // nullptr: an empty list
    static void MarkCompartment(TBildList* strip, TDataSet* row);
    // Path of a node of the package or topic tree ("   " counts as empty).
    static QString NodePath(const QTreeWidgetItem* node);
    // Builds a package-type or topic tree from path values; returns the node
    // whose full path equals select.
    static QTreeWidgetItem* BuildPathTree(QTreeWidget* tree, const QStringList& values, const QString& select);
    QString LayoutKey() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void OpenList(TZReadOnlyQuery& q, const QString& sql, const QString& like);
    void LocatePreselected();
    void SetFieldTexts(TDataSet* q);
    // A stock row's quantity as the chooser shows it (9).
    double RestOf(TDataSet* q) const;
    void ApplyLayout();
    void SaveLayout();
    TZConnection* db_;
    bool shown_ = false;
    bool building_ = false;
};
