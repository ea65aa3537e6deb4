#pragma once
// A dialog built at run time: the caller sets a caption and a font, adds
// controls by window class with captions, styles, rectangles in dialog units,
// control ids and the variables they exchange data with, and runs it. Each
// class maps to a Qt widget by its style bits; dialog units become pixels by
// the dialog's font (x × average character width / 4, y × height / 8).
// Controls are named "ctl<id>".
#include <QDateTime>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class CDynDialogEx;

// Style bits of dialogs and their controls, as the descriptions carry them.
namespace DlgStyle {
constexpr uint32_t Visible = 0x10000000;
constexpr uint32_t Disabled = 0x08000000;
constexpr uint32_t Caption = 0x00C00000;
constexpr uint32_t Border = 0x00800000;
constexpr uint32_t VScroll = 0x00200000;
constexpr uint32_t HScroll = 0x00100000;
constexpr uint32_t SysMenu = 0x00080000;
constexpr uint32_t ThickFrame = 0x00040000;
constexpr uint32_t Group = 0x00020000;
constexpr uint32_t TabStop = 0x00010000;
constexpr uint32_t Child = 0x40000000;
constexpr uint32_t SetFont = 0x00000040;
constexpr uint32_t DialogDefault = 0x10C80040;   // visible, caption, system menu, font set
constexpr uint32_t ModalFrameEx = 0x00000001;    // extended style of a modal frame
// Buttons: the low four bits are the type.
constexpr uint32_t ButtonTypeMask = 0x0F;
constexpr uint32_t PushButton = 0x0;
constexpr uint32_t DefPushButton = 0x1;
constexpr uint32_t CheckBox = 0x2;
constexpr uint32_t AutoCheckBox = 0x3;
constexpr uint32_t RadioButton = 0x4;
constexpr uint32_t ThreeState = 0x5;
constexpr uint32_t AutoThreeState = 0x6;
constexpr uint32_t GroupBox = 0x7;
constexpr uint32_t AutoRadioButton = 0x9;
// Edits.
constexpr uint32_t EditCenter = 0x1;
constexpr uint32_t EditRight = 0x2;
constexpr uint32_t EditMultiLine = 0x4;
constexpr uint32_t EditPassword = 0x20;
constexpr uint32_t EditReadOnly = 0x800;
constexpr uint32_t EditNumber = 0x2000;
// Statics.
constexpr uint32_t StaticCenter = 0x1;
constexpr uint32_t StaticRight = 0x2;
// Scroll bars, track bars, combo boxes, date-time pickers.
constexpr uint32_t ScrollBarVertical = 0x1;
constexpr uint32_t TrackBarVertical = 0x2;
constexpr uint32_t ComboDropDownList = 0x3;
constexpr uint32_t ComboTypeMask = 0x3;
constexpr uint32_t DateTimeTimeFormat = 0x9;
constexpr uint32_t DateTimeRightAlign = 0x20;
} // namespace DlgStyle

// Class ids: the predefined dialog classes, then the common controls.
enum DlgClassId : int {
    DlgButton = 128,
    DlgEdit,
    DlgStatic,
    DlgListBox,
    DlgScrollBar,
    DlgComboBox,
    DlgUpDown,
    DlgProgress,
    DlgTrackBar,
    DlgHotKey,
    DlgListView,
    DlgTreeView,
    DlgTabControl,
    DlgAnimate,
    DlgRichEdit,
    DlgDateTimePick,
    DlgMonthCal,
    DlgIPAddress,
    DlgComboBoxEx,
};

// A rectangle in dialog units, right and bottom exclusive.
struct DlgRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const DlgRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// What a control exchanges data with: a variable of the control's kind, or
// a widget that becomes the control.
using DlgBinding = std::variant<std::monostate, int*, QString*, QDateTime*, QWidget*>;

class CDynDialogItemEx {
public:
    CDynDialogItemEx() = default;
    virtual ~CDynDialogItemEx();

    void InitByClassName(const QString& className, const QString& caption, uint32_t style, uint32_t exStyle,
                         const DlgRect& rect, const DlgBinding& data, int id, bool templateControl);
    void InitByType(int classId, const QString& caption, uint32_t style, uint32_t exStyle, const DlgRect& rect,
                    const DlgBinding& data, int id, bool templateControl);

    // Creates the control's widget in the dialog; null when the class has no
    // widget here.
    QWidget* CreateItemWindow(CDynDialogEx* dialog);
    bool PlaceWindow(CDynDialogEx* dialog);
    void SetFont(const QFont& font);
    // Moves the bound value into the control, or out of it with `save`.
    void DoDataExchange(bool save, CDynDialogEx* dialog);
    // True when the binding is a widget that becomes the control.
    bool IsDataWindow() const;

