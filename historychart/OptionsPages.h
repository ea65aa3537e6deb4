#pragma once
// The twenty pages of the history chart's options sheet: the display pages
// (series, price, volume, pane, legend), the chart-object pages (markers,
// time markers, trend lines) and the twelve "Parameters" pages of the
// indicators. Each is built in code; its numbered controls are "ctl<id>".
#include "historychart/ChartOptions.h"

#include "charts/IndicatorRecords.h"

#include <QDateTime>
#include <QList>
#include <QPair>

#include <functional>

class CPlotIndicator;
class QDateEdit;
class QGridLayout;
class QLayout;
class QGroupBox;
class QLabel;
class QTimeEdit;

// --- Display pages -----------------------------------------------------------------------------------------

class CChartSeries : public CChartOptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_LINE = 1437,
        IDC_STYLE = 1438,
        IDC_COLOR = 1336,
        IDC_PEN = 1338,
        IDC_COLOR_UP = 1337,
        IDC_COLOR_DOWN = 1339,
        IDC_COLOR_EMPTY = 1340,
        IDC_LABEL_UP = 1430,
        IDC_LABEL_DOWN = 1431,
        IDC_LABEL_EMPTY = 1432,
        IDC_LINKED = 1542,
        IDC_NODES = 1348,
        IDC_TRACK_LAST = 1489,
    };
    CChartSeries();

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnOK() override;

    // The series shown (-1 none) and the indicator that owns it (null: the
    // price series, or none).
    int Series() const { return m_nSeries; }
    CPlotIndicator* Indicator() const { return m_pIndicator; }

    int m_nNodes = 0;
    int m_nTrackLast = 0;
    int m_nLinked = 0;
    int m_nStyleIndex = -1;

private:
    void LoadSeries();
    void FillStyleList();
    void FillLineList();
    void OnLineChosen(int index);
    bool IsPriceType() const;

    CPlotIndicator* m_pIndicator = nullptr;
    int m_nSeries = -1;
    QComboBox* m_pLine = nullptr;
    QComboBox* m_pStyle = nullptr;
    CColorButton* m_pColor = nullptr;
    CStyleButton* m_pPen = nullptr;
    CColorButton* m_pUp = nullptr;
    CColorButton* m_pDown = nullptr;
    CColorButton* m_pEmpty = nullptr;
    QLabel* m_pUpLabel = nullptr;
    QLabel* m_pDownLabel = nullptr;
    QLabel* m_pEmptyLabel = nullptr;
    QGroupBox* m_pBarColors = nullptr;
    QCheckBox* m_pLinked = nullptr;
};

class CChartPrice : public CChartOptionsPage {
    Q_OBJECT
public:
    CChartPrice();
    void OnOK() override;
};

class CChartVolume : public CChartOptionsPage {
    Q_OBJECT
public:
    enum : int { IDC_IN_TRADES = 1431 };
    CChartVolume();
    void Load(const INDPARAMS& params);
    void OnOK() override;

    int m_nVolumeInTrades = 0;
};

class CChartPane : public CChartOptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_GRID = 1364,
        IDC_GRID_COLOR = 1367,
        IDC_GRID_STYLE = 1368,
        IDC_MINOR_GRID = 1365,
        IDC_MINOR_COLOR = 1369,
        IDC_MINOR_STYLE = 1370,
        IDC_TEXT_COLOR = 1374,
        IDC_BACKGROUND = 1371,
        IDC_GRADIENT = 1366,
        IDC_SYSMENU = 1423,
        IDC_ENABLE_TIME = 1421,
        IDC_ALL_PANES = 1428,
    };
    CChartPane();
    void OnInitDialog() override;
    void OnOK() override;

    int m_nGrid = 0, m_nMinorGrid = 0, m_nGradientFill = 0, m_nEnableTime = 0, m_nSysMenu = 0, m_nAllPanes = 0;

private:
    CColorButton* m_pGridColor = nullptr;
    CColorButton* m_pMinorColor = nullptr;
    CColorButton* m_pTextColor = nullptr;
    CColorButton* m_pBackground = nullptr;
    CStyleButton* m_pGridStyle = nullptr;
    CStyleButton* m_pMinorStyle = nullptr;
};

