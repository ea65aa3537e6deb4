#pragma once
// The calculator beside the order window: the client's holding of the
// security, the most the client can trade, the order's value and commission
// and the client's money. It only shows what the order window computed and
// passes the user's actions back; in value mode the user types the order
// value and the order window derives the amount from it.
#include "orders/Calculator.h"

#include <QDialog>

#include <functional>

class CNumEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class CCalcDlg : public QDialog {
public:
    explicit CCalcDlg(QWidget* orderWindow);
    ~CCalcDlg() override;

    // What the order window answers to.
    std::function<void()> onMaxAmount;        // "Max. Am." pressed
    std::function<void(bool)> onValueMode;    // "< Order V:" switched
    std::function<void()> onValueChanged;     // the order value typed in value mode
    std::function<void()> onClosed;           // the window was closed
    std::function<void()> onLoadHoldings;     // "Load Now" pressed
    std::function<void()> onHelp;             // F1 pressed
    std::function<void()> onPlaceChanged;     // shown, hidden, docked or moved away

    bool m_bDocked = true;
    bool m_bShown = false;

    bool ValueMode() const { return m_bValueMode; }
    QString OrderValueText() const;
    QString MaxAmountText() const;
    // Writes the figures the order window computed.
    void ShowFigures(const CalculatorFigures& figures);
    // Moves to the order window's top-right corner and stays there.
    void Dock();
    void UpdateLayout();
    // "Load Now" is grey with the reason as its tip; an empty one lights it.
    void SetLoadRefusal(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* ValueEdit(int id);
    void SetAvailable(QLineEdit* edit, const QString& text);

    QWidget* m_orderWindow;
    bool m_bValueMode = false;
    bool m_bHoldingsLoaded = false;
    bool m_bDocking = false;
    QLabel* m_openLabel = nullptr;
    QLabel* m_currentLabel = nullptr;
    QLineEdit* m_openShares = nullptr;
    QLineEdit* m_currentShares = nullptr;
    QLabel* m_mustLoad = nullptr;
    QPushButton* m_loadNow = nullptr;
    QLineEdit* m_availAmount = nullptr;
    QPushButton* m_maxButton = nullptr;
    QLineEdit* m_maxAmount = nullptr;
    QLineEdit* m_maxValue = nullptr;
    QPushButton* m_valueButton = nullptr;
    CNumEdit* m_orderValue = nullptr;
    QLineEdit* m_availValue = nullptr;
    QLineEdit* m_openMoney = nullptr;
    QLineEdit* m_currentMoney = nullptr;
    QLineEdit* m_commission = nullptr;
    QLineEdit* m_plannedCommission = nullptr;
    QLineEdit* m_orderCommission = nullptr;
};
