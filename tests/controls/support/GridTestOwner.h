#pragma once
// A window that hosts a grid control and keeps every notification the grid
// sends it, in order; it can answer codes with chosen results and answer
// display requests of a virtual grid.
#include "controls/GridCtrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

struct GridNotice {
    int code = 0;
    int row = -1;
    int col = -1;
    bool operator==(const GridNotice& o) const { return code == o.code && row == o.row && col == o.col; }
};

inline std::ostream& operator<<(std::ostream& os, const GridNotice& n)
{
    return os << "{" << n.code << ", " << n.row << ", " << n.col << "}";
}

class GridTestOwner : public QWidget, public CGridOwner {
public:
    explicit GridTestOwner(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // Puts the grid into this window (the window becomes its owner by being its parent).
    CGridCtrl* Adopt(CGridCtrl* grid)
    {
        m_grid = grid;
        grid->setParent(this);
        layout()->addWidget(grid);
        return grid;
    }
    CGridCtrl* Grid() const { return m_grid; }

    int OnGridNotify(GridNotifyHeader* record) override
    {
        switch (record->code) {
        case GN_CACHEHINT:
            hints.push_back(static_cast<NMGRIDCACHEHINT*>(record)->range);
            sequence.push_back(GN_CACHEHINT);
            return 0;
        case GN_GETDISPINFO: {
            auto* info = static_cast<GRIDDISPINFO*>(record);
            ++displayRequests;
            requested.push_back(CCellID(info->item.row, info->item.col));
            sequence.push_back(GN_GETDISPINFO);
            if (fill)
                fill(info);
            return 0;
        }
        default: {
            auto* cell = static_cast<NMGRIDCELL*>(record);
            notices.push_back({record->code, cell->iRow, cell->iColumn});
            if (record->code == GN_ENDEDIT && m_grid)
                editTextAtEnd = m_grid->m_strVirtualEditText;
            const auto answer = answers.find(record->code);
            return answer == answers.end() ? 0 : answer->second;
        }
        }
    }

    // The notices of one code.
    std::vector<GridNotice> Of(int code) const
    {
        std::vector<GridNotice> out;
        for (const GridNotice& n : notices)
            if (n.code == code)
                out.push_back(n);
        return out;
    }
    std::vector<int> Codes() const
    {
        std::vector<int> out;
        for (const GridNotice& n : notices)
            out.push_back(n.code);
        return out;
    }
    void Clear()
    {
        notices.clear();
        hints.clear();
        requested.clear();
        sequence.clear();
        displayRequests = 0;
    }

    std::vector<GridNotice> notices;
    std::map<int, int> answers;                      // result per code
    std::function<void(GRIDDISPINFO*)> fill;         // answers display requests
    std::vector<CCellRange> hints;
    std::vector<CCellID> requested;
    std::vector<int> sequence;                       // hints and requests in order
    int displayRequests = 0;
    QString editTextAtEnd;

private:
    CGridCtrl* m_grid = nullptr;
};

// A grid of `rows` x `cols` whose cells read "r<row>c<col>".
inline void FillGridTexts(CGridCtrl* grid)
{
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            grid->SetItemText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    grid->SetModified(false);
}

// Mouse moves without buttons, sent straight to the widget (a test cursor
// does not move the pointer of the offscreen platform).
inline void HoverAt(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The centre of a cell, in viewport coordinates.
inline QPoint CellCentre(const CGridCtrl* grid, int row, int col)
{
    QRect rect;
    grid->GetCellRect(row, col, &rect);
    return rect.center();
}
