/*
 * Builds and describes an indicator: its tables, its kind with parameters, its title and its
 * drawing colours. The constructor fills the object's own tables first, and SetKind then copies
 * the rows of the kind into the current parameters and preferences. GetText makes the title from
 * those parameters but looks the abbreviation up in the table again. UpdateColors is a separate
 * step that the constructor does not run. The small series helpers at the top work on whole arrays
 * of bar values.
 */
#include "charts/GraphIndicator.h"

#include "charts/ChartColors.h"
#include "charts/IndicatorTables.h"

#include <algorithm>

void CDoubleArray::Fill(double value)
{
    // The length stays as it is, so an empty series stays empty.
    std::fill(begin(), end(), value);
}

void CDoubleArray::Subtract(const CDoubleArray& other)
{
    // Stopping at the shorter length leaves any tail as it was: {5, 7, 9} minus {1, 2} gives {4,
    // 5, 9}.
    const size_t n = std::min(size(), other.size());
    for (size_t i = 0; i < n; ++i)
        (*this)[i] -= other[i];
}

void CDoubleArray::CopyFrom(const CDoubleArray& other)
{
    assign(other.begin(), other.end());
}

QString PriceFieldLetters(const INDPARAMS& params)
{
    switch (params.PriceField) {
    case PF_OPEN: return QStringLiteral("O");
    case PF_HIGH: return QStringLiteral("H");
    case PF_LOW: return QStringLiteral("L");
    case PF_CLOSE: return QStringLiteral("C");
    case PF_MEDIAN: return QStringLiteral("M");
    case PF_TYPICAL: return QStringLiteral("T");
    case PF_VOLUME: return params.VolumeInTrades ? QStringLiteral("VT") : QStringLiteral("V");
    // GetText still writes the separators around an empty text, so an abbreviation X with 14
    // periods and the simple method gives "X (, 14, S)".
    default: return QString();
    }
}

QString AverageMethodLetters(int32_t method)
{
    switch (method) {
    case AM_SIMPLE: return QStringLiteral("S");
    case AM_EXPONENTIAL: return QStringLiteral("E");
    case AM_TRIANGULAR: return QStringLiteral("TRI");
    case AM_ENDPOINT: return QStringLiteral("EP");
    case AM_ADAPTIVE: return QStringLiteral("A");
    case AM_SMOOTHING: return QStringLiteral("SM");
    case AM_WEIGHTED: return QStringLiteral("W");
    default: return QString();
    }
}

CGraphIndicator::CGraphIndicator() : CGraphIndicator(nullptr, 0) {}

CGraphIndicator::CGraphIndicator(CGraph* parent, int id) : CGraph(id), m_pParent(parent)
{
    m_bIsIndicator = 1;
    m_nGraphType = 2;   // a line
    // SetKind does not touch the name; UpdateName is the method that derives it from the kind.
    m_strName = QStringLiteral("MA");
    m_nKind = IK_MA;
    m_bVisible = 1;
    m_bSelected = 0;
    m_bRangeValid = false;
    m_dRangeMin = 0;
    m_dRangeMax = 0;
    // Room for one full set of rows, so that the appends below do not reallocate.
    m_defaults.reserve(kIndicatorTableRows);
    m_prefs.reserve(kIndicatorTableRows);
    // Both tables must be filled before SetKind, which searches them; with empty tables it would
    // find no row and load no parameters.
    GraphIndicatorDefaultsTable();
    GraphIndicatorNamesTable();
    SetKind(IK_MA);
}

CGraphIndicator::~CGraphIndicator() = default;

void CGraphIndicator::GraphIndicatorDefaultsTable()
{
    const INDPARAMS* rows = BuiltInIndicatorDefaults();
    // A second call appends the same rows again; lookups still return the first match, so results
    // stay the same while the table grows.
    m_defaults.insert(m_defaults.end(), rows, rows + kIndicatorTableRows);
}

void CGraphIndicator::GraphIndicatorNamesTable()
{
    const INDPREF* rows = BuiltInIndicatorPrefs();
    m_prefs.insert(m_prefs.end(), rows, rows + kIndicatorTableRows);
}

bool CGraphIndicator::FindIndicatorParams(IndicatorId id, INDPARAMS& params) const
{
    const auto row = std::find_if(m_defaults.begin(), m_defaults.end(), [id](const INDPARAMS& p) { return p.IndID == id; });
    if (row == m_defaults.end())
        return false;
    params = *row;
    return true;
}

bool CGraphIndicator::FindIndicatorPref(IndicatorId id, INDPREF& pref) const
{
    const auto row = std::find_if(m_prefs.begin(), m_prefs.end(), [id](const INDPREF& p) { return p.IndID == id; });
    if (row == m_prefs.end())
        return false;
    pref = *row;
    return true;
}

QString CGraphIndicator::GetKindAbbreviation(IndicatorKind kind) const
{
    INDPREF pref;
    // Two cases end in an empty text: no row for the id, and a row whose abbreviation pointer is
    // null.
    if (!FindIndicatorPref(IndicatorKindToId(kind), pref) || !pref.Abbreviation)
        return QString();
    return QString::fromUtf16(pref.Abbreviation);
}

void CGraphIndicator::SetKind(IndicatorKind kind)
{
    // The kind is stored before the lookup and stays even when no row exists; parameters and
    // preferences then remain those of the previous kind.
    m_nKind = kind;
    const IndicatorId id = IndicatorKindToId(kind);
    if (FindIndicatorParams(id, m_params))
        FindIndicatorPref(id, m_pref);
}

