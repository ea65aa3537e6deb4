/*
 * Finds the object that answers late-bound calls and forwards calls to it. A driver gets its
 * object from CreateDispatchObject, which asks the installed creator or, without one, the built-in
 * choice. InvokeHelper passes calls on, and InvokeObject builds on it for results that are
 * objects.
 */
#include "platform/spreadsheet/Dispatch.h"

#include "platform/spreadsheet/OleExceptions.h"
#include "platform/spreadsheet/XlsxWriter.h"

#include <mutex>

namespace {

std::mutex g_creatorLock;
DispatchCreator g_creator;

} // namespace

void SetDispatchCreator(DispatchCreator creator)
{
    std::lock_guard<std::mutex> guard(g_creatorLock);
    g_creator = std::move(creator);
}

ObjectRef<CDispatchObject> CreateDispatchObject(const QString& progId)
{
    // Copied under the lock but called after its release, so that a creator may itself call
    // SetDispatchCreator or CreateDispatchObject without deadlock.
    DispatchCreator creator;
    {
        std::lock_guard<std::mutex> guard(g_creatorLock);
        creator = g_creator;
    }
    if (creator)
        return creator(progId);
    if (progId.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) == 0)
        return CreateXlsxApplication();
    return nullptr;
}

bool CDispatchDriver::CreateDispatch(const QString& progId)
{
    // A failed creation also drops the object held before.
    m_dispatch = CreateDispatchObject(progId);
    return bool(m_dispatch);
}

Variant CDispatchDriver::InvokeHelper(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) const
{
    if (!m_dispatch)
        throw COleDispatchException(QStringLiteral("No object"), 0, kOleUnspecified);
    return m_dispatch->Invoke(dispId, kind, args);
}

ObjectRef<CDispatchObject> CDispatchDriver::InvokeObject(int32_t dispId, DispatchKind kind,
                                                        const std::vector<Variant>& args) const
{
    const Variant result = InvokeHelper(dispId, kind, args);
    // A null object reference reaches the throw below as well, since dynamic_cast of null gives
    // null.
    if (const auto* object = result.If<ObjectRef<AutomationObject>>())
        if (auto* dispatch = dynamic_cast<CDispatchObject*>(object->get()))
            return ObjectRef<CDispatchObject>(dispatch);
    throw COleDispatchException(QStringLiteral("The call returned no object"), 0, kDispTypeMismatch);
}
