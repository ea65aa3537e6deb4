#pragma once
// The colour picker: a pop-up of forty named colours with an optional
// "Automatic" box (the owner's default colour, 0xFF000000) and an optional
// custom box that opens the colour dialog; the button that shows the colour
// and opens the pop-up; and the property-grid item of a colour.
#include "controls/ColorRef.h"
#include "controls/PickerPopup.h"
#include "controls/PropertyGrid.h"

#include <array>

struct PaletteColour {
    ColorRef color;
    const char* name;
};
// The pop-up's palette in cell order, eight to a row.
extern const std::array<PaletteColour, 40> g_colourPalette;

class CColorItem;

class CColourPopup : public CPickerPopup {
    Q_OBJECT
public:
    // Creates the pop-up at `topLeft` (screen) at once; it deletes itself
    // when it ends. Empty texts leave out their boxes.
    CColourPopup(const QPoint& topLeft, ColorRef color, QWidget* owner, const QRect& ownerRect,
                 const QString& autoText, const QString& customText);
    ~CColourPopup() override;

    QString CellName(int index) const override;
    // The colour item that opened the pop-up, told of every report.
    void SetColorItem(CColorItem* item) { m_pColorItem = item; }

protected:
    quint32 ValueOf(int position) const override;
    int FindChosen() const override;
    void PaintCellContent(QPainter& p, int index, const QRect& cell) override;
    bool OnCustomAccepted(quint32& value) override;
    void OnReport(quint32 value) override;

private:
    CColorItem* m_pColorItem = nullptr;
};

class CColorButton : public CPickerButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    ~CColorButton() override;

    // The default colour while the current colour is automatic.
    ColorRef GetColor() const;
    ColorRef CurrentColor() const { return m_crColour; }
    void SetColor(ColorRef color);
    void SetDefaultColor(ColorRef color) { m_crDefault = color; }
    ColorRef GetDefaultColor() const { return m_crDefault; }

protected:
    CPickerPopup* CreatePopup(const QPoint& topLeft, const QRect& ownerRect) override;
    void DrawValue(QPainter& p, const QRect& rect, bool disabled, bool ownerDrawn) override;
    void StoreValue(quint32 value) override { m_crColour = value; }
    quint32 StoredValue() const override { return m_crColour; }

private:
    ColorRef m_crColour = ColorAutomatic;
    ColorRef m_crDefault;
};

// A colour in the property grid: a swatch and "red; green; blue", edited
// through the pop-up below its row.
class CColorItem : public ICustomItem {
public:
    CColorItem() = default;

    PropertyEditMode GetEditMode() override { return PropertyEditMode::DropDown; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    void OnAcceptChanges() override
    {
        m_crColorSaved = m_crColor;
        m_bDefinedSaved = m_bDefined;
    }
    void ShowDropDown(const QRect& rect) override;

    // Stores the colour and repaints the grid; the defined flag stays.
    void SetColor(ColorRef color);

    ColorRef m_crColor = ColorAutomatic;
    ColorRef m_crColorSaved = ColorAutomatic;
    int m_bDefined = 1;
    int m_bDefinedSaved = 1;
    QPointer<CColourPopup> m_pPopup;
};