class CChartLegend : public CChartOptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_VISIBLE = 1417,
        IDC_RIGHT = 1418,
        IDC_MOVABLE = 1419,
        IDC_TRANSPARENT = 1416,
        IDC_LINE_PATTERN = 1424,
        IDC_BORDER = 1296,
        IDC_BORDER_COLOR = 1297,
        IDC_TEXT_COLOR = 1374,
        IDC_BACKGROUND = 1371,
        IDC_VISIBILITY = 1435,
        IDC_UP_LEFT = 1426,
        IDC_UP_RIGHT = 1427,
        IDC_ALL_PANES = 1428,
    };
    CChartLegend();
    void OnInitDialog() override;
    void OnOK() override;

    int m_nVisible = 1, m_nTransparent = 0, m_nRight = 0, m_nMovable = 0, m_nBorder = 0, m_nLinePattern = 0,
        m_nAllPanes = 0, m_nVisibility = 1;

private:
    // "Up-Left" and "Up-Right": the default box in the top corner.
    void PlaceInCorner(bool right);

    CColorButton* m_pBorderColor = nullptr;
    CColorButton* m_pTextColor = nullptr;
    CColorButton* m_pBackground = nullptr;
};

// --- Chart-object pages --------------------------------------------------------------------------------------

// What the three pages share: the "Line:" list of the objects in use, the
// colour and style of the shown one, "Clear" and "Clear All", the caption.
class CChartObjectPage : public CChartOptionsPage {
    Q_OBJECT
public:
    enum : int { IDC_CLEAR = 1231, IDC_CLEAR_ALL = 1571, IDC_SHOW_CAPTION = 1356, IDC_CAPTION = 1357 };

    CChartObjectPage(int templateId, const QString& tabCaption, int paneIndex, HelpFor help);
    void OnInitDialog() override;
    void OnSetActive() override;

    // The object shown (-1 none).
    int Shown() const { return m_nShown; }

    int m_nShowCaption = 0;
    QString m_strCaption;

protected:
    // Of the page's kind: the view's selected object, the template's id,
    // the selection and its deletion.
    virtual int SelectedObject() const = 0;
    virtual int TemplateObject() const = 0;
    virtual void SelectFirstObject() = 0;
    virtual void SelectObject(int index) = 0;
    virtual void DeleteObject(int index) = 0;
    virtual void ClearObjects() = 0;
    // Each object in use: its index and its entry's text.
    virtual QList<QPair<int, QString>> ListEntries() const = 0;
    virtual void LoadObject() = 0;
    virtual void AfterActivation() {}

    // The "Line:" list and the "Clear" buttons, made once by each page.
    QComboBox* MakeLineList(int id);
    void MakeClearButtons();
    // The box of the shown object: "Line:" with "Clear" and "Clear All",
    // the row of its place (`label` and `place`), its pen and its caption.
    QGroupBox* ObjectBox(const QString& title, const QString& label, QLayout* place);
    void FillLineList();
    void OnLineChosen(int index);
    void OnClear();
    void OnClearAll();
    // The colour and style buttons of the page's kind.
    void MakePen(int colorId, int styleId);
    void SetPen(unsigned color, int32_t style, int32_t width);
    // A date and a time picker that can show none; their changes run the
    // change rule (after the enabling rules `before`, when given).
    QDateEdit* DatePicker(int id, const std::function<void()>& before = {});
    QTimeEdit* TimePicker(int id, const std::function<void()>& before = {});
    PenOfStyle Pen() const;
    bool PaneValid() const;
    // The decimals of the current pane's values (3 when it counts digits).
    int PaneDecimals() const;

    int m_nShown = -1;
    QComboBox* m_pLine = nullptr;
    CColorButton* m_pColor = nullptr;
    CStyleButton* m_pStyle = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pClearAll = nullptr;
    QCheckBox* m_pShowCaption = nullptr;
    QLineEdit* m_pCaption = nullptr;
};

class CChartMarker : public CChartObjectPage {
    Q_OBJECT
public:
    enum : int {
        IDC_LINE = 1354,
        IDC_COLOR = 1352,
        IDC_STYLE = 1353,
        IDC_VALUE = 1349,
        IDC_VALUE_SPIN = 1350,
        IDC_LEFT_VALUE = 1351,
        IDC_RIGHT_VALUE = 1355,
    };
    CChartMarker();
    // The view's page defaults.
    void LoadDefaults();
    void OnOK() override;

    int m_nLeftValue = 0, m_nRightValue = 0;

protected:
    int SelectedObject() const override;
    int TemplateObject() const override;
    void SelectFirstObject() override;
    void SelectObject(int index) override;
    void DeleteObject(int index) override;
    void ClearObjects() override;
    QList<QPair<int, QString>> ListEntries() const override;
    void LoadObject() override;

private:
    CNumEdit* m_pValue = nullptr;
};

