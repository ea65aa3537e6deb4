#pragma once
// The About box: the program's version, its icon and the version of the
// widgets library that draws its controls (Qt Widgets on this system).
#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum : int { IDC_VERSION = 1217, IDC_ICON = 1548, IDC_NOTE = 1005, IDC_REQUIRED = 1120, IDC_CURRENT = 1119 };
    CAboutDlg(int slot, QWidget* parent = nullptr);
    // Makes the slot given at construction current again and refills the
    // main window's slot selector.
    ~CAboutDlg() override;

    bool OnInitDialog();
    void DoDataExchange(bool save);

    int m_nSlot;
    QString m_strCommonControls;

private:
    QLabel* m_pVersion = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pNote = nullptr;
    QLabel* m_pCurrent = nullptr;
};
