#pragma once
// The ECAD library references on the pages: the library drop-downs of parts,
// variants, packages and types (from the KiCad folders when set, else from the
// stored values), the package's footprint reference editor and its display.
#include <QObject>
#include <QPointer>
#include <QStringList>

class QToolButton;
class TZConnection;

class TField;
class TPartsPage;

// The distinct non-empty values of a column, in order (the library and pin lists).
QStringList DistinctColumnValues(TZConnection* db, const QString& table, const QString& column);

class TECadRefs : public QObject {
public:
    explicit TECadRefs(TPartsPage* parts);
    ~TECadRefs() override;

    void FillcboBLagerLib();
    void FillcboCaseLib();
    void FillcboTypLib();
    void spCaseLibRefClick();
    // Opening the variant's library list offers the type's default library.
    void cboBLagerLibDropDown();
    // Fills the symbols of the variant's library into its symbol list.
    void cboBLagerLibRefDropDown();
    // The user set the variant's library: a symbol not in the new library is cleared.
    void qBVariLibrarySetText(TField* field, const QString& text);

private:
    void SetCaseButton();
    TPartsPage* parts_;
    bool closing_ = false;
    QPointer<QToolButton> caseButton_;
};