    static QString GetClassNameByType(int classId);
    // The first class whose name the text begins with; 0 for none.
    static int GetClassTypeByName(const QString& className);

    int ControlId() const { return m_nId; }
    int ClassId() const { return m_nClassId; }
    const QString& ClassName() const { return m_strClassName; }
    uint32_t Style() const { return m_dwStyle; }
    const DlgRect& Rect() const { return m_rect; }
    const QString& Caption() const { return m_strCaption; }
    bool IsTemplateControl() const { return m_bSubclassed; }
    QWidget* Widget() const { return m_pWidget; }

private:
    bool IsRadio() const;
    bool IsCheckBox() const;

    QString m_strClassName;
    int m_nClassId = 0;
    int m_nId = 0;
    uint32_t m_dwStyle = 0;
    uint32_t m_dwStyleEx = 0;
    DlgRect m_rect;
    QString m_strCaption;
    DlgBinding m_data;
    bool m_bSubclassed = false;
    QPointer<QWidget> m_pWidget;
};

class CDynDialogEx : public QDialog {
    Q_OBJECT
public:
    enum : int { IDOK = 1, IDCANCEL = 2, IDSETUNDEFINED = 3 };

    explicit CDynDialogEx(QWidget* parent = nullptr);
    ~CDynDialogEx() override;

    void SetWindowTitle(const QString& caption) { m_strCaption = caption; }
    void SetFont(const QFont& font) { m_font = font; }
    std::optional<QFont> GetFont() const { return m_font; }
    void SetFontSize(int points) { m_wFontSize = points; }
    int GetFontSize() const { return m_wFontSize; }
    void AddStyles(uint32_t styles) { m_dwStyle |= styles; }
    void RemoveStyles(uint32_t styles) { m_dwStyle &= ~styles; }
    uint32_t GetStyle() const { return m_dwStyle; }
    void SetModeless(bool on) { m_bModelessDlg = on; }
    void SetUseSystemButtons(bool on) { m_bAddSystemButtons = on; }
    QWidget* GetParentWnd() const { return m_pParentWnd; }

    DlgRect GetDlgRect() const;
    void SetDlgRect(const DlgRect& rect);
    // Grows the dialog to hold a control: it ends 5 units beyond the control.
    void SetDlgRectangle(const DlgRect& controlRect);

    virtual int AddDlgControl(const QString& className, const QString& caption, uint32_t style, uint32_t exStyle,
                              const std::optional<DlgRect>& rect, const DlgBinding& data, int id = 0);
    virtual int AddDlgControl(int classId, const QString& caption, uint32_t style, uint32_t exStyle,
                              const std::optional<DlgRect>& rect, const DlgBinding& data, int id = 0);
    virtual int AddSubclassedDlgControl(const QString& className, const QString& caption, uint32_t style,
                                        uint32_t exStyle, const std::optional<DlgRect>& rect, int id = 0);

    // Builds the dialog and runs it: the id that ended it, or for a modeless
    // dialog 1 when it was shown.
    int DoModal();
    // Moves every bound value into its control, or out of it with `save`.
    bool updateData(bool save);

    // Dialog units of a rectangle in pixels, by the dialog's font.
    QRect MapDialogRect(const DlgRect& rect) const;
    QSize DialogBaseUnits() const;
    // The font the dialog is built with.
    QFont DialogFont() const;
    const std::vector<std::unique_ptr<CDynDialogItemEx>>& Controls() const { return m_arrDlgItemPtr; }
    const CDynDialogItemEx* FindControl(int id) const;

    void accept() override;
    void reject() override;

signals:
    // A command of a control other than OK, Cancel and 3, passed on to the
    // parent window.
    void Command(int id);

protected:
    virtual bool OnInitDialog();
    virtual void OnCommand(int id);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp() {}
    virtual void DoDataExchange(bool save);
    void AddSystemButtons();

private:
    int NextControlId(int id);
    void Build();

    QPointer<QWidget> m_pParentWnd;
    QString m_strCaption;
    std::optional<QFont> m_font;
    int m_wFontSize = 0;
    int m_nCurRow = 10;
    bool m_bAddSystemButtons = true;
    bool m_bModelessDlg = false;
    bool m_bBuilt = false;
    uint32_t m_dwStyle = DlgStyle::DialogDefault;
    uint32_t m_dwStyleEx = DlgStyle::ModalFrameEx;
    int m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
    std::vector<std::unique_ptr<CDynDialogItemEx>> m_arrDlgItemPtr;
};
