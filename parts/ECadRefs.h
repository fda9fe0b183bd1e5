#pragma once
// The ECAD library references on the pages: the library drop-downs of parts,
// variants, packages and types (from the KiCad folders when set, else from the
// stored values), the package's footprint reference editor and its display.
#include <QObject>
#include <QPointer>

class QToolButton;

class TPartsPage;
class TfrmMain;

class TECadRefs : public QObject {
public:
    TECadRefs(TPartsPage* parts, TfrmMain* main);
    ~TECadRefs() override;

    void FillcboBLagerLib();
    void FillcboCaseLib();
    void FillcboTypLib();
    void spCaseLibRefClick();

private:
    void SetCaseButton();
    TPartsPage* parts_;
    TfrmMain* main_;
    bool closing_ = false;
    QPointer<QToolButton> caseButton_;
};