class CChartTimeMarker : public CChartObjectPage {
    Q_OBJECT
public:
    enum : int {
        IDC_LINE = 1354,
        IDC_COLOR = 1359,
        IDC_STYLE = 1360,
        IDC_DATE = 1364,
        IDC_TIME = 1361,
        IDC_SHOW_TIME = 1362,
        IDC_SNAP = 1363,
        IDC_CROSS_INFO = 1375,
    };
    CChartTimeMarker();
    void LoadDefaults();
    void DoDataExchange(bool save) override;
    void OnOK() override;

    // Invalid when the picker shows none.
    QDate m_date = QDate::currentDate();
    QTime m_time = QTime::currentTime();
    int m_nShowTime = 0, m_nSnap = 0, m_nCrossInfo = 0;

protected:
    int SelectedObject() const override;
    int TemplateObject() const override;
    void SelectFirstObject() override;
    void SelectObject(int index) override;
    void DeleteObject(int index) override;
    void ClearObjects() override;
    QList<QPair<int, QString>> ListEntries() const override;
    void LoadObject() override;

private:
    QDateEdit* m_pDate = nullptr;
    QTimeEdit* m_pTime = nullptr;
};

class CChartTline : public CChartObjectPage {
    Q_OBJECT
public:
    enum : int {
        IDC_LINE = 1371,
        IDC_COLOR = 1359,
        IDC_STYLE = 1360,
        IDC_START_DATE = 1376,
        IDC_START_TIME = 1369,
        IDC_START_VALUE = 1351,
        IDC_START_SPIN = 1352,
        IDC_END_DATE = 1381,
        IDC_END_TIME = 1370,
        IDC_END_VALUE = 1353,
        IDC_END_SPIN = 1355,
        IDC_CHANNEL = 1389,
        IDC_SYMM = 1391,
        IDC_MEDIAN = 1395,
        IDC_FIELD = 1378,
        IDC_ORDER = 1379,
        IDC_AUTO_TREND = 1377,
        IDC_FULL_RANGE = 1330,
        IDC_LEFT_EXT = 1373,
        IDC_RIGHT_EXT = 1374,
        IDC_SHOW_INFO = 1372,
        IDC_SNAP = 1363,
        IDC_CROSS_INFO = 1375,
        IDC_SHOW_MARGINS = 1380,
    };
    CChartTline();
    void LoadDefaults();
    void DoDataExchange(bool save) override;
    void OnOK() override;

    QDate m_startDate = QDate::currentDate(), m_endDate = QDate::currentDate();
    QTime m_startTime = QTime::currentTime(), m_endTime = QTime::currentTime();
    int m_nLeftExt = 0, m_nRightExt = 0, m_nShowInfo = 0, m_nShowMargins = 0, m_nCrossInfo = 0, m_nFullRange = 0,
        m_nChannel = 0, m_nSymm = 0, m_nMedian = 0, m_nAutoTrend = 0, m_nSnap = 0;
    int m_nField = -1, m_nOrder = -1;

protected:
    int SelectedObject() const override;
    int TemplateObject() const override;
    void SelectFirstObject() override;
    void SelectObject(int index) override;
    void DeleteObject(int index) override;
    void ClearObjects() override;
    QList<QPair<int, QString>> ListEntries() const override;
    void LoadObject() override;
    void AfterActivation() override { ApplyEnablingRules(); }

private:
    void ApplyEnablingRules();

    QDateEdit* m_pStartDate = nullptr;
    QTimeEdit* m_pStartTime = nullptr;
    QDateEdit* m_pEndDate = nullptr;
    QTimeEdit* m_pEndTime = nullptr;
    CNumEdit* m_pStartValue = nullptr;
    CNumEdit* m_pEndValue = nullptr;
    CStepUpDown* m_pStartSpin = nullptr;
    CStepUpDown* m_pEndSpin = nullptr;
    QComboBox* m_pField = nullptr;
    QComboBox* m_pOrder = nullptr;
    QCheckBox* m_pChannel = nullptr;
    QCheckBox* m_pSymm = nullptr;
    QCheckBox* m_pMedian = nullptr;
};

// --- Indicator pages ---------------------------------------------------------------------------------------------

// The "Parameters" page of the selected indicator. One page serves every
// indicator whose parameters have its shape; it writes only the fields it
// shows (and the hidden "Attached" where it carries one).
class CChartIndicatorPage : public CChartOptionsPage {
    Q_OBJECT
public:
    enum Field : unsigned {
        Periods1 = 1u << 0,
        Periods2 = 1u << 1,
        Periods3 = 1u << 2,
        Periods4 = 1u << 3,
        PriceField = 1u << 4,
        Method = 1u << 5,
        Ratio = 1u << 6,
        Deviations = 1u << 7,
        HShift = 1u << 8,
        FullRange = 1u << 9,
        VolumeAdjusted = 1u << 10,
        Oscillator = 1u << 11,
        Attached = 1u << 12,
        StepMaximum = 1u << 13,
    };
    enum : int {
        IDC_PRICE_FIELD = 1328,
        IDC_METHOD = 1335,
        IDC_PERCENT = 1387,
        IDC_POINTS = 1386,
        IDC_OSCILLATOR = 1388,
        IDC_ATTACHED = 1340,
        IDC_CROSS_POINTS = 1339,
    };

