#pragma once
// "Nexar Webabfrage": the distributors' offers of a part number from the
// Nexar supply service, with stock and price tiers; ticked tiers become the
// supplier rows (bauteiladr) of the current variant.
#include "platform/forms/Form.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;
class TZConnection;
class TZQuery;
class TZReadOnlyQuery;

class TfrmNexarQuery : public TForm {
public:
    TfrmNexarQuery(QWidget* owner, TZConnection* db);
    ~TfrmNexarQuery() override;

    qint64 PartID = 0, VariantID = 0;
    QString AccessToken;
    double AccessTokenExpiry = 0;  // days since 1899-12-30

    void Clear();
    void AddSuchString(const QString& text);
    void GetAccessToken();
    qint64 AdrId(const QString& name);
    void FillResult(const nlohmann::ordered_json& answer);
    void FillPrices();
    void rgBezSelectionChanged();
    void spSucheClick();
    void btnOKClick();
    void btnAdrAddClick();
    void spGotoLiefOnlineClick();
    void chkNoneChange();
    void chkAdrChange();
    void chkAllChange();
    void spRohClick();
    // The GraphQL request body for a search text and currency.
    QByteArray SearchBody() const;

    QGroupBox* rgBez = nullptr;
    QButtonGroup* rgBezButtons = nullptr;
    QTreeWidget *lstAdr = nullptr, *lstPreis = nullptr, *tvRoh = nullptr;
    QComboBox *cboSuche = nullptr, *cboCurrency = nullptr, *cboMengeMax = nullptr;
    QLabel* lbHits = nullptr;
    QCheckBox *chkNone = nullptr, *chkAdr = nullptr, *chkAll = nullptr;
    QPushButton *btnAdrAdd = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    QToolButton *spSuche = nullptr, *spGotoLiefOnline = nullptr, *spRoh = nullptr;
    QPlainTextEdit* memQuery = nullptr;
    QWidget* panRoh = nullptr;
    // The main window's address lists after a supplier address was added.
    std::function<void()> AddressesChanged;

    // Index path of a price row's tier: result part, seller, offer, price.
    static constexpr int RoleAdr = Qt::UserRole, RoleInventory = Qt::UserRole + 1, RolePath = Qt::UserRole + 2,
                         RoleSeller = Qt::UserRole + 3;

protected:
    void showEvent(QShowEvent* e) override;

private:
    const nlohmann::ordered_json* SelectedPart() const;
    const nlohmann::ordered_json* PathElement(const QString& path, bool price) const;
    void ShowJSONData(QTreeWidgetItem* parent, const nlohmann::ordered_json& v, int depth);
    void SetAllSellers(int mode);  // 0 none, 1 with address, 2 all
    TZConnection* db_;
    std::unique_ptr<TZReadOnlyQuery> qAdr;
    nlohmann::ordered_json answer_;
    std::vector<const nlohmann::ordered_json*> parts_;
    QVBoxLayout* rgBezLayout_ = nullptr;
    bool filling_ = false;
};

extern TfrmNexarQuery* frmNexarQuery;
