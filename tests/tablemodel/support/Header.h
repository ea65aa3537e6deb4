#pragma once
// What the column, sorting and cell suites share: a list view whose header
// behaves as a header control does (visual orders always a permutation of
// the column indexes), a temporary profile, and a pinned time zone and number
// separators so that texts do not depend on the machine.
#include "core/Separators.h"
#include "platform/Profile.h"
#include "support/Model.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace model {

class HeaderSink : public RecordingSink {
public:
    struct Column {
        HeaderItem item;
        int order = 0;
    };

    int HeaderColumnCount() const override { return int(header.size()); }
    int InsertHeaderColumn(int index, const HeaderItem& item) override
    {
        index = std::clamp(index, 0, HeaderColumnCount());
        for (Column& c : header)
            if (c.order >= index)
                ++c.order;
        header.insert(header.begin() + index, Column{item, index});
        CheckOrders();
        return index;
    }
    bool DeleteHeaderColumn(int index) override
    {
        if (index < 0 || index >= HeaderColumnCount())
            return false;
        const int gone = header[size_t(index)].order;
        header.erase(header.begin() + index);
        for (Column& c : header)
            if (c.order > gone)
                --c.order;
        CheckOrders();
        return true;
    }
    int HeaderColumnWidth(int index) const override { return Valid(index) ? header[size_t(index)].item.width : -1; }
    int HeaderColumnKey(int index) const override { return Valid(index) ? header[size_t(index)].item.key : -1; }
    int HeaderColumnOrder(int index) const override { return Valid(index) ? header[size_t(index)].order : -1; }
    bool SetHeaderColumnOrder(int index, int order) override
    {
        if (!Valid(index))
            return false;
        order = std::clamp(order, 0, HeaderColumnCount() - 1);
        const int from = header[size_t(index)].order;
        for (Column& c : header) {
            if (from < order && c.order > from && c.order <= order)
                --c.order;
            else if (order < from && c.order >= order && c.order < from)
                ++c.order;
        }
        header[size_t(index)].order = order;
        CheckOrders();
        return true;
    }
    void SetSortArrow(int index, bool ascending) override
    {
        arrowColumn = index;
        arrowUp = ascending;
    }
    int CharacterWidth() const override { return characterWidth; }
    void ItemsReordered() override { ++reorders; }

    // Captions of the header columns in visual order.
    QStringList VisualCaptions() const
    {
        QStringList out;
        for (int o = 0; o < HeaderColumnCount(); ++o)
            for (const Column& c : header)
                if (c.order == o)
                    out << c.item.caption;
        return out;
    }

    std::vector<Column> header;
    int arrowColumn = -1;
    bool arrowUp = false;
    int characterWidth = 7;
    int reorders = 0;

private:
    bool Valid(int index) const { return index >= 0 && index < HeaderColumnCount(); }
    void CheckOrders() const
    {
        std::vector<int> orders;
        for (const Column& c : header)
            orders.push_back(c.order);
        std::sort(orders.begin(), orders.end());
        for (size_t i = 0; i < orders.size(); ++i)
            EXPECT_EQ(orders[i], int(i)) << "the visual orders stay a permutation";
    }
};

// A profile in a temporary folder, installed as the application's for the
// fixture's life; the zone and the separators pinned.
class PinnedEnvironment {
public:
    PinnedEnvironment()
    {
        setenv("TZ", "MSK-3", 1);
        tzset();
        SetDecimalSeparator(QStringLiteral("."));
        SetThousandsSeparator(QStringLiteral(","));
        SetDigitGrouping(1);
        profile = std::make_unique<CProfile>(dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(profile.get());
    }
    ~PinnedEnvironment()
    {
        SetAppProfile(nullptr);
        SetDecimalSeparator(QStringLiteral("."));
        SetThousandsSeparator(QStringLiteral(","));
        SetDigitGrouping(1);
    }
    PinnedEnvironment(const PinnedEnvironment&) = delete;
    PinnedEnvironment& operator=(const PinnedEnvironment&) = delete;

    QTemporaryDir dir;
    std::unique_ptr<CProfile> profile;
};

} // namespace model
