#pragma once
// The export menu of the parts page (popBExp on spBExp: the catalogue as CSV
// and XML, and the entries other features serve) and the two CAD entries of
// the SQL console's export menu (the KiCad database library and the Altium view).
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class TDataSource;
class TPartsPage;
class TfrmSqlConsole;
struct TECadFolders;

class TPartsExport : public QObject {
public:
    explicit TPartsExport(TPartsPage* parts);
    ~TPartsExport() override;

    QMenu* popBExp = nullptr;
    QAction *mnBExpCsv = nullptr, *mnBExpXML = nullptr, *mnBInventar = nullptr, *mnBLagbew = nullptr,
            *mnBBarcodeTest = nullptr, *mnBGen = nullptr, *mnBVerz = nullptr, *mnBBarcodeErzeuge = nullptr,
            *mnBKBarcodeErzeuge = nullptr, *mnBBarcodeWebcam = nullptr, *mnBEinzelgerat = nullptr,
            *mnBEinzelgeratGo = nullptr;
    // In the SQL console's popExp, once the console exists.
    QAction *mnDBAltiumTrenn = nullptr, *mnDBAltiumSQL = nullptr, *mnDBKiCADSQL = nullptr;

    void spBExpClick();
    void popBExpPopup();
    void mnBExpCsvClick();
    void mnBExpXMLClick();
    void popExpPopup();
    void mnDBKiCADSQLClick();
    void mnDBAltiumSQLClick();
    // Adds the CAD entries to the console's export menu (once).
    void AttachConsole();

private:
    TECadFolders Folders() const;
    int Kind() const;
    TPartsPage* parts_;
    const bool inMain_;
    QPointer<TfrmSqlConsole> console_;  // the shell's SQL console, found when the CAD entries are added
    std::unique_ptr<TDataSource> dsBauteil_;
};