void CGraphIndicator::UpdateName()
{
    INDPREF pref;
    m_strName = FindIndicatorPref(IndicatorKindToId(m_nKind), pref) ? QString::fromUtf16(pref.Abbreviation) : QString();
}

QString CGraphIndicator::GetText() const
{
    if (!m_strCaption.isEmpty())
        return m_strCaption;
    const INDPARAMS& p = m_params;
    const QString a = GetAbbreviation();
    const QString price = PriceFieldLetters(p);
    const QString method = AverageMethodLetters(p.AverageMethod);
    const auto n = [](int32_t v) { return QString::number(v); };
    // Kinds are grouped by the parameters their title shows, so a new kind needs an entry here
    // unless price, first period and method suit it.
    switch (m_nKind) {
    case IK_AD:
    case IK_CAD:
        return a;
    case IK_AROON:
    case IK_CCI:
    case IK_PDI:
    case IK_MDI:
    case IK_DX:
    case IK_ADX:
    case IK_ADXR:
    case IK_MFI:
        // The arg call with several texts replaces all places in one pass, so a percent sign
        // inside an abbreviation is not taken for another place.
        return QStringLiteral("%1 (%2)").arg(a, n(p.Periods1));
    case IK_CMO:
    case IK_FISH:
    case IK_FO:
    case IK_LRI:
    case IK_LRS:
    case IK_MOM:
    case IK_ROC:
    case IK_TSF:
    case IK_TRIX:
    case IK_VHF:
        return QStringLiteral("%1 (%2, %3)").arg(a, price, n(p.Periods1));
    case IK_EFI:
    case IK_QSTK:
        return QStringLiteral("%1 (%2, %3)").arg(a, n(p.Periods1), method);
    case IK_NVI:
    case IK_OBV:
    case IK_PVI:
    case IK_V:
        return QStringLiteral("%1 (%2)").arg(a, price);
    case IK_AMA:
    case IK_MACD:
    case IK_STOCH:
        return QStringLiteral("%1 (%2, %3, %4, %5, %6)").arg(a, price, n(p.Periods1), n(p.Periods2), n(p.Periods3), method);
    case IK_IFT:
    case IK_PO:
        return QStringLiteral("%1 (%2, %3, %4, %5)").arg(a, price, n(p.Periods1), n(p.Periods2), method);
    case IK_SMI:
        return QStringLiteral("%1 (%2, %3, %4, %5, %6, %7)")
            .arg(a, price, n(p.Periods1), n(p.Periods2), n(p.Periods3), n(p.Periods4), method);
    case IK_UO:
        return QStringLiteral("%1 (%2, %3, %4)").arg(a, n(p.Periods1), n(p.Periods2), n(p.Periods3));
    case IK_VPI:
        return QStringLiteral("%1 (%2, %3, %4)").arg(a, n(p.Periods1), n(p.Periods2), method);
    case IK_SAR:
        // The %s conversion reads UTF-8, hence the detour through bytes, which live until the call
        // ends. %.6g drops trailing zeros: steps 0.02 and 0.2 appear as "(0.02, 0.2)".
        return QString::asprintf("%s (%.6g, %.6g)", a.toUtf8().constData(), p.InitialStep, p.MaximumStep);
    default:
        // ATR, BB, KC, MA, PC, RSI and any kind outside the table.
        return QStringLiteral("%1 (%2, %3, %4)").arg(a, price, p.FullRange ? QStringLiteral("FR") : n(p.Periods1), method);
    }
}

void CGraphIndicator::UpdateColors()
{
    m_brushes.fill(QBrush());
    for (int i = 0; i < 4; ++i)
        m_pens[size_t(i)] = QPen(Qt::NoPen);

    // Colour 1 follows the parent graph's up colour as stored; without a
    // parent, the grey text colour of the background. Still automatic, it
    // takes the text colour of the background, as its graph does: the
    // window's text colour would vanish on a dark page.
    const COLORREF background = ChartResolveColour(nullptr, m_crBackground);
    COLORREF first = m_crUp;
    if (first == kAutomaticColour)
        first = m_pParent ? m_pParent->m_crUp : ContrastGrayText(background);
    if (first == kAutomaticColour)
        first = ChartContrastColor(nullptr, background);
    // The down and flat colours fall back to the resolved first colour: with red for down and
    // automatic for flat, the three become first, red, first.
    auto orFirst = [first](COLORREF c) { return c == kAutomaticColour ? first : c; };
    const COLORREF colours[3] = {first, orFirst(m_crDown), orFirst(m_crFlat)};

    int contrast = 0, saturation = 0;
    ResolveDimming(contrast, saturation);
    const bool dimmed = IsDimmed();
    for (size_t i = 0; i < 3; ++i) {
        m_crEffective[i] = ChartBlendColor(m_crBackground, colours[i], contrast, saturation);
        // Undimmed brushes take the fading once more.
        m_brushes[i] = ChartBrush(dimmed ? m_crEffective[i]
                                         : ChartBlendColor(m_crBackground, m_crEffective[i], contrast, saturation));
    }
    // Pens and colours do not share an index: pens 0, 2 and 3 take colours 0, 1 and 2 at the
    // chosen width, while pen 1 repeats colour 0 at a fixed width of 3.
    m_pens[0] = ChartPen(m_crEffective[0], m_nPenWidth);
    m_pens[2] = ChartPen(m_crEffective[1], m_nPenWidth);
    m_pens[3] = ChartPen(m_crEffective[2], m_nPenWidth);
    m_pens[1] = ChartPen(m_crEffective[0], 3);
}
