#pragma once
// Creation of automation objects by class name. A client names a class by its
// ProgID, with or without the version suffix ("Vormlink.SlotFace.1" or
// "Vormlink.SlotFace"); the terminal's own code creates objects directly with
// CreateObject. Both run the same two stages: construction (an allocation
// failure gives E_OUTOFMEMORY) and FinalConstruct while the creator holds the
// first reference; that reference is what the caller receives.
#include "platform/Exceptions.h"
#include "platform/automation/AutomationObject.h"

#include <QList>
#include <QString>

#include <functional>
#include <new>
#include <vector>

// Builds an object of class T. On success `out` holds the caller's first
// reference; on failure it is null and the object, if one was built, has
// been released again (its FinalRelease has run).
template <class T, class... Args>
HResult CreateObject(ObjectRef<T>& out, Args&&... args)
{
    out.reset();
    T* raw = nullptr;
    try {
        raw = new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const CMemoryException&) {
        return E_OUTOFMEMORY;
    }
    ObjectRef<T> held(raw);
    const HResult hr = raw->FinalConstruct();
    if (Failed(hr))
        return hr;
    out = std::move(held);
    return S_OK;
}

class ObjectFactory {
public:
    using Creator = std::function<HResult(ObjectRef<AutomationObject>&)>;

    // Registers a class under "<prefix>.<name>.1" and "<prefix>.<name>".
    // Registration order is kept (the bridge offers the classes in it). A
    // class with no creator answers E_NOTIMPL: it is known, but not built here.
    void Register(const QString& prefix, const QString& name, Creator creator);

    // A null result gives E_POINTER; otherwise the result is first set to
    // null. An unknown ProgID gives REGDB_E_CLASSNOTREG. ProgIDs compare
    // without regard to case, as clients are used to.
    HResult CreateInstance(const QString& progId, ObjectRef<AutomationObject>* result) const;

    // The versioned ProgIDs in registration order.
    QList<QString> ProgIds() const;
    bool IsRegistered(const QString& progId) const;

    template <class T>
    static Creator CreatorOf()
    {
        return [](ObjectRef<AutomationObject>& out) {
            ObjectRef<T> object;
            const HResult hr = CreateObject(object);
            out = std::move(object);
            return hr;
        };
    }

private:
    struct Entry {
        QString name;
        QString progId;         // "<prefix>.<name>.1"
        QString independentId;  // "<prefix>.<name>"
        Creator creator;
    };
    const Entry* Find(const QString& progId) const;

    std::vector<Entry> m_entries;
};
