#pragma once
// The parts tab's tools beside its record buttons: the copy button's menus
// (part with its variants; variant moved, copied or merged into another part
// or variant), the series generator behind the export button, and the
// related-parts dialog of the variants page.
#include <QObject>

class QAction;
class QMenu;
class QToolButton;
class TPartsPage;
class TfrmAuswahl;
class TZConnection;

class TPartsTools : public QObject {
public:
    explicit TPartsTools(TPartsPage* page);

    QMenu* popBautCopy = nullptr;
    QAction* mnCpBautMit = nullptr;
    QMenu* popPosMove = nullptr;
    QAction *mnBauteilMove = nullptr, *mnBauteilCopy = nullptr, *mnBauteilZusammenfassen = nullptr,
            *mnMoveAdrKontakt = nullptr;
    QAction* mnBGen = nullptr;  // the export menu's entry
    // The group last chosen in the related-parts dialog.
    qint64 LastVerwandtGruppeID = 0;

    void popBautCopyPopup();
    void popPosMovePopup();
    void mnCpBautMitClick();
    void mnBauteilMoveClick();
    void mnBauteilCopyClick();
    void mnBauteilZusammenfassenClick();
    void mnBGenClick();
    void spBVerwandtClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TPartsPage* page_;
    TZConnection* Db() const;
    bool ReadOnly() const;
    qint64 PartID() const;
    qint64 VariantID() const;
    // The selection dialog of a menu entry below the variant copy button; true on OK.
    bool PickTarget(TfrmAuswahl& dlg, QAction* entry, int mode, qint64 part, qint64 excludeVariant);
    // Re-reads the variants of part N and shows variant V on the variants page.
    void ShowVariant(qint64 part, qint64 variant);
};
