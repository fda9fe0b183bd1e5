#pragma once
// "Terminal Bearbeiten Datenwandlung": the conversion templates of the
// terminal's custom display mode, kept in param row 30.
#include "extras/uTerminal.h"
#include "platform/forms/Form.h"

#include <map>

class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TZConnection;

class TfrmTermCustom : public TForm {
public:
    TfrmTermCustom(QWidget* owner, TZConnection* db);

    void LoadData();
    // Replaces the stored templates by the tree's, in one transaction.
    void SaveData();

    void NewTemplate(const QString& kind);  // a menu item of popNeu
    void spCopyClick();
    void spDeleteClick();
    void chklstBytesClickCheck();
    void chklstBytesDblClick();
    void tvDatenwandlungChange();
    // The templates of the tree, in tree order.
    std::vector<TTermTemplate> Templates() const;

    QTreeWidget* tvDatenwandlung = nullptr;
    QListWidget* chklstBytes = nullptr;
    QPushButton* spNew = nullptr;
    QPushButton* spCopy = nullptr;
    QPushButton* spDelete = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QMenu* popNeu = nullptr;

private:
    QTreeWidgetItem* AddNode(const QString& name, std::vector<TTermEntry> entries);
    bool NameExists(const QString& name, const QTreeWidgetItem* except = nullptr) const;
    bool AskName(const QString& preset, QString& name);
    void ShowEntry(int row);
    TZConnection* db_;
    std::map<const QTreeWidgetItem*, std::vector<TTermEntry>> lists_;
    bool filling_ = false;
};
