/*
 * Keeps a list of class entries and builds objects from it: a ProgID is looked up by linear
 * search, and the entry's creator does the construction.
 */
#include "platform/automation/ObjectFactory.h"

void ObjectFactory::Register(const QString& prefix, const QString& name, Creator creator)
{
    const QString independent = prefix + u'.' + name;
    m_entries.push_back(Entry{name, independent + QStringLiteral(".1"), independent, std::move(creator)});
}

const ObjectFactory::Entry* ObjectFactory::Find(const QString& progId) const
{
    for (const Entry& e : m_entries) {
        // The first match wins, so a name registered twice keeps answering with the earlier entry.
        if (progId.compare(e.progId, Qt::CaseInsensitive) == 0
            || progId.compare(e.independentId, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

HResult ObjectFactory::CreateInstance(const QString& progId, ObjectRef<AutomationObject>* result) const
{
    if (!result)
        return E_POINTER;
    // Cleared before the lookup, so that the early returns below leave the caller no stale object.
    result->reset();
    const Entry* e = Find(progId);
    if (!e)
        return REGDB_E_CLASSNOTREG;
    if (!e->creator)
        return E_NOTIMPL;
    return e->creator(*result);
}

QList<QString> ObjectFactory::ProgIds() const
{
    QList<QString> ids;
    ids.reserve(qsizetype(m_entries.size()));
    for (const Entry& e : m_entries)
        ids.append(e.progId);
    return ids;
}

bool ObjectFactory::IsRegistered(const QString& progId) const
{
    return Find(progId) != nullptr;
}
