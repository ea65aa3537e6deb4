/*
 * Holds one slot's order defaults in three layers: session, page values and controls. LoadSlot
 * brings them from the session to the controls, DoDataExchange moves them between controls and
 * page values, and OnOK stores them in the session and the profile. ApplyEnabling looks only at
 * the page values, so these must be current before it runs.
 */
#pragma once
// The Orders page of the options sheet: the order-entry defaults of one
// slot (section "Filters\NN"), which the slot's order dialogs read when they
// next open.
#include "app/OptionsPage.h"

class CComboBoxAuto;
class CStepUpDown;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

class COptionsPageFilters : public COptionsPage {
    Q_OBJECT
public:
    // The numbers serve as object names, "ctl" and the number, so each must be unique on the page.
    enum : int {
        IDC_SLOT = 1514,
        IDC_ORDER_MARKETS = 1487,
        IDC_NEG_DEAL_MARKETS = 1488,
        IDC_CCP_ORDER_BOARDS = 1489,
        IDC_CCP_NEG_DEAL_BOARDS = 1490,
        IDC_FROM_PREVIOUS = 1538,
        IDC_MARKET = 1539,
        IDC_LIMITED = 1540,
        IDC_ORDER_TYPE = 1031,
        IDC_AMOUNT_EMPTY = 1524,
        IDC_AMOUNT_AUTO = 1525,
        IDC_AMOUNT_FIXED = 1528,
        IDC_FIXED_AMOUNT = 1113,
        IDC_FIXED_AMOUNT_SPIN = 1116,
        IDC_PRICE_EMPTY = 1526,
        IDC_PRICE_AUTO = 1527,
        IDC_ORDER_END = 1686,
        IDC_NOTIFY_ADDED = 1704,
        IDC_NOTIFY_REMOVED = 1735,
    };
    explicit COptionsPageFilters(int slot, QWidget* parent = nullptr);

    int PageIndex() const override { return 3; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsOrders); }
    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;

    // Page values.
    QString m_strOrderMarkets, m_strNegDealMarkets, m_strCcpOrderBoards, m_strCcpNegDealBoards, m_strFixedAmount;
    // Positions in the button groups and the list: Limited, Add To Queue, Auto amount, Auto price.
    int m_nMktLimit = 2, m_nOrderType = 0, m_nAmountType = 1, m_nPriceType = 1;
    int m_bOrderEnd = 0, m_bNotifyAdded = 1, m_bNotifyRemoved = 1;

private:
    void LoadSlot();
    void ApplyEnabling();
    void OnStep(int delta);

    CComboBoxAuto* m_pSlot = nullptr;
    QLineEdit* m_pLists[4] = {};
    QButtonGroup* m_pMktLimit = nullptr;
    QButtonGroup* m_pAmount = nullptr;
    QButtonGroup* m_pPrice = nullptr;
    QComboBox* m_pOrderType = nullptr;
    QLineEdit* m_pFixedAmount = nullptr;
    CStepUpDown* m_pFixedSpin = nullptr;
    QCheckBox* m_pOrderEnd = nullptr;
    QCheckBox* m_pNotifyAdded = nullptr;
    QCheckBox* m_pNotifyRemoved = nullptr;
    // True while DoDataExchange fills the controls; the handlers then leave the page unmarked.
    bool m_bLoading = false;
};
