#include "tables/SharedText.h"

#include <QHash>

#include <deque>
#include <mutex>

namespace sharedtext {
namespace {

struct Store {
    std::mutex lock;
    QHash<QString, const QString*> index;
    std::deque<QString> texts;  // never shrinks: its elements stay where they are
};

Store& TheStore()
{
    // Never destroyed: rows may read their texts from static destructors.
    static Store* store = new Store;
    return *store;
}

} // namespace

const QString* Intern(const QString& text)
{
    if (text.isNull() || text.size() > kLongest)
        return nullptr;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    if (const QString* found = s.index.value(text, nullptr))
        return found;
    if (qsizetype(s.texts.size()) >= kMostTexts)
        return nullptr;
    // A copy of its own, so that no caller's buffer is kept alive by it.
    s.texts.emplace_back(text.constData(), text.size());
    const QString* shared = &s.texts.back();
    s.index.insert(*shared, shared);
    return shared;
}

qsizetype Count()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    return qsizetype(s.texts.size());
}

} // namespace sharedtext
