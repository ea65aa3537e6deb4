#pragma once
// The options sheet: seven pages in a fixed order, five of them editing one
// slot each (each page with its own slot selector), the Lock and Events
// pages editing the application. The sheet applies nothing itself: OK and
// Apply run OnOK of every page that was shown; Cancel runs none. When the
// sheet goes, its slot becomes the current slot.
#include "controls/TabbedSheet.h"

#include <QDialog>

#include <array>

class COptionsPage;
class COptionsPage1;
class COptionsPage2;
class COptionsPageEvents;
class COptionsPageFilters;
class COptionsPageTables;
class COptionsPageSecurity;
class QPushButton;
class QTabWidget;

class COptions : public QDialog, public CTabbedSheet {
    Q_OBJECT
public:
    enum : int { IDOK = 1, IDCANCEL = 2, IDHELP = 9, ID_APPLY_NOW = 0x3021, IDC_TABS = 12320 };
    static constexpr int kPageCount = 7;

    COptions(int slot, int captionId, QWidget* parent, int firstPage);
    ~COptions() override;

    int DoModal();
    int Slot() const { return m_nSlot; }
    int PageCount() const { return kPageCount; }
    COptionsPage* Page(int index) const;
    COptionsPage* ActivePage() const;
    int ActiveIndex() const;
    QTabWidget* Tabs() const { return m_pTabs; }
    QPushButton* ApplyButton() const { return m_pApply; }

    COptionsPage1& ConnectionPage() const { return *m_pConnection; }
    COptionsPage2& MonitorPage() const { return *m_pMonitor; }
    COptionsPageTables& TablesPage() const { return *m_pTables; }
    COptionsPageFilters& OrdersPage() const { return *m_pFilters; }
    COptionsPageSecurity& LockPage() const { return *m_pSecurity; }
    COptionsPageEvents& EventsPage() const { return *m_pEvents; }

    // Runs OnOK of every shown page; false when a page refused its values.
    bool ApplyPages();
    // Enables Apply when any page is modified.
    void UpdateApply();
    void OnHelp();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HasPage(int index) const override { return Page(index) != nullptr; }
    void Activate(int index) override;

    int m_nSlot;
    int m_nFirstPage;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pHelp = nullptr;
    COptionsPage1* m_pConnection = nullptr;
    COptionsPage2* m_pMonitor = nullptr;
    COptionsPageTables* m_pTables = nullptr;
    COptionsPageFilters* m_pFilters = nullptr;
    COptionsPageSecurity* m_pSecurity = nullptr;
    COptionsPageEvents* m_pEvents = nullptr;
    std::array<COptionsPage*, kPageCount> m_pages{};
};
