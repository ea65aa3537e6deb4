#pragma once
// The line-style picker: a pop-up of eight pens (the solid ones of growing
// width on the left, the thin patterned ones on the right) with an optional
// "Automatic" box (-1) and a custom box that only cancels; and the button
// that shows the current pen. A style value holds the pen style (0 solid to
// 4 dash-dot-dot) in bits 0-3 and the width in pixels in bits 28-31.
#include "controls/PickerPopup.h"

#include <QPen>

#include <array>
#include <cstdint>

struct LineStyleEntry {
    int32_t style;
    const char* name;
};
extern const std::array<LineStyleEntry, 8> g_lineStyles;

// A pen of the style value in the colour; -1 (automatic) gives a thin solid pen.
QPen PenFromStyle(int32_t style, const QColor& color);

class CStylePopup : public CPickerPopup {
    Q_OBJECT
public:
    CStylePopup(const QPoint& topLeft, int32_t style, QWidget* owner, const QRect& ownerRect,
                const QString& autoText, const QString& customText);
    ~CStylePopup() override;

    QString CellName(int index) const override;

protected:
    quint32 ValueOf(int position) const override;
    int FindChosen() const override;
    void PaintCellContent(QPainter& p, int index, const QRect& cell) override;
};

class CStyleButton : public CPickerButton {
    Q_OBJECT
public:
    explicit CStyleButton(QWidget* parent = nullptr);
    ~CStyleButton() override;

    int32_t GetStyle() const { return m_nStyle; }
    int32_t GetDefaultStyle() const { return m_nDefault; }
    void SetStyle(int32_t style);
    void SetDefaultStyle(int32_t style) { m_nDefault = style; }

protected:
    CPickerPopup* CreatePopup(const QPoint& topLeft, const QRect& ownerRect) override;
    void DrawValue(QPainter& p, const QRect& rect, bool disabled, bool ownerDrawn) override;
    void StoreValue(quint32 value) override { m_nStyle = int32_t(value); }
    quint32 StoredValue() const override { return quint32(m_nStyle); }

private:
    int32_t m_nStyle = 0;
    int32_t m_nDefault = 0;
};
