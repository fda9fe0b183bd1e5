#pragma once
// The two buttons beside a manual field (choose a file, open it), their
// right-click popup ("Ordner öffnen", "Lade PDF") and the keys Enter and
// Ctrl+Enter in the manual edit. A page adds them with one call:
//
//     AddHandbuchButtons(panHandbuch, qBauteil, "Handbuch", "spHandbuch", TManualFolder::Bauteil, dbedHandbuch);
//
// The buttons go into the host's box layout when it has one (else they are
// placed by the caller); the open button is named baseName + "Exec". The
// field shows and takes the full path (AttachHandbuchTexts is applied).
#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
class TDataSet;
class TField;
class TDataSource;
class TDBEdit;

enum class TManualFolder { Bauteil, Projekt, Geraet, Doku };

class THandbuchButtons : public QObject {
public:
    THandbuchButtons(QWidget* host, TDataSet* dataset, const QString& fieldName, const QString& baseName,
                     TManualFolder folder, QLineEdit* edit, bool choosePopup, bool folderField);
    // Takes over two buttons the page made itself (named and placed by it).
    THandbuchButtons(QToolButton* choose, QToolButton* exec, TDataSet* dataset, const QString& fieldName,
                     TManualFolder folder, QLineEdit* edit, bool choosePopup);

    TDataSet* DataSet;
    QString FieldName;
    TManualFolder Folder;
    bool FolderField;  // DirZiel: a folder is chosen, not a file
    QToolButton* spChoose;
    QToolButton* spExec;
    QLineEdit* Edit;

    void spHandbuchClick();
    void spHandbuchExecClick();
    // Right button on a button: the popup at its bottom-left corner; false when none opened.
    bool spHandbuchExecMouseUp(QToolButton* button);
    QString StartFolder() const;
    // Choose while the record can be written, open while the field has a text.
    void UpdateState();
    ~THandbuchButtons() override;

private:
    void Wire(QLineEdit* edit);
    void AttachTexts();
    bool eventFilter(QObject* o, QEvent* e) override;
    bool choosePopup_;
    // Hears the dataset open again: its fields are new then and need the path texts once more.
    std::unique_ptr<TDataSource> watch_;
};

// Runs UpdateState of every pair (the read-only switch changed).
void UpdateAllHandbuchButtons();

// The popup popHandb with mnHandbOrdner and mnHandbDownload (made on first use).
QMenu* HandbuchPopupMenu(QWidget* owner = nullptr);
// mnHandbOrdnerClick on the field the popup was opened for.
void mnHandbOrdnerClick();

THandbuchButtons* AddHandbuchButtons(QWidget* host, TDataSet* dataset, const QString& fieldName = QStringLiteral("Handbuch"),
                                     const QString& baseName = QStringLiteral("spHandbuch"),
                                     TManualFolder folder = TManualFolder::Bauteil, QLineEdit* edit = nullptr,
                                     bool choosePopup = true);
// The same for a pair of buttons the page already has; they belong to choose's parent.
THandbuchButtons* WireHandbuchButtons(QToolButton* choose, QToolButton* exec, TDataSet* dataset,
                                      TManualFolder folder = TManualFolder::Bauteil, QLineEdit* edit = nullptr,
                                      const QString& fieldName = QStringLiteral("Handbuch"), bool choosePopup = true);
// The target folder of a document (DirZiel): spDirZiel / spDirZielExec.
THandbuchButtons* AddDirZielButtons(QWidget* host, TDataSet* dataset, QLineEdit* edit = nullptr);

// A manual edit with its two buttons in one row: dbedHandbuch<n>, spHandbuch<n>,
// spHandbuch<n>Exec on the record of source.
struct TManualRow {
    QWidget* box = nullptr;
    TDBEdit* edit = nullptr;
    THandbuchButtons* buttons = nullptr;
};
TManualRow AddManualRow(QWidget* parent, TDataSource* source, TDataSet* dataset, const QString& number,
                        TManualFolder folder, bool choosePopup = true);
