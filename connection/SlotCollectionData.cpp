// The working copies of the slot collection editor and their way back into
// the slots: the part of the editor that reads and changes session objects.
#include "connection/ConnectionHost.h"
#include "connection/SlotCollectionEditor.h"
#include "connection/SlotProperties.h"
#include "connection/SlotSettingsCopy.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

void SlotCopyDeleter::operator()(CRequestSocket* copy) const
{
    delete copy;
}

SlotCopy MakeWorkingCopy(int slot)
{
    const CRequestSocket* source = GetSlot(slot);
    if (!source)
        return SlotCopy();
    SlotCopy copy(new CRequestSocket);
    // The new object receives settings alone, so edits stay on the copy and the real slot keeps
    // its values until ApplyWorkingCopies runs.
    CopySlotSettings(*copy, *source);
    return copy;
}

QString WorkingCopyText(const CRequestSocket& copy)
{
    // The number goes in first and the caption last, so a "%1" inside a caption is not taken for a
    // placeholder. Slot 3 with caption "Main" gives "03 Main".
    return QStringLiteral("%1 %2").arg(copy.m_nSlot, 2, 10, QLatin1Char('0')).arg(copy.m_strCaption);
}

void ApplyWorkingCopies(const std::vector<CRequestSocket*>& copies, std::vector<CRequestSocket*>& sources,
                        int slotCount)
{
    for (size_t i = 0; i < copies.size(); ++i) {
        CRequestSocket& copy = *copies[i];
        size_t found = sources.size();
        for (size_t j = 0; j < sources.size(); ++j) {
            if (sources[j] && sources[j]->m_nSlot == copy.m_nSlot) {
                found = j;
                break;
            }
        }
        if (found == sources.size())
            continue;
        CRequestSocket& slot = *sources[found];
        // The changes are found by comparing copy and slot, so this must run before
        // CopySlotSettings evens them out.
        const int closing = ApplySlotSettings(copy, slot, slotCount);
        CopySlotSettings(slot, copy);
        // A slot that is not connected has no session to end.
        if (closing > 0 && (slot.GetState() != SS_DISCONNECTED || slot.Worker()))
            slot.CloseSession(0);
        // With copies 2, 0 and sources 0, 2 the first pass swaps the sources to 2, 0 and the
        // second finds slot 0 already in place.
        if (found != i && i < sources.size())
            std::swap(sources[found], sources[i]);
    }
}

bool RunSlotCollectionEditor(QWidget* parent, const std::function<bool(int slot)>& selected)
{
    CSlotCollectionEditor editor(parent);
    editor.ClearItems();
    const int count = ConnectionHost().MaxSlots();
    for (int i = 0; i < count; ++i) {
        SlotCopy copy = MakeWorkingCopy(i);
        if (!copy)
            continue;
        // Item and source are added as a pair, so both lists skip the same slots. An empty
        // `selected` marks nothing.
        editor.AddItem(std::move(copy), selected && selected(i));
        editor.AddSource(GetSlot(i));
    }
    const int result = editor.DoModal();
    editor.DeleteItems();
    // Changes taken over by Apply stay in the slots even when Cancel then makes this false.
    return result == QDialog::Accepted;
}
