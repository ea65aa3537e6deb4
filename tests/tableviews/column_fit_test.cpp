// The column fitter keeps the widths of texts it measured: a column must
// still widen for a changed row whose text is wider, and texts it measured
// in one font are measured again once the list's font changes.
#include "support/TableFixture.h"

#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ColumnFit.h"
#include "tableviews/ListControl.h"
#include "tableviews/TableListModel.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace {

const CMicexIface& Iface()
{
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {{QStringLiteral("NEWS"), {}, 0, {},
                     {testkit::F("NEWSNO", 8, 19, true), testkit::F("TIME", 4, 18), testkit::F("SUBJECT", 60, 26)}}};
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

class ColumnFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override
    {
        list.reset(listctl::CreateList(nullptr));
        model = std::make_unique<CTableListModel>(list.get());
        list->setModel(model.get());
        list->resize(600, 400);
        list->show();
        t.m_pExchangeIface = &Iface();
        t.m_pIface = &Iface();
        t.m_strTableName = QStringLiteral("NEWS");
        t.m_pTable = Iface().FindTable(t.m_strTableName);
        t.m_nTableCode = t.m_pTable->m_nTableCode;
        t.m_nIfaceMode = 2;
        t.SetSession(&session);
        t.AttachView(model.get());
        model->SetReplica(&t);
        t.ReloadColumns(1);
        Rows({{1, "iiiiiiiiiiii"}, {2, "iiiiiiiiiiii"}, {3, "iiiiiiiiiiii"}});
        fitter = std::make_unique<CColumnFitter>(list.get(), model.get());
        fitter->Reset(t);
        QCoreApplication::processEvents();
        text = -1;
        for (int h = 0; h < model->HeaderColumnCount(); ++h)
            if (model->FieldAt(h) && model->FieldAt(h)->fieldName == QLatin1String("SUBJECT"))
                text = h;
        ASSERT_GE(text, 0);
        ASSERT_TRUE(fitter->IsFitted(text));
    }
    void TearDown() override
    {
        fitter.reset();
        t.DetachView();
        model->SetReplica(nullptr);
        t.SetSession(nullptr);
    }

    // A block of rows, new or changed, and the event loop past the fitter's look.
    void Rows(std::initializer_list<std::pair<int, const char*>> rows)
    {
        testkit::BlockWriter w(*t.m_pTable, false);
        for (const auto& [id, value] : rows)
            w.FullRow({{"NEWSNO", int64_t(id)}, {"TIME", 1700000000}, {"SUBJECT", value}});
        const QByteArray block = w.Block();
        const char* c = block.constData();
        t.ParseData(c, block.constData() + block.size(), 0);
        t.RefreshView(true, true);
        QCoreApplication::processEvents();
    }
    int Width() const { return list->horizontalHeader()->sectionSize(text); }
    // What a cell text needs, as the fitter counts it (a blank after it).
    int Needs(const QString& s) const
    {
        return list->fontMetrics().horizontalAdvance(s) + list->fontMetrics().horizontalAdvance(QLatin1Char('0'))
               + model->CellPadding();
    }

    StandInTableSession session;
    std::unique_ptr<QTableView> list;
    std::unique_ptr<CTableListModel> model;
    CTableBase t;
    std::unique_ptr<CColumnFitter> fitter;
    int text = -1;
};

TEST_F(ColumnFit, AChangedRowWithAWiderTextWidensItsColumnAfterNarrowerTextsWereMeasured)
{
    const int before = Width();
    // The same count of characters, wider: a width kept by length or by
    // row would leave the column as it was.
    Rows({{2, "WWWWWWWWWWWW"}});
    ASSERT_EQ(model->data(model->index(1, text)).toString().trimmed(), QStringLiteral("WWWWWWWWWWWW"));
    EXPECT_GT(Width(), before);
    EXPECT_GE(Width(), Needs(QStringLiteral("WWWWWWWWWWWW")));
    // A text seen before, now in another row, still counts.
    const int wide = Width();
    Rows({{2, "iiiiiiiiiiii"}, {3, "WWWWWWWWWWWWWWWW"}});
    EXPECT_GE(Width(), Needs(QStringLiteral("WWWWWWWWWWWWWWWW")));
    EXPECT_GT(Width(), wide);
}

TEST_F(ColumnFit, TextsMeasuredInOneFontAreMeasuredAgainInALargerOne)
{
    Rows({{1, "MMMMMMMMMMMM"}});
    const int small = Width();
    EXPECT_GE(small, Needs(QStringLiteral("MMMMMMMMMMMM")));
    QFont font = list->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    list->setFont(font);
    // The row comes again unchanged: only the font tells it needs more.
    Rows({{1, "MMMMMMMMMMMM"}});
    EXPECT_GE(Width(), Needs(QStringLiteral("MMMMMMMMMMMM")));
    EXPECT_GT(Width(), small);
}

} // namespace
