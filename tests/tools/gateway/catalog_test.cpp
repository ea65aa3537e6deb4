// The gateway's two interface descriptions against what the terminal reads:
// names its dictionaries know, binary field widths its row decoders take, and
// the split between the exchange's and the broker server's description.
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexIface.h"
#include "tables/RowFactory.h"
#include "tools/gateway/Catalog.h"
#include "tools/gateway/Market.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gateway::Iface;

std::unique_ptr<CMicexIface> Loaded(Iface which)
{
    gateway::CMarket market(1);
    const QByteArray bytes = which == Iface::Exchange ? market.MteDescription() : market.CliDescription();
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

TEST(GatewayCatalog, EveryNameIsOneTheTerminalsDictionaryKnows)
{
    for (Iface which : {Iface::Exchange, Iface::Broker}) {
        const testkit::IfaceDescription d = gateway::DescribeIface(which);
        SCOPED_TRACE(d.name.toStdString());
        for (const auto& t : d.tables) {
            const int32_t code = ResolveMessageId(t.name);
            EXPECT_NE(code, 0) << "table " << t.name.toStdString();
            for (const auto* list : {&t.input, &t.output})
                for (const auto& f : *list)
                    EXPECT_NE(ResolveFieldCode(code, f.name), 0) << t.name.toStdString() << "." << f.name.toStdString();
        }
        for (const auto& t : d.transactions) {
            const int32_t code = ResolveMessageId(t.name);
            EXPECT_NE(code, 0) << "transaction " << t.name.toStdString();
            // The terminal never builds the withdrawals by filter, and its
            // dictionary names none of their fields.
            if (t.name == QLatin1String("WD_ORDERS") || t.name == QLatin1String("WD_STOPORDERS"))
                continue;
            for (const auto& f : t.input)
                EXPECT_NE(ResolveFieldCode(code, f.name), 0) << t.name.toStdString() << "." << f.name.toStdString();
        }
    }
}

// Each output field of a broker-server table is one its row class decodes in
// binary mode, in a width that rule reads whole: a field the class skips
// would never show, one of the wrong width would decode as garbage.
TEST(GatewayCatalog, BinaryFieldsSuitTheRowDecoders)
{
    const auto iface = Loaded(Iface::Broker);
    int checked = 0;
    for (qsizetype ti = 0; ti < iface->GetTables().GetCount(); ++ti) {
        const CMicexMessage* table = iface->GetTables().GetAt(ti);
        const RowKindEntry* kind = RowFactory::KindForTable(table->m_nTableCode);
        if (!kind || !kind->info)
            continue;
        const DecodeTree& tree = kind->info()->binaryTree();
        const CMicexFields& out = table->GetOutFields();
        for (qsizetype i = 0; i < out.GetCount(); ++i) {
            const CMicexField& f = *out.GetAt(i);
            SCOPED_TRACE(table->m_strName.toStdString() + "." + f.m_strName.toStdString());
            const FieldDecoder* d = tree.Find(int32_t(f.m_nCode));
            ASSERT_NE(d, nullptr) << "the row class does not decode this field";
            ++checked;
            switch (d->parse) {
            case ParseRule::Text:
            case ParseRule::TrimmedText:
                EXPECT_TRUE(FieldType::IsText(f.m_nType) || f.m_nType == FieldType::ZeroTerminatedText);
                break;
            case ParseRule::Byte:
            case ParseRule::RowState:
                EXPECT_EQ(f.m_nSize, 1);
                break;
            case ParseRule::Int32:
            case ParseRule::Int32Widened:
                EXPECT_EQ(f.m_nSize, 4);
                EXPECT_FALSE(FieldType::IsText(f.m_nType));
                break;
            case ParseRule::Int64:
            case ParseRule::RevId:
            case ParseRule::RevId2:
                EXPECT_EQ(f.m_nSize, 8);
                break;
            case ParseRule::IntegerByType:
                EXPECT_TRUE((f.m_nType == FieldType::Int64_37 && f.m_nSize == 8) ||
                            (f.m_nType != FieldType::Int64_37 && f.m_nSize == 4));
                break;
            case ParseRule::IntegerByWidth:
            case ParseRule::UnsignedIntegerByWidth:
                EXPECT_TRUE(f.m_nSize == 4 || f.m_nSize == 8);
                break;
            case ParseRule::Double:
                EXPECT_EQ(f.m_nSize, 8);
                EXPECT_EQ(f.m_nType, FieldType::Double);
                break;
            case ParseRule::FixedPoint:
                EXPECT_EQ(f.m_nSize, 9);
                break;
            default:
                break;   // a class's own rule: the tables suites check those through real blocks
            }
        }
    }
    EXPECT_GT(checked, 300) << "the broker description's tables were not all reached";
}

TEST(GatewayCatalog, DescriptionsSplitAsTheTerminalLooksThemUp)
{
    const auto exchange = Loaded(Iface::Exchange);
    const auto broker = Loaded(Iface::Broker);

    // The terminal binds every standard table through the broker server's
    // description; its own tables are not the exchange's.
    for (const QString& name : gateway::StandardTableNames())
        EXPECT_NE(broker->FindTable(name), nullptr) << name.toStdString();
    for (const char* name : {"POSITIONS", "FIRM_HOLDING_TOTAL", "STOPORDERS", "UPDATE_INFO", "UPDATE_DATA", "DEPOACCOUNTS",
                             "RISK_INFO", "SVR_CLIENTS"})
        EXPECT_EQ(exchange->FindTable(QLatin1String(name)), nullptr) << name;
    for (const char* name : {"SECURITIES", "ORDERS", "TRADES", "ALL_TRADES", "ORDERBOOK"})
        EXPECT_NE(exchange->FindTable(QLatin1String(name)), nullptr) << name;

    struct Where {
        const char* transaction;
        bool inExchange;
        bool inBroker;
    };
    const Where where[] = {
        {"ORDER", true, false},          {"CCP_REPO_ORDER", true, false},        {"NEGDEAL", true, false},
        {"REPO_NEGDEAL", true, false},   {"EXT_REPO_NEGDEAL", true, false},      {"CCP_REPO_NEGDEAL", true, false},
        {"INSTRUMENT_ADD", true, false}, {"INSTRUMENT_DELETE", true, false},     {"MOVE_ORDERS", true, false},
        {"STOPORDER", false, true},      {"WD_STOPORDER_BY_NUMBER", false, true}, {"STOPORDER_ACTIVATE", false, true},
        {"MESSAGE_DELETE", false, true}, {"REGISTER_PLAYER", false, true},       {"PING", false, true},
        {"WD_ORDER_BY_NUMBER", true, true}, {"WD_NEGDEAL", true, true},          {"MESSAGE_SEND", true, true},
    };
    for (const Where& w : where) {
        SCOPED_TRACE(w.transaction);
        EXPECT_EQ(exchange->FindTransaction(QLatin1String(w.transaction)) != nullptr, w.inExchange);
        EXPECT_EQ(broker->FindTransaction(QLatin1String(w.transaction)) != nullptr, w.inBroker);
    }
    // Where both hold a transaction, its texts differ in length, so the
    // gateway (and a test) can tell which description built one.
    for (const char* name : {"WD_ORDER_BY_NUMBER", "WD_NEGDEAL", "MESSAGE_SEND"}) {
        EXPECT_NE(exchange->FindTransaction(QLatin1String(name))->GetInFields().GetRecordSize(),
                  broker->FindTransaction(QLatin1String(name))->GetInFields().GetRecordSize())
            << name;
    }
}

TEST(GatewayCatalog, ValueListsTheOrderDialogsRead)
{
    const auto exchange = Loaded(Iface::Exchange);
    const auto broker = Loaded(Iface::Broker);
    ASSERT_NE(broker->FindEnumValue(QStringLiteral("TMktLimit"), QStringLiteral("M")), nullptr)
        << "without a market value the Market and Limited buttons stay off";
    const CMicexMessage* order = exchange->FindTransaction(QStringLiteral("ORDER"));
    ASSERT_NE(order, nullptr);
    for (const char* field : {"IMMCANCEL", "PRICEYIELDENTERTYPE", "BUYSELL", "MKTLIMIT"}) {
        const CMicexField* f = order->GetInFields().Find(QLatin1String(field));
        ASSERT_NE(f, nullptr) << field;
        ASSERT_NE(f->m_pEnumType, nullptr) << field;
        EXPECT_FALSE(f->m_pEnumType->m_constants.isEmpty()) << field;
    }
    // The terminal's order settings name the conditions by position:
    // "Add To Queue", "Execute Now", "Withdraw Rest".
    const CMicexField* immCancel = order->GetInFields().Find(QStringLiteral("IMMCANCEL"));
    ASSERT_EQ(immCancel->m_pEnumType->m_constants.size(), 3);
    EXPECT_EQ(immCancel->m_pEnumType->GetValueCode(0).trimmed(), QString());
    EXPECT_EQ(immCancel->m_pEnumType->GetValueCode(1), QStringLiteral("N"));
    EXPECT_EQ(immCancel->m_pEnumType->GetValueCode(2), QStringLiteral("W"));
    const CMicexField* stopType = broker->FindTransaction(QStringLiteral("STOPORDER"))->GetInFields().Find(QStringLiteral("STOPTYPE"));
    ASSERT_NE(stopType, nullptr);
    ASSERT_NE(stopType->m_pEnumType, nullptr);
    EXPECT_EQ(stopType->m_pEnumType->m_constants.size(), 3);
}

} // namespace
