#pragma once
// What the grid control, its cells, its in-place editor and its owner share:
// cell addresses and ranges, the cell state bits, the text format flags the
// cells store, the keys that start and end edits, and the records the grid
// sends to its owner.
#include "controls/ColorRef.h"

#include <QFont>
#include <QString>

#include <cstdint>

class QWidget;

// A cell address; (-1, -1) is no cell.
struct CCellID {
    int row = -1;
    int col = -1;

    CCellID() = default;
    CCellID(int nRow, int nCol) : row(nRow), col(nCol) {}

    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& other) const { return row == other.row && col == other.col; }
    bool operator!=(const CCellID& other) const { return !(*this == other); }
};

// Rows and columns from minimum to maximum, both inclusive; all -1 is none.
class CCellRange {
public:
    CCellRange(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1)
        : m_nMinRow(nMinRow), m_nMinCol(nMinCol), m_nMaxRow(nMaxRow), m_nMaxCol(nMaxCol)
    {
    }

    void Set(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1)
    {
        m_nMinRow = nMinRow;
        m_nMinCol = nMinCol;
        m_nMaxRow = nMaxRow;
        m_nMaxCol = nMaxCol;
    }
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    void SetMinRow(int n) { m_nMinRow = n; }
    void SetMinCol(int n) { m_nMinCol = n; }
    void SetMaxRow(int n) { m_nMaxRow = n; }
    void SetMaxCol(int n) { m_nMaxCol = n; }

    bool IsValid() const
    {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow
               && m_nMinCol <= m_nMaxCol;
    }
    bool InRange(int row, int col) const
    {
        return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    bool InRange(const CCellID& cell) const { return InRange(cell.row, cell.col); }
    int Count() const { return (m_nMaxRow - m_nMinRow + 1) * (m_nMaxCol - m_nMinCol + 1); }
    bool operator==(const CCellRange& o) const
    {
        return m_nMinRow == o.m_nMinRow && m_nMinCol == o.m_nMinCol && m_nMaxRow == o.m_nMaxRow
               && m_nMaxCol == o.m_nMaxCol;
    }
    bool operator!=(const CCellRange& o) const { return !(*this == o); }

private:
    int m_nMinRow, m_nMinCol, m_nMaxRow, m_nMaxCol;
};

// Cell state bits.
enum GridCellState : unsigned {
    GVIS_FOCUSED = 0x01,
    GVIS_SELECTED = 0x02,
    GVIS_DROPHILITED = 0x04,   // drawn as the focus cell; set only by hosts
    GVIS_READONLY = 0x08,
    GVIS_FIXED = 0x10,
    GVIS_FIXEDROW = 0x20,
    GVIS_FIXEDCOL = 0x40,
    GVIS_MODIFIED = 0x80,
};

// Which grid lines the grid draws.
enum GridLines : int { GVL_NONE = 0, GVL_HORZ = 1, GVL_VERT = 2, GVL_BOTH = 3 };

// Which rows automatic sizing measures.
enum GridAutoSize : int { GVS_DEFAULT = 0, GVS_HEADER = 1, GVS_DATA = 2, GVS_BOTH = 3 };

// Which fields of a GRIDITEM carry a value.
enum GridItemMask : unsigned {
    GVIF_TEXT = 0x01,
    GVIF_IMAGE = 0x02,
    GVIF_PARAM = 0x04,
    GVIF_STATE = 0x08,
    GVIF_BKCLR = 0x10,
    GVIF_FGCLR = 0x20,
    GVIF_FORMAT = 0x40,
    GVIF_FONT = 0x80,
    GVIF_MARGIN = 0x100,
    GVIF_ALL = 0xFFFFFFFFu,
};

// Text format flags of a cell, with the numbers hosts store and exchange.
namespace GridDT {
enum : unsigned {
    LEFT = 0x0000,
    CENTER = 0x0001,
    RIGHT = 0x0002,
    VCENTER = 0x0004,
    BOTTOM = 0x0008,
    WORDBREAK = 0x0010,
    SINGLELINE = 0x0020,
    EXPANDTABS = 0x0040,
    NOCLIP = 0x0100,
    CALCRECT = 0x0400,
    NOPREFIX = 0x0800,
    END_ELLIPSIS = 0x8000,
};
}

// Key numbers that start an edit and that end one (the last key the editor
// reports as its item data).
namespace GridVK {
enum : unsigned {
    LBUTTON = 1,    // started by the mouse or F2: caret at the end
    BACK = 8,
    TAB = 9,
    RETURN = 13,
    ESCAPE = 27,
    SPACE = 32,
    PRIOR = 33,
    NEXT = 34,
    END = 35,
    HOME = 36,
    LEFT = 37,
    UP = 38,
    RIGHT = 39,
    DOWN = 40,
    DELETE_ = 46,
    F2 = 113,
};
// Marks a typed character (as opposed to a key number) handed to an edit
// start. Characters 33 to 40 share their numbers with the navigation keys;
// with the mark they are typed into the editor instead of being swallowed.
constexpr unsigned TypedChar = 0x10000;
} // namespace GridVK

// A cell font: the font, with its size in pixels so that it scales with a
// printer page as the screen shows it, and its escapement in tenths of a
// degree (900 runs the text upwards).
struct GridCellFont {
    QFont font;
    int escapement = 0;

    // A copy of `f` with its size in pixels of the screen.
    static GridCellFont FromFont(const QFont& f, int escapement = 0);
    bool IsRotated() const { return escapement == 900 || escapement == -900 || escapement == 2700; }
    bool operator==(const GridCellFont& o) const { return font == o.font && escapement == o.escapement; }
};

// Notification codes the grid sends its owner.
enum GridNotifyCode : int {
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    GN_SELCHANGING = -100,
    GN_SELCHANGED = -101,
    GN_CACHEHINT = -113,
    GN_FOCUSCHANGED = -114,
    GN_BEGINEDIT = -175,
    GN_ENDEDIT = -176,
    GN_GETDISPINFO = -177,
};

// The head of every record: who sends it, its control id and the code.
struct GridNotifyHeader {
    QWidget* hwndFrom = nullptr;
    int idFrom = 0;
    int code = 0;
};

struct NMGRIDCELL : GridNotifyHeader {
    int iRow = -1;
    int iColumn = -1;
};

struct NMGRIDCACHEHINT : GridNotifyHeader {
    CCellRange range;
};

struct GRIDITEM {
    int row = -1;
    int col = -1;
    unsigned mask = 0;
    unsigned nState = 0;
    unsigned nFormat = 0;
    int iImage = -1;
    ColorRef crBkClr = ColorAutomatic;
    ColorRef crFgClr = ColorAutomatic;
    quintptr lParam = 0;
    GridCellFont lfFont;
    int nMargin = 0;
    QString strText;
};

struct GRIDDISPINFO : GridNotifyHeader {
    GRIDITEM item;
};

// The owner of a grid (or the grid, for its in-place editor) receives the
// records synchronously; the result can veto GN_BEGINEDIT and GN_ENDEDIT.
// `record->code` tells the record's type: NMGRIDCACHEHINT for GN_CACHEHINT,
// GRIDDISPINFO for GN_GETDISPINFO (and for GN_ENDEDIT from the editor),
// NMGRIDCELL otherwise.
class CGridOwner {
public:
    virtual ~CGridOwner() = default;
    virtual int OnGridNotify(GridNotifyHeader* record) = 0;
};
