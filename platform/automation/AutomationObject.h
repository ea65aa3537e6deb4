#pragma once
// Base of every object the terminal offers to automation clients. An object
// lives as long as someone holds a reference: clients through the bridge,
// the terminal itself while it fires an event or hands out a record. The
// count is atomic because a reference may be taken on one thread and dropped
// on another.
//
// Life of an object: constructed (count 0) -> FinalConstruct, run while the
// creator holds the first reference -> used -> the last Release runs
// FinalRelease, then deletes it. Objects put themselves into the terminal's
// lists in their constructors; a walker of such a list takes a reference with
// TryAddRef, which refuses an object whose count has already reached 0, so
// an object on its way out is never revived.
//
// The live count counts every constructed, not yet destroyed object. It is a
// figure for logs and tests only: the terminal keeps running when it falls
// to 0, since the user, not the last client, closes it.
#include "platform/automation/HResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class AutomationObject {
public:
    AutomationObject(const AutomationObject&) = delete;
    AutomationObject& operator=(const AutomationObject&) = delete;

    // The new count.
    uint32_t AddRef() noexcept;
    // Takes a reference only while the count is not 0; false when the object
    // is already being released.
    bool TryAddRef() noexcept;
    // The new count; the last reference runs FinalRelease and deletes the object.
    uint32_t Release() noexcept;
    uint32_t RefCount() const noexcept { return m_refs.load(std::memory_order_acquire); }

    // Second stage of construction, run while the creator holds the first
    // reference, so that nothing it does can destroy the object. A failure
    // is the creation's result; the object is then released again.
    virtual HResult FinalConstruct() { return S_OK; }
    // Runs once, when the last reference goes, before the destructor.
    virtual void FinalRelease() {}

    // Class name as clients know it ("SlotFace").
    virtual const char* ClassName() const = 0;

    // Objects constructed and not yet destroyed, across all classes.
    static int64_t LiveCount() noexcept;

protected:
    AutomationObject() noexcept;
    virtual ~AutomationObject();

private:
    std::atomic<uint32_t> m_refs{0};
};

// A counted reference to an automation object (the terminal's own holding of
// one). Copying takes a reference, destruction drops it.
template <class T>
class ObjectRef {
public:
    ObjectRef() noexcept = default;
    ObjectRef(std::nullptr_t) noexcept {}
    // Takes a new reference to the object.
    explicit ObjectRef(T* object) noexcept : m_p(object)
    {
        if (m_p)
            m_p->AddRef();
    }
    // Takes over a reference the caller already holds.
    static ObjectRef Adopt(T* object) noexcept
    {
        ObjectRef r;
        r.m_p = object;
        return r;
    }

    ObjectRef(const ObjectRef& other) noexcept : ObjectRef(other.m_p) {}
    ObjectRef(ObjectRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ObjectRef(const ObjectRef<U>& other) noexcept : ObjectRef(static_cast<T*>(other.get()))
    {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ObjectRef(ObjectRef<U>&& other) noexcept : m_p(other.Detach())
    {}
    ObjectRef& operator=(ObjectRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ObjectRef() { reset(); }

    void reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // Gives up the reference without dropping it.
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};
