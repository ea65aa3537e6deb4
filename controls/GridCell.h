#pragma once
// The cells of the grid control. CGridCellBase fixes the virtual interface
// and the state bits; CGridCell is the stored cell with all its attributes;
// CGridDefaultCell holds the defaults of one kind of cell (normal, fixed row,
// fixed column, fixed corner) and the default row height and column width.
// An attribute a cell leaves unset (format -1, margin -1, ColorAutomatic, no
// font) is read from its default cell whenever it is used, so a change of the
// default reaches every cell that did not override it.
#include "controls/GridTypes.h"
#include "platform/Object.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class CGridCtrl;
class CGridDefaultCell;
class CInPlaceEdit;
class QPainter;
class QWidget;

class CGridCellBase : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CGridCellBase)
    CGridCellBase() = default;
    ~CGridCellBase() override = default;

    virtual void SetText(const QString&) {}
    virtual void SetImage(int) {}
    virtual void SetData(quintptr) {}
    virtual void SetState(unsigned nState) { m_nState = nState; }
    virtual void SetFormat(unsigned) {}
    virtual void SetTextClr(ColorRef) {}
    virtual void SetBackClr(ColorRef) {}
    virtual void SetFont(const GridCellFont*) {}
    virtual void SetMargin(int) {}
    virtual void SetGrid(CGridCtrl*) {}
    virtual void SetCoords(int /*row*/, int /*col*/) {}

    virtual QString GetText() const { return QStringLiteral(""); }
    virtual QString GetTipText() const { return GetText(); }
    virtual int GetImage() const { return -1; }
    virtual quintptr GetData() const { return 0; }
    virtual unsigned GetState() const { return m_nState; }
    virtual unsigned GetFormat() const { return 0; }
    virtual ColorRef GetTextClr() const { return 0; }
    virtual ColorRef GetBackClr() const { return 0; }
    virtual const GridCellFont* GetFont() const { return nullptr; }
    virtual const QFont* GetFontObject() const { return nullptr; }
    virtual CGridCtrl* GetGrid() const { return nullptr; }
    virtual CInPlaceEdit* GetEditWnd() const { return nullptr; }
    virtual int GetMargin() const { return 0; }
    // The default cell of this cell's kind, by its fixed bits; null without a grid.
    virtual CGridDefaultCell* GetDefaultCell() const;
    virtual bool IsDefaultFont() const { return false; }
    virtual bool IsEditing() const { return false; }

    // The stored bits: a default cell does not report itself read-only here.
    virtual bool IsFocused() const { return m_nState & GVIS_FOCUSED; }
    virtual bool IsFixed() const { return m_nState & GVIS_FIXED; }
    virtual bool IsFixedCol() const { return m_nState & GVIS_FIXEDCOL; }
    virtual bool IsFixedRow() const { return m_nState & GVIS_FIXEDROW; }
    virtual bool IsSelected() const { return m_nState & GVIS_SELECTED; }
    virtual bool IsReadOnly() const { return m_nState & GVIS_READONLY; }
    virtual bool IsModified() const { return m_nState & GVIS_MODIFIED; }
    virtual bool IsHighlighted() const { return m_nState & GVIS_DROPHILITED; }

    // Takes every attribute of `other` as `other` reports it (format and
    // margin resolved through its default cell), its own font or none.
    virtual void CopyFrom(const CGridCellBase& other);
    virtual void Reset() { m_nState = 0; }

    // Draws the cell into `rect` (right and bottom its last pixel); false
    // when nothing was drawn.
    virtual bool Draw(QPainter* dc, int row, int col, QRect rect, bool eraseBkgnd = true);
    // Moves the left edge past the image.
    virtual bool GetTextRect(QRect& rect) const;
    virtual bool GetTipTextRect(QRect& rect) const { return GetTextRect(rect); }
    // The size `text` needs in this cell, with margins; `dc` null measures
    // on the grid's window.
    virtual QSize GetTextExtent(const QString& text, QPainter* dc = nullptr) const;
    virtual QSize GetCellExtent(QPainter* dc) const;

    virtual bool Edit(int /*row*/, int /*col*/, QRect /*rect*/, QPoint /*point*/, int /*id*/, unsigned /*nChar*/)
    {
        return false;
    }
    virtual bool ValidateEdit(const QString&) { return true; }
    virtual void EndEdit() {}
    virtual bool PrintCell(QPainter* dc, int row, int col, QRect rect);
    virtual void OnEndEdit() {}

    // Hooks for derived cells; points are relative to the cell's top-left corner.
    virtual void OnMouseEnter() {}
    virtual void OnMouseOver() {}
    virtual void OnMouseLeave() {}
    virtual void OnClick(QPoint) {}
    virtual void OnClickDown(QPoint) {}
    virtual void OnRClick(QPoint) {}
    virtual void OnDblClick(QPoint) {}
    // Sets the cursor over the cell on `window`.
    virtual bool OnSetCursor(QWidget* window);

