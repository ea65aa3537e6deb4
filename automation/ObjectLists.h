#pragma once
// The process-wide lists of live client entry objects, slot objects and table
// objects, through which the sessions deliver events, and the counters that
// number them.
//
// An object enters its list at the end of its constructor and leaves it in
// its final release; the list holds no reference. Creation, release and walks
// may happen on different threads at once, and an event handler may create
// or release objects during a walk. So the list sits under a lock, and a walk
// works on a snapshot: Snapshot() copies the list under the lock, taking a
// reference to each object whose count is not 0 (one already on its way out
// is left out). The walker then delivers without the lock, and the references
// keep every object of the snapshot alive until it is done.
#include "platform/automation/AutomationObject.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

template <class T>
class AutomationList {
public:
    void Add(T* object)
    {
        std::lock_guard lock(m_lock);
        m_items.push_back(object);
    }
    // Removes the first entry of that object (the others keep their order);
    // false when it is not in the list.
    bool Remove(T* object)
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (*it == object) {
                m_items.erase(it);
                return true;
            }
        }
        return false;
    }
    // The live objects in list order, each with a reference of the caller's.
    std::vector<ObjectRef<T>> Snapshot() const
    {
        std::vector<ObjectRef<T>> out;
        std::lock_guard lock(m_lock);
        out.reserve(m_items.size());
        for (T* object : m_items) {
            if (object->TryAddRef())
                out.push_back(ObjectRef<T>::Adopt(object));
        }
        return out;
    }
    size_t Count() const
    {
        std::lock_guard lock(m_lock);
        return m_items.size();
    }

private:
    mutable std::mutex m_lock;
    std::vector<T*> m_items;
};

class CSlotFace;
class CSlot;
class CSlotTable;

AutomationList<CSlotFace>& SlotFaceList();
AutomationList<CSlot>& SlotList();
AutomationList<CSlotTable>& SlotTableList();

// Each returns the next number of its sequence, from 1; numbers are never
// reused during the life of the process. Client entry objects and slot
// objects have an OpenID sequence each; TableIDs drawn from the counter are
// shared by client entry objects and table objects.
int32_t NextOpenID();
int32_t NextSlotOpenID();
int32_t NextTableID();
