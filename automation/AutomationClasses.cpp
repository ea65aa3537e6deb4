/*
 * Fills an object factory with the terminal's automation classes and keeps one filled factory for
 * the process. The filling is separate from the shared instance, so a caller can also fill a
 * factory of its own. The shared one is built at the first request and handed out as const, so
 * classes are added in the registering function and not later.
 */
#include "automation/AutomationClasses.h"

#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"

void RegisterAutomationClasses(ObjectFactory& factory)
{
    const QString prefix = QStringLiteral("Vormlink");
    auto add = [&](const char* name, ObjectFactory::Creator creator) {
        factory.Register(prefix, QString::fromLatin1(name), std::move(creator));
    };
    add("SfxBoard", ObjectFactory::CreatorOf<CSfxBoard>());
    add("SfxSecurity", ObjectFactory::CreatorOf<CSfxSecurity>());
    add("SfxOrder", ObjectFactory::CreatorOf<CSfxOrder>());
    add("SfxTrade", ObjectFactory::CreatorOf<CSfxTrade>());
    add("SfxIndex", ObjectFactory::CreatorOf<CSfxIndex>());
    add("SfxMessage", ObjectFactory::CreatorOf<CSfxMessage>());
    add("SfxNews", ObjectFactory::CreatorOf<CSfxNews>());
    add("SfxFirm", ObjectFactory::CreatorOf<CSfxFirm>());
    add("SfxPositions", ObjectFactory::CreatorOf<CSfxPositions>());
    add("SfxClient", ObjectFactory::CreatorOf<CSfxClient>());
    add("SlotTable", ObjectFactory::CreatorOf<CSlotTable>());
    add("SlotTables", ObjectFactory::CreatorOf<CSlotTables>());
    add("Slot", ObjectFactory::CreatorOf<CSlot>());
    add("Slots", ObjectFactory::CreatorOf<CSlots>());
    add("SlotFace", ObjectFactory::CreatorOf<CSlotFace>());
    add("SfxDefaultBind", ObjectFactory::CreatorOf<CSfxDefaultBind>());
    add("SfxLSecurity", ObjectFactory::CreatorOf<CSfxLSecurity>());
    // The null creator is what marks a class as known but not built.
    add("SlotBox", nullptr);
}

const ObjectFactory& AutomationFactory()
{
    // A function-local static is initialised once, even when several threads ask first at the same
    // time.
    static const ObjectFactory factory = [] {
        ObjectFactory f;
        RegisterAutomationClasses(f);
        return f;
    }();
    return factory;
}
