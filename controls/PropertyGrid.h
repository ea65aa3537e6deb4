#pragma once
// A window of named, typed values (items) in collapsible groups (sections),
// painted by the grid itself, with a name column and a value column divided
// by a draggable gutter. Owners build the content with the add operations,
// keep the ids they return, react to PropertyChanged (UM_PROPERTY_CHANGED)
// and read values back with the typed getters. Values that differ from their
// reference copy can be shown in bold. Nothing is stored persistently.
//
// The editors (in-place edit, drop-down list, calendar, dialogs) are opened
// through the virtual functions OpenInPlaceEditor, OpenDropDown and
// EditInDialog (PropertyGridEditors.cpp); a grid that edits otherwise
// overrides them.
#include "controls/ColorRef.h"
#include "core/DateTimeText.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QStringList>

#include <list>
#include <variant>
#include <vector>

class CPropertyGrid;
class QScrollBar;

enum class PropertyItemType : int {
    Custom = 0,
    String = 1,
    Text = 2,
    Int = 3,
    IntAuto = 4,
    Double = 5,
    Combo = 6,
    Bool = 7,
    Date = 8,
    DateTime = 9,
    File = 10,
    Folder = 11,
    Color = 12,
    Font = 13,
    Pair = 14,
};

enum class PropertyEditMode : int { Mouse = 0, InPlace = 1, DropDown = 2, Dialog = 3 };

enum PropertyGridDisplayMode : int { Categorized = 0, Alphabetical = 1, Unsorted = 2 };

// A date with its status; a valid zero date is 30 December 1899, midnight.
struct PropertyDate {
    QDateTime value = ZeroDate();
    OleDateStatus status = OleDateValid;

    static QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC); }
    bool operator==(const PropertyDate& other) const { return value == other.value && status == other.status; }
};

struct PropertyPair {
    int first = 0;
    int second = 0;
    bool operator==(const PropertyPair& other) const { return first == other.first && second == other.second; }
};

// Items whose owner draws and edits them. The grid never deletes one; the
// owner keeps it alive while the grid holds it.
class ICustomItem {
public:
    int m_nItemId = -1;
    CPropertyGrid* m_pGrid = nullptr;

    virtual PropertyEditMode GetEditMode() { return PropertyEditMode::Dialog; }
    // Paints the value cell; the painter's state is restored afterwards.
    virtual void Draw(QPainter& dc, const QRect& rect, bool focused) = 0;
    // The current value becomes the reference value.
    virtual void OnAcceptChanges() {}
    virtual void OnSetUndefined() {}
    // A press on the focused item's value (edit mode Mouse); true captures
    // the mouse for the item until the release.
    virtual bool OnLButtonDown(const QRect& rect, const QPoint& point)
    {
        (void)rect;
        (void)point;
        return false;
    }
    virtual void OnMouseMove(const QRect& rect, const QPoint& point)
    {
        (void)rect;
        (void)point;
    }
    virtual void OnLButtonUp(const QRect& rect, const QPoint& point)
    {
        (void)rect;
        (void)point;
    }
    virtual QString GetStringValue() { return QString(); }
    // True when the value changed (the owner is then told).
    virtual bool SetStringValue(const QString& text)
    {
        (void)text;
        return false;
    }
    virtual void ShowDropDown(const QRect& rect) { (void)rect; }
    virtual bool OnEditDialog() { return false; }

protected:
    ~ICustomItem() = default;   // owners delete their items as their own type
};

class CPropertyGridItem {
public:
    int m_nId = -1;
    bool m_bEditable = true;
    bool m_bUndefined = false;
    bool m_bPassword = false;
    PropertyItemType m_nType = PropertyItemType::String;
    QString m_strName;
    QString m_strSection;       // the section's title when the item was added
    QString m_strTip;           // shown while the pointer rests on the item
    QStringList m_options;

    int m_nValue = 0;
    double m_dValue = 0;
    QString m_strValue;
    bool m_bValue = false;
    PropertyDate m_dtValue;
    ColorRef m_clrValue = 0;
    QFont m_fontValue;
    PropertyPair m_pairValue;
    ICustomItem* m_pCustom = nullptr;

    // The reference copy changed values are compared with.
    bool m_bUndefinedSaved = false;
    int m_nValueSaved = 0;
    double m_dValueSaved = 0;
    QString m_strValueSaved;
    bool m_bValueSaved = false;
    PropertyDate m_dtValueSaved;
    ColorRef m_clrValueSaved = 0;
    QFont m_fontValueSaved;
    PropertyPair m_pairValueSaved;