protected:
    CGridCellBase(const CGridCellBase&) = default;
    CGridCellBase& operator=(const CGridCellBase&) = default;

    // Size of image `index` of the grid's image list; empty when unknown.
    QSize ImageSize(int index) const;

    unsigned m_nState = 0;
};

class CGridCell : public CGridCellBase {
public:
    VL_DECLARE_RUNTIME_CLASS(CGridCell)
    CGridCell() = default;
    ~CGridCell() override;

    void SetText(const QString& text) override { m_strText = text; }
    void SetImage(int nImage) override { m_nImage = nImage; }
    void SetData(quintptr lParam) override { m_lParam = lParam; }
    void SetFormat(unsigned nFormat) override { m_nFormat = nFormat; }
    void SetTextClr(ColorRef clr) override { m_crFgClr = clr; }
    void SetBackClr(ColorRef clr) override { m_crBkClr = clr; }
    void SetFont(const GridCellFont* font) override;
    void SetMargin(int nMargin) override { m_nMargin = nMargin; }
    void SetGrid(CGridCtrl* grid) override { m_pGrid = grid; }

    QString GetText() const override;
    int GetImage() const override { return m_nImage; }
    quintptr GetData() const override { return m_lParam; }
    unsigned GetFormat() const override;
    ColorRef GetTextClr() const override { return m_crFgClr; }
    ColorRef GetBackClr() const override { return m_crBkClr; }
    const GridCellFont* GetFont() const override;
    const QFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    CInPlaceEdit* GetEditWnd() const override;
    int GetMargin() const override;
    bool IsDefaultFont() const override { return !m_plfFont; }
    bool IsEditing() const override { return m_bEditing; }

    void Reset() override;
    bool Edit(int row, int col, QRect rect, QPoint point, int id, unsigned nChar) override;
    void EndEdit() override;
    void OnEndEdit() override;

protected:
    QString m_strText;
    quintptr m_lParam = 0;
    int m_nImage = -1;
    unsigned m_nFormat = unsigned(-1);
    ColorRef m_crFgClr = ColorAutomatic;
    ColorRef m_crBkClr = ColorAutomatic;
    std::unique_ptr<GridCellFont> m_plfFont;
    int m_nMargin = -1;
    bool m_bEditing = false;
    CGridCtrl* m_pGrid = nullptr;
    QPointer<CInPlaceEdit> m_pEditWnd;   // deletes itself when the edit ends
};

class CGridDefaultCell : public CGridCell {
public:
    VL_DECLARE_RUNTIME_CLASS(CGridDefaultCell)
    // Format left, vertically centred, single line with an end ellipsis;
    // measured with the application's font.
    CGridDefaultCell();
    ~CGridDefaultCell() override;

    void SetData(quintptr) override {}
    void SetState(unsigned) override {}
    // Null is ignored; a font re-measures margin, width and height.
    void SetFont(const GridCellFont* font) override;
    // Every default cell is read-only through its state.
    unsigned GetState() const override { return m_nState | GVIS_READONLY; }
    const GridCellFont* GetFont() const override { return m_plfFont.get(); }
    const QFont* GetFontObject() const override { return m_plfFont ? &m_plfFont->font : nullptr; }

    int GetWidth() const { return m_Size.width(); }
    int GetHeight() const { return m_Size.height(); }
    void SetWidth(int nWidth) { m_Size.setWidth(nWidth); }
    void SetHeight(int nHeight) { m_Size.setHeight(nHeight); }

private:
    QSize m_Size{30, 10};
};
