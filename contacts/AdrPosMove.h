#pragma once
// The move and copy menu of the address book's copy buttons: an address
// merged into another (it becomes a contact there), a contact moved to or
// copied under another address, or made an address of its own.
#include <QObject>

class QAction;
class QMenu;
class QToolButton;
class TContactsPage;
class TDataSet;

class TAdrPosMove : public QObject {
public:
    explicit TAdrPosMove(TContactsPage* page);

    QMenu* popPosMove = nullptr;
    QAction *mnBauteilMove = nullptr, *mnBauteilCopy = nullptr, *mnBauteilZusammenfassen = nullptr,
            *mnMoveAdrKontakt = nullptr;
    // 3: the address; 4: a contact of the list the button left (nullptr: the contacts page's).
    int Tag = 3;
    TDataSet* Contacts = nullptr;

    // Opens the menu below a copy button for an address (3) or a contact (4).
    void Open(int tag, QToolButton* button, TDataSet* contacts);
    void Popup();  // popPosMovePopup for Tags 3 and 4
    void Move();   // mnBauteilMoveClick
    void Copy();   // mnBauteilCopyClick

private:
    TContactsPage* page_;
    TDataSet* ContactList() const;
};