    QRect m_rcName;
    QRect m_rcValue;

    void Accept();
    void SetUndefined();
    // The value differs from the reference copy.
    bool IsModified() const;
};

class CPropertyGridSection {
public:
    int m_nId = -1;
    QString m_strTitle;
    bool m_bCollapsed = false;
    std::list<CPropertyGridItem> m_items;   // items keep their addresses while others come and go
    QRect m_rcSign;
    QRect m_rcTitle;
};

// The value an item starts with, of the item's type.
using PropertyInitValue =
    std::variant<std::monostate, ICustomItem*, QString, int, double, bool, PropertyDate, ColorRef, QFont, PropertyPair>;

class CPropertyGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int TextMargin = 4;
    static constexpr int GutterStrip = 14;   // the shaded strip left of each item

    explicit CPropertyGrid(QWidget* parent = nullptr);
    ~CPropertyGrid() override;

    // --- building the content ---
    int AddSection(const QString& title, bool collapsed = false, int before = -1);
    int AddItem(int section, PropertyItemType type, const QString& name, const PropertyInitValue& value,
                bool editable = true, bool undefined = false, int ignored = -1, bool password = false);
    int AddCustomItem(int section, const QString& name, ICustomItem* item, bool editable = true, bool undefined = false,
                      int ignored = -1);
    int AddStringItem(int section, const QString& name, const QString& text, bool editable = true,
                      bool undefined = false, int ignored = -1, bool password = false);
    int AddStringItemWithHint(int section, const QString& name, const QString& text, const QString& hint,
                              bool editable = true, bool undefined = false, int ignored = -1, bool password = false);
    int AddTextItem(int section, const QString& name, const QString& text, bool editable = true, int ignored = -1);
    int AddIntItem(int section, const QString& name, int value, const QString& format = QString(), bool editable = true,
                   bool undefined = false, int ignored = -1);
    int AddIntAutoItem(int section, const QString& name, int value, const QString& autoText,
                       const QString& format = QString(), bool editable = true, bool undefined = false, int ignored = -1);
    int AddDoubleItem(int section, const QString& name, double value, const QString& format = QString(),
                      bool editable = true, bool undefined = false, int ignored = -1);
    int AddComboItem(int section, const QString& name, const QStringList& entries, int selected, bool editable = true,
                     bool undefined = false, int ignored = -1);
    int AddBoolItem(int section, const QString& name, bool value, bool editable = true, bool undefined = false,
                    int ignored = -1);
    int AddDateItem(int section, const QString& name, const PropertyDate& value, const QString& format = QString(),
                    bool editable = true, bool undefined = false, int ignored = -1);
    int AddDateTimeItem(int section, const QString& name, const PropertyDate& value, const QString& format = QString(),
                        bool editable = true, bool undefined = false, int ignored = -1);
    int AddFileItem(int section, const QString& name, const QString& path, const QString& filter = QString(),
                    bool editable = true, bool undefined = false, int ignored = -1);
    int AddFolderItem(int section, const QString& name, const QString& path, const QString& title = QString(),
                      bool editable = true, bool undefined = false, int ignored = -1);
    int AddColorItem(int section, const QString& name, ColorRef color, bool editable = true, bool undefined = false,
                     int ignored = -1);
    int AddFontItem(int section, const QString& name, const QFont& font, bool editable = true, bool undefined = false,
                    int ignored = -1);
    int AddPairItem(int section, const QString& name, const PropertyPair& value, const QString& format = QString(),
                    bool editable = true, bool undefined = false, int ignored = -1);

    bool RemoveSection(int section);
    bool RemoveItem(int item);
    void ResetContents();

    // --- looking up ---
    CPropertyGridSection* FindSection(int section);
    // A text shown while the pointer rests on the item's row.
    void SetItemTip(int item, const QString& tip);
    CPropertyGridItem* FindItem(int item);
    const CPropertyGridItem* FindItem(int item) const;
    int GetSectionCount() const { return int(m_sections.size()); }
    int GetItemCount(int section) const;
    PropertyEditMode GetItemEditMode(const CPropertyGridItem& item) const;

    // --- values: getters answer false for unknown, undefined or other-typed items ---
    bool GetItemText(int item, QString& text) const;
    bool GetItemInt(int item, int& value) const;
    bool GetItemDouble(int item, double& value) const;
    bool GetItemBool(int item, bool& value) const;
    bool GetItemDate(int item, PropertyDate& value) const;
    bool GetItemColor(int item, ColorRef& value) const;
    bool GetItemFont(int item, QFont& value) const;
    bool GetItemPair(int item, PropertyPair& value) const;
    // Setters store the value, clear the undefined flag and redraw; the
    // owner is not told.
    bool SetItemText(int item, const QString& text);
    bool SetItemInt(int item, int value);
    bool SetItemDouble(int item, double value);
    bool SetItemBool(int item, bool value);
    bool SetItemDate(int item, const PropertyDate& value);
    bool SetItemColor(int item, ColorRef value);
    bool SetItemFont(int item, const QFont& value);
    bool SetItemPair(int item, const PropertyPair& value);

    void AcceptChanges();

    // --- sections ---
    void ExpandSection(int section, bool expand);
    bool IsSectionCollapsed(int section) const;
    void ExpandAll(bool expand);

    // --- options ---
    bool IsEditable() const { return m_bEditable; }
    void SetEditable(bool on);
    bool GetShadeGutter() const { return m_bShadeGutter; }
    void SetShadeGutter(bool on);
    bool GetDrawLines() const { return m_bDrawLines; }
    void SetDrawLines(bool on);
    bool GetDrawGutter() const { return m_bDrawGutter; }
    void SetDrawGutter(bool on);
    bool GetFocusReadOnly() const { return m_bFocusReadOnly; }
    void SetFocusReadOnly(bool on);
    bool GetBoldModified() const { return m_bBoldModified; }
    void SetBoldModified(bool on) { m_bBoldModified = on; }
    bool GetBoldEditables() const { return m_bBoldEditables; }
    void SetBoldEditables(bool on) { m_bBoldEditables = on; }
    int GetGutterWidth() const { return m_nGutterWidth; }
    void SetGutterWidth(int x);
    int GetDisplayMode() const { return m_nDisplayMode; }
    void SetDisplayMode(int mode);

    void SetTextColor(ColorRef color);
    void SetTitleColor(ColorRef color);
    void SetBackColor(ColorRef color);
    void SetGutterColor(ColorRef color);
    void SetFocusColor(ColorRef color);
    void SetFocusTextColor(ColorRef color);
    void SetEditableColor(ColorRef color);
    void SetDisabledColor(ColorRef color);
    ColorRef GetTextColor() const { return m_clrText; }
    ColorRef GetBackColor() const { return m_clrBack; }

    void SetBoolTexts(const QString& trueText, const QString& falseText);
    void SetButtonTexts(const QString& ok, const QString& cancel);
    void SetUndefinedButtonText(const QString& text) { m_strSetUndefined = text; }
    void SetDateTimeLabels(const QString& date, const QString& time);
    void SetUndefinedText(const QString& text) { m_strUndefined = text; }
    void SetEmptyText(const QString& text) { m_strEmpty = text; }
    QString TrueText() const { return m_strTrue; }
    QString FalseText() const { return m_strFalse; }
    QString OkText() const { return m_strOk; }
    QString CancelText() const { return m_strCancel; }
    QString SetUndefinedButtonText() const { return m_strSetUndefined; }
    QString DateLabel() const { return m_strDate; }
    QString TimeLabel() const { return m_strTime; }

    int GetTextMargin() const { return TextMargin; }
    const QFont& GetFontNormal() const { return m_fontNormal; }
    const QFont& GetFontBold() const { return m_fontBold; }
    int RowHeight() const { return m_nLineHeight; }

    // --- focus and navigation ---
    int GetFocusedSection() const { return m_nFocusedSection; }
    int GetFocusedItem() const { return m_nFocusedItem; }
    // Focuses one row: a section (item -1) or an item (section -1).
    void SetFocusedRow(int section, int item);
    void FindNextRow(int& section, int& item) const;
    void SelectNextRow();
    void SelectPreviousRow();

    // --- window ---
    // The bar "ctl1000": owners keep the scroll position by reading and
    // setting its value.
    QScrollBar* GetScrollBar() const;
    bool IsScrollBarShown() const { return m_bScrollBarShown; }
    int GetScrollPosition() const;
    void RecalcLayout();
    int ContentHeight() const;
    // The button and the value cell without it, of the focused item as laid out.
    QRect ButtonRect() const { return m_rcButton; }
    QRect EditRect() const { return m_rcEdit; }
    QWidget* ActiveEditor() const { return m_pActiveEditor; }
    void DestroyEditor();

    // The editors' reports (UM_PG_SELECTION_DONE, UM_PG_EDIT_DONE,
    // UM_PG_DATE_DONE): store the result in the focused item.
    void OnEditorSelection(int index);
    void OnEditorText(const QString& text);
    void OnEditorDate(const QDate& date);
    // Runs the modal editor of the focused item.
    virtual void EditInDialog();
    // Lays the rows out for the current scroll position (what painting does first).
    void PlaceRows();

    // Sends UM_PROPERTY_CHANGED for an item whose owner draws and edits it
    // (a colour item reports each highlighted colour as `value`).
    void SendPropertyChanged(int itemId, qint64 value) { emit PropertyChanged(itemId, value); }