    CChartIndicatorPage(int templateId, unsigned fields);
    // The indicator's parameters as the page shows them.
    virtual void Load(const INDPARAMS& params, int indicatorId);
    void OnOK() override;

    unsigned Fields() const { return m_nFields; }
    int IndicatorId() const { return m_nIndicatorId; }

    QString m_strPeriods[4];
    int m_nPriceField = -1, m_nMethod = -1, m_nRatio = -1;
    QString m_strDeviations, m_strHShift;
    int m_nFullRange = 0, m_nVolumeAdjusted = 0, m_nOscillator = 0, m_nAttached = 0, m_nCrossPoints = 0;

protected:
    // Writes the page's fields into the parameters.
    virtual void Store(INDPARAMS& params);

    // Rows of the page's grid: a label and an edit with its up-down, a
    // label and a list.
    QLineEdit* PeriodRow(int row, const QString& label, int editId, int spinId, QString* value,
                         bool negative = false, int labelId = 0);
    QComboBox* ListRow(int row, const QString& label, int listId, const QStringList& items, int* index,
                       int labelId = 0);
    void RatioRow(int row);
    QCheckBox* HiddenCheck(int id, const QString& text, int* value);
    // Lays the grid and the boxes below it out, Auto Apply last.
    void Finish(const QList<QWidget*>& boxes);

    QGridLayout* m_pGrid = nullptr;
    QWidget* m_pEditRows[4] = {};
    int m_nIndicatorId = -1;

private:
    unsigned m_nFields;
};

class CChartMa : public CChartIndicatorPage {
    Q_OBJECT
public:
    enum : int {
        IDC_PERIODS = 1326,
        IDC_PERIODS_SPIN = 1327,
        IDC_METHOD_LABEL = 1390,
        IDC_PRICE_LABEL = 1347,
        IDC_FULL_RANGE = 1330,
        IDC_VOLUME_ADJUSTED = 1333,
    };
    CChartMa();
    void Load(const INDPARAMS& params, int indicatorId) override;
    void OnInitDialog() override;

protected:
    void Store(INDPARAMS& params) override;

private:
    void ApplyEnablingRules();

    QStringList m_methods;
};

class CChartMacd : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartMacd();
};

class CChartStoch : public CChartIndicatorPage {
    Q_OBJECT
public:
    enum : int { IDC_DOUBLE_SMOOTH = 1347, IDC_DOUBLE_SMOOTH_SPIN = 1348, IDC_DOUBLE_SMOOTH_LABEL = 1472 };
    CChartStoch();
    void OnInitDialog() override;
};

class CChartMom : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartMom();
};

class CChartVol : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartVol();
    void OnOK() override;
};

class CChartObv : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartObv();
};

class CChartDmi : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartDmi();
    void OnInitDialog() override;
};

class CChartRoc : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartRoc();
};

class CChartBb : public CChartIndicatorPage {
    Q_OBJECT
public:
    enum : int { IDC_DEVIATIONS = 1392, IDC_DEVIATIONS_SPIN = 1395, IDC_HSHIFT = 1393, IDC_HSHIFT_SPIN = 1394 };
    CChartBb();
};

class CChartUo : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartUo();
};

class CChartAma : public CChartIndicatorPage {
    Q_OBJECT
public:
    CChartAma();
};

class CChartSar : public CChartIndicatorPage {
    Q_OBJECT
public:
    enum : int { IDC_STEP = 1393, IDC_STEP_SPIN = 1396, IDC_MAXIMUM = 1449, IDC_MAXIMUM_SPIN = 1450 };
    CChartSar();
    void Load(const INDPARAMS& params, int indicatorId) override;
    void OnInitDialog() override;

    double m_dStep = 0, m_dMaximum = 0;

protected:
    void Store(INDPARAMS& params) override;

private:
    CNumEdit* m_pStep = nullptr;
    CNumEdit* m_pMaximum = nullptr;
};

// The deviations of a band as the page shows them: two decimals, grouped,
// the user's decimal separator.
QString FormatDeviations(double value);
// The number the text shows, read with the user's decimal separator (a
// point is taken too); thousands separators are skipped; 0 when there is
// none.
double ParseDeviations(const QString& text);
