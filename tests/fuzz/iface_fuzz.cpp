// Interface descriptions as the gateway sends them after login. A description
// that loads must keep what every later reader relies on: its field lists
// inside the loader's caps and laid out without gaps, parameter texts as wide
// as the fields, and the same objects again once written back and reloaded.
#include "support/FuzzInput.h"

#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tools/testkit/IfaceWriter.h"

namespace {

void CheckFields(const CMicexFields& fields)
{
    FUZZ_CHECK(fields.GetCount() <= CMicexFields::MaxFields);
    int64_t offset = 0;
    int64_t keySize = 0;
    int32_t lastKey = -1;
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        FUZZ_CHECK(f && f->m_nIndex == i);
        FUZZ_CHECK(f->m_nSize >= 0 && f->m_nSize <= CMicexFields::MaxFieldSize);
        FUZZ_CHECK(f->m_nOffset == offset);
        if (f->m_bKey) {
            keySize += f->m_nSize;
            lastKey = int32_t(i);
        }
        offset += f->m_nSize;
    }
    FUZZ_CHECK(offset <= CMicexFields::MaxRecordSize && fields.GetRecordSize() == offset);
    FUZZ_CHECK(fields.GetKeySize() == keySize && fields.GetLastKeyField() == lastKey);
}

void CheckMessages(const CMicexMessages& messages)
{
    for (qsizetype i = 0; i < messages.GetCount(); ++i) {
        const CMicexMessage* m = messages.GetAt(i);
        CheckFields(m->GetInFields());
        CheckFields(m->GetOutFields());
        FUZZ_CHECK(m->m_bTable || m->GetOutFields().IsEmpty());
    }
}

bool IsEmpty(const CMicexIface& iface)
{
    return iface.m_enumTypes.IsEmpty() && iface.m_tables.IsEmpty() && iface.m_transactions.IsEmpty()
           && iface.m_strName.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    CMicexIface iface;
    try {
        iface.Load(begin, begin + size);
    } catch (const CFormatException&) {
        FUZZ_CHECK(IsEmpty(iface));
        return 0;
    }
    CheckMessages(iface.GetTables());
    CheckMessages(iface.GetTransactions());

    // Request texts are as wide as the input record, whatever the values.
    for (qsizetype i = 0; i < iface.GetTables().GetCount(); ++i) {
        const CMicexMessage* table = iface.GetTables().GetAt(i);
        if (iface.FindTableById(table->m_nTableCode) != table)
            continue;
        // Each table reads its arguments as texts or as integers: one of
        // the two sets fits, the other is refused.
        const CParamValue texts[] = {QStringLiteral("TQBR"), QStringLiteral("SBER"), QString(), QString()};
        const CParamValue numbers[] = {int64_t(1) << 40, 7, 0, -1};
        for (const CParamValue* args : {texts, numbers}) {
            try {
                const QString text = iface.BuildTableParams(table->m_nTableCode, args[0], args[1], args[2], args[3]);
                FUZZ_CHECK(text.isEmpty() || text.size() == table->GetInFields().GetRecordSize());
            } catch (const CInvalidArgException&) {
            }
        }
    }

    // Written back by the test kit, the description loads as the same objects.
    const QByteArray again = testkit::WriteIfaceDescription(iface);
    CMicexIface reloaded;
    reloaded.Load(again.constData(), again.constData() + again.size());
    FUZZ_CHECK(testkit::DescribeIface(reloaded) == testkit::DescribeIface(iface));
    return 0;
}
