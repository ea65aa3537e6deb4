#pragma once
// "Add Graph": one security typed by hand, or any number picked from the
// securities table, to be drawn as new graphs of a real-time chart.
#include "charts/ChartEditors.h"
#include "orders/SelectSecCode.h"

#include <QDialog>
#include <QString>

#include <vector>

class CLSecurity;
class CRequestSocket;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class CAddGraphDialog : public QDialog, public CAddGraphDlg {
public:
    enum : int {
        IDD = 352,
        kName = 1400,
        kTicker = 1255,
        kMarket = 1401,
        kDepth = 1402,
        kDepthArrows = 1803,
        kSkipEmpty = 1802,
        kFromTable = 1794,
    };

    // `slot` is the session the typed security and the picker belong to.
    explicit CAddGraphDialog(int slot, QWidget* parent = nullptr);
    ~CAddGraphDialog() override;

    int DoModal(QWidget* owner) override;
    std::vector<AddGraphEntry> Entries() const override;

    // Board and code of a typed ticker: before a colon the board is made
    // four characters wide; without one the first four characters are the
    // board and the rest the code.
    static void SplitTicker(const QString& ticker, QString& board, QString& code);

    // The security a typed ticker names among the slot's securities: the
    // code alone where one board has it (or the board the exchange id field
    // names, or the code's base board, when several do), the board and the
    // code at a colon, or both run together. Without a row, `problem` says
    // to the trader what was not found.
    struct TickerMatch {
        const CLSecurity* row = nullptr;
        QString problem;
    };
    static TickerMatch FindTypedSecurity(CRequestSocket& slot, const QString& ticker, const QString& exchange);

    // Set where nothing but a security of the slot's loaded securities can
    // become a graph (a chart window's own Add Graph): OK then keeps the
    // dialog open until the slot has its securities.
    bool m_bNeedSecurities = false;

    // What OK and the picker added, in order.
    std::vector<CSecurity> m_securities;

    QString m_strName;
    QString m_strTicker;
    QString m_strMarket;
    int m_nHistoryDepth = 0;
    bool m_bSkipEmptySessions = false;

    // Reads the controls into the members (true) or writes the members to
    // the controls; a depth that is no integer in range is reported and
    // leaves the members as they were.
    bool UpdateData(bool save = true);
    void OnNameChanged();
    void OnDepthStep(int step);
    void OnFromTable();
    void accept() override;

private:
    int m_nSlot;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_ticker = nullptr;
    QLineEdit* m_market = nullptr;
    QLineEdit* m_depth = nullptr;
    QCheckBox* m_skip = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_fromTable = nullptr;
};