signals:
    // UM_PROPERTY_CHANGED: the user completed an edit of the item; `value`
    // is what a custom item reports with it, else 0.
    void PropertyChanged(int itemId, qint64 value = 0);

protected:
    // Editors of the focused item, by its edit mode. `point` is where the
    // gesture happened (on the "..." button of a Text or File item the
    // item's dialog runs first).
    virtual void OpenInPlaceEditor(CPropertyGridItem& item, const QPoint& point);
    virtual void OpenDropDown(CPropertyGridItem& item);
    // Makes `editor` the one open editor, which the grid owns.
    void SetActiveEditor(QWidget* editor);
    // Stores a completed edit: clears the undefined flag of a built-in item
    // and tells the owner.
    void NotifyChanged(CPropertyGridItem& item);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

    // The text an item's value shows (without the undefined and password
    // replacements); File and Folder paths are shortened to `width`.
    QString GetDisplayText(const CPropertyGridItem& item, int width) const;
    virtual void PaintGrid(QPainter& dc);
    virtual void DrawItem(QPainter* dc, int width, int x, int top, CPropertyGridItem& item);

private:
    // The divider's first place, once the grid has a width.
    void PlaceDefaultGutter();
    void InitControl();
    void MakeFonts();
    void WalkRows(QPainter* dc);
    void DrawTitle(QPainter& dc, int width, int top, CPropertyGridSection& section);
    void DrawButton(QPainter& dc, PropertyEditMode mode, PropertyItemType type);
    bool IsFocusable(const CPropertyGridItem& item) const;
    // (section, -1) for a title row, (-1, item) for an item.
    std::vector<std::pair<int, int>> FocusableRows() const;
    void ReleaseAt(const QPoint& point);
    void DoubleClickAt(const QPoint& point);
    void ScrollRowIntoView();
    void SetCurrentCursor(const QCursor& cursor);
    void Redraw();
    QColor Color(ColorRef c) const { return ColorFromRef(c); }

    std::vector<CPropertyGridSection> m_sections;
    int m_nFocusedSection = -1;
    int m_nFocusedItem = -1;
    bool m_bHasFocus = false;
    bool m_bEditable = true;
    int m_nDisplayMode = Categorized;
    bool m_bShadeGutter = true;
    bool m_bDrawLines = true;
    bool m_bDrawGutter = true;
    bool m_bFocusReadOnly = true;
    bool m_bBoldModified = false;
    bool m_bBoldEditables = false;
    int m_nGutterWidth = 0;
    bool m_bGutterSet = false;
    bool m_bDividerDrag = false;
    QPoint m_ptDragStart;
    int m_nGutterAtDragStart = 0;
    QFont m_fontNormal;
    QFont m_fontBold;
    int m_nLineHeight = 0;
    QRect m_rcButton;
    QRect m_rcEdit;
    QPointer<QWidget> m_pActiveEditor;
    bool m_bButtonPressed = false;
    bool m_bButtonPushed = false;
    bool m_bValueClick = false;
    bool m_bCustomCapture = false;
    int m_nNextSectionId = 0;
    int m_nNextItemId = 0;
    QString m_strTrue = QStringLiteral("True");
    QString m_strFalse = QStringLiteral("False");
    QString m_strSetUndefined;
    QString m_strOk;
    QString m_strCancel;
    QString m_strDate = QStringLiteral("Date");
    QString m_strTime = QStringLiteral("Time");
    QString m_strUndefined;
    QString m_strEmpty;
    ColorRef m_clrText, m_clrTitle, m_clrBack, m_clrGutter, m_clrFocus, m_clrFocusText, m_clrEditable, m_clrDisabled;
    QCursor m_hCursorArrow;
    QCursor m_hCursorDivider;
    bool m_bScrollBarShown = false;
    bool m_bCaptionsSet = false;
};
