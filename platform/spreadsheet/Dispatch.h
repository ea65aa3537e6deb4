#pragma once
// Late-bound calls on the objects of a spreadsheet: each object answers calls
// by member number (a property read or written, or a method), with values
// as automation clients pass them. The wrapper classes of ExcelWrappers.h
// hold one such object each and turn their members into these calls, so the
// export code never knows what answers them: the workbook writer of this
// system, or a fake that a test records.
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum class DispatchKind : uint8_t { Method, PropertyGet, PropertyPut };

class CDispatchObject : public AutomationObject {
public:
    // One call. Raises COleException or COleDispatchException when it fails.
    // A property put has the new value as its last argument; a result that
    // is an object comes as Variant::Object of a CDispatchObject.
    virtual Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) = 0;
};

// Creates the application object a program identifier names; null when no
// such application can be created. Tests install their own creator; a null
// creator restores the built-in one, which knows "Excel.Application" (the
// workbook writer of platform/spreadsheet/XlsxWriter.h).
using DispatchCreator = std::function<ObjectRef<CDispatchObject>(const QString& progId)>;
void SetDispatchCreator(DispatchCreator creator);
ObjectRef<CDispatchObject> CreateDispatchObject(const QString& progId);

// Holds one object and calls it. An empty driver raises
// COleDispatchException on every call.
class CDispatchDriver {
public:
    CDispatchDriver() = default;
    virtual ~CDispatchDriver() = default;

    // Creates the object by program identifier; false when that fails.
    bool CreateDispatch(const QString& progId);
    // Takes the object (the driver's reference is dropped when it is
    // released or the driver goes).
    void AttachDispatch(ObjectRef<CDispatchObject> dispatch) { m_dispatch = std::move(dispatch); }
    void ReleaseDispatch() { m_dispatch.reset(); }
    CDispatchObject* GetDispatch() const { return m_dispatch.get(); }
    bool IsAttached() const { return bool(m_dispatch); }

protected:
    Variant InvokeHelper(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args = {}) const;
    // A call whose result is an object; raises COleDispatchException when
    // the result holds none.
    ObjectRef<CDispatchObject> InvokeObject(int32_t dispId, DispatchKind kind,
                                            const std::vector<Variant>& args = {}) const;

private:
    ObjectRef<CDispatchObject> m_dispatch;
};
