#pragma once
// One page of the options sheet. A page copies its values from its slot's
// session (or the application) when it is first shown, marks itself
// modified on every change (which enables Apply), and writes its values
// back in OnOK, which the sheet runs for OK and Apply on every page that
// was shown, in page order.
#include "resources/HelpTopics.h"

#include <QString>
#include <QWidget>

#include <functional>

class COptions;
class CRequestSocket;
class QComboBox;

class COptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit COptionsPage(int slot, QWidget* parent = nullptr);
    ~COptionsPage() override;

    int Slot() const { return m_nSlot; }
    void SetSlot(int slot) { m_nSlot = slot; }
    // The page's index in the sheet; it becomes the application's
    // "OptionsPage" when the page is activated.
    virtual int PageIndex() const = 0;
    virtual QString HelpTopic() const = 0;

    // Controls and values: save reads the controls into the values.
    virtual void DoDataExchange(bool save) { (void)save; }
    // Builds nothing (the constructor does); fills the controls.
    virtual void OnInitDialog() { DoDataExchange(false); }
    // Applies and stores the values. False when the page refused them (a
    // message was shown); the sheet then stays open.
    virtual bool OnOK() { return true; }
    virtual void OnSetActive();

    bool IsCreated() const { return m_bCreated; }
    void MarkCreated() { m_bCreated = true; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified = true);

    void SetSheet(COptions* sheet) { m_pSheet = sheet; }

protected:
    // Fills a slot selector ("%02u" items for 0 to MaxSlots-1) and selects
    // the page's slot.
    void FillSlotSelector(QComboBox* combo);
    // A slot chosen in the selector that is not the page's becomes the
    // page's slot, and `load` shows its values (unapplied ones are dropped).
    void WatchSlotSelector(QComboBox* combo, std::function<void()> load);
    // The session of the page's slot; null when the slot does not exist.
    CRequestSocket* SlotSession() const;

    int m_nSlot;
    COptions* m_pSheet = nullptr;

private:
    bool m_bCreated = false;
    bool m_bModified = false;
};

