#pragma once
// The record buttons New, Save, Cancel, Delete and Copy that every data page
// shares. Feature pages register, as they are built, which of their controls
// (panels, tab sheets: by objectName) belong to which dataset, plus the few
// page rules of their datasets; one handler per action then serves all pages.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QObject;
class QWidget;
class TDataSet;

// What a page adds to the generic actions for one of its datasets. The rules
// the program fixes by dataset name (fields made writable for New, fields a
// copy leaves out, values a copy resets) come built in; these add to them.
struct TToolbarRules {
    QStringList CopySkip;                         // further fields a copy leaves out
    std::function<bool(const QString& field)> CopyField;  // false: this field keeps its new-record value
    std::function<void(TDataSet*)> AfterCopy;     // screen fix-ups after a copy
    std::function<void(TDataSet*)> AfterNew;
    TDataSet* VariantSource = nullptr;            // qBKiste: the variant dataset (qBVari) a copy goes to
    // Replace the generic action (the type tree's nodes); return true when handled.
    std::function<bool(TDataSet*)> New, Copy, Abort, Delete;
};

// The type tree whose nodes are the rows of its dataset (qTyp): each node
// carries its tree_typ ID in Qt::UserRole.
struct TTypeTreeBinding {
    QTreeWidget* tvTyp = nullptr;
    std::function<void()> TypTreeCopyToBTyp;         // rebuilds the parts tab's filter tree
    std::function<void(qint64 id)> RemoveFilterNode;  // removes a node from that filter tree
};

class TRecordToolbar {
public:
    using Resolver = std::function<TDataSet*()>;

    void Register(const QString& componentName, TDataSet* dataset);
    void Register(const QString& componentName, Resolver resolver);  // e.g. by a radio button
    // A component standing for the active page of a page control (tabPKost).
    void RegisterRedirect(const QString& componentName, std::function<QWidget*()> activePage);
    // Pages without a dataset (terminal, calculator, info, log).
    void RegisterNoDataset(const QString& componentName);
    void SetRules(TDataSet* dataset, const TToolbarRules& rules);
    void SetTypeTree(TDataSet* qTyp, const TTypeTreeBinding& binding);
    // A node's in-place rename began with this text (empty when none), and a
    // node made by New or Copy is not confirmed yet; the tree's own handlers
    // set them (editing starts, selection changes).
    QString TypEditOldName;
    bool TypNewNode = false;
    void Clear();

    // Shell hooks: the focused control (menu items stand for it; default the
    // application's focus widget), the innermost active tab, the active page
    // of the extras tab while the main page control shows it, and the work
    // before matching (the contact tab posts its pending edit).
    std::function<QWidget*()> FocusedControl;
    std::function<QWidget*()> ActiveTab;
    std::function<QWidget*()> ExtrasPage;
    std::function<void()> BeforeFind;

    // The dataset of the control; nullptr for none; raises "query not found!".
    TDataSet* FindQuery(QObject* sender);

    void spNewClick(QObject* sender);
    void spSaveClick(QObject* sender);
    void spAbortClick(QObject* sender);
    void spDeleteClick(QObject* sender);
    void spCopyClick(QObject* sender);

    enum TAction { acNew, acSave, acAbort, acDelete, acCopy };
    // Connects a button or menu item to an action with itself as sender;
    // exceptions go to the application's handler.
    void Bind(QAbstractButton* button, TAction action);
    void Bind(QAction* item, TAction action);

private:
    TDataSet* Match(QWidget* start);
    const TToolbarRules* RulesOf(TDataSet* ds) const;
    void Run(TAction action, QObject* sender);
    void TypeNew(bool child);
    void TypeAbort();
    void TypeDelete();
    QTreeWidgetItem* NodeOf(qint64 id) const;
    TDataSet* typDataset_ = nullptr;
    TTypeTreeBinding typ_;

    QHash<QString, Resolver> names_;
    QHash<QString, std::function<QWidget*()>> redirects_;
    QStringList none_;
    QHash<TDataSet*, TToolbarRules> rules_;
};

// The program's record toolbar.
TRecordToolbar& RecordToolbar();
