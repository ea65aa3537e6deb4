/*
 * Turns the live session behind a slot number into cell text, a row image and a sort order, and
 * carries out commands on lists of slot numbers. The by-number functions look the session up with
 * GetSlot at each call and pass it to the functions that take a session, so no pointer is kept
 * here between calls. A number without a session gives a neutral result or is skipped. Commands
 * work through their list in order, so a later slot sees what was done to an earlier one.
 */
#include "connection/ConnStatsSlots.h"

#include "connection/ConnectionHost.h"
#include "controls/WindowUtils.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/ScaledDecimal.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"

namespace {

QString Delay(double ms)
{
    // The precision is picked before rounding: 12.4 gives "12", 3.14 gives "3.1" and 0.256 gives
    // "0.26", but 9.96 still takes the one-decimal format and gives "10.0".
    const char* format = ms >= 10 ? "%.0f%s" : ms >= 1 ? "%.1f%s" : "%.2f%s";
    return QString::asprintf(format, ms, LoadResString(2214).toUtf8().constData());
}

// Works in whole hundredths of a percent and cuts off the rest: real 2 of total 3 is 20000 / 3 =
// 6666, meaning 66.66. A total below 1 leaves the cell empty and avoids the division by zero.
QString Ratio(int64_t real, int64_t total)
{
    if (total < 1)
        return QString();
    // Wide enough that no counter of a long session overflows the product.
    const __int128 hundredths = __int128(real) * 10000 / total;
    // With a small total the quotient can exceed 64 bits, for example total 1 with real above
    // about 9.2e14, so it is limited before narrowing.
    const int64_t clamped = hundredths > INT64_MAX ? INT64_MAX : hundredths < INT64_MIN ? INT64_MIN : int64_t(hundredths);
    return FormatScaled(clamped, 2, true, true) + QLatin1Char('%');
}

// Gives the unrounded fraction for sorting. A zero total counts as 0.0, because a NaN from 0/0
// would compare as equal to everything and upset the order.
double RatioValue(int64_t real, int64_t total)
{
    return total > 0 ? double(real) / double(total) : 0.0;
}

// Compares with < instead of subtracting, so 64-bit counters can't overflow and the result isn't
// cut down to int.
template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

// --- cells -----------------------------------------------------------------------------

QString ConnStatsCellText(const CRequestSocket& s, int column, int currentSlot)
{
    switch (column) {
    case kColSlot: {
        QString text = FormatUInt02(uint32_t(s.m_nSlot));
        if (s.m_nSlot == currentSlot)
            text += QStringLiteral(" >");
        return text;
    }
    case kColCaption: return s.m_strCaption;
    case kColServer: return s.m_strServer;
    case kColLogin: return s.m_strLogin;
    case kColState: return s.StatusText();
    case kColServerName: return s.m_strDescription;
    case kColServerVersion: return s.m_strVersion;
    // Outside SS_READY the cell is empty, even if the session still holds a response time.
    case kColDelay: return s.GetState() == SS_READY ? Delay(s.m_dResponseTime) : QString();
    case kColRealIn: return FormatScaled(s.m_nRecvWireBytes.load(), 0, true, true);
    case kColRealOut: return FormatScaled(s.m_nSentWireBytes.load(), 0, true, true);
    case kColTotalIn: return FormatScaled(s.m_nRecvBytes.load(), 0, true, true);
    case kColTotalOut: return FormatScaled(s.m_nSentBytes.load(), 0, true, true);
    // The two counters are loaded one after the other, so the ratio can mix values from slightly
    // different moments.
    case kColRatioIn: return Ratio(s.m_nRecvWireBytes.load(), s.m_nRecvBytes.load());
    case kColRatioOut: return Ratio(s.m_nSentWireBytes.load(), s.m_nSentBytes.load());
    case kColSpeedIn: return FormatFloatScaled(float(s.m_dRecvRate.load()), 3, true, true);
    case kColConnects: return QString::number(s.m_nConnections.load());
    case kColKey: return s.m_bSecureConnection ? s.m_strPublicKeyName : QString();
    default: return QString();
    }
}

// Builds the index from a base, 1 for hidden and 2 for shown windows, plus an offset for the
// state. A ready slot with shown windows and a refresh timer gives 2 + 8 = 10. A disconnected slot
// gives 0 whether its windows are shown or not.
int ConnStatsImage(const CRequestSocket& s)
{
    const int base = s.m_bWindowsShown ? 2 : 1;
    const int state = s.GetState();
    if (state == SS_DISCONNECTED)
        return 0;
    // Relies on the numeric order of the states: a state added between these two gets the same
    // image.
    if (state >= SS_CONNECTING && state <= SS_LOADING_SYSTEM_TABLES)
        return base + 4;
    if (state == SS_READY)
        return base + ((s.m_bFastRefresh || s.m_bSlowRefresh) ? 8 : 16);
    return base;
}

// Numeric columns compare the raw values, since as text "10" would go before "9". An unknown
// column gives 0, which leaves a stable sort's order as it is.
int CompareConnStatsSlots(const CRequestSocket& a, const CRequestSocket& b, int column)
{
    switch (column) {
    case kColSlot: return Order(a.m_nSlot, b.m_nSlot);
    case kColCaption:
    case kColServer:
    case kColLogin:
    case kColState:
    case kColServerName:
    case kColServerVersion:
    case kColKey:
        // The -1 stands for no current slot; the marker it controls appears only in the slot
        // column, which isn't compared as text.
        return ConnStatsCellText(a, column, -1).compare(ConnStatsCellText(b, column, -1), Qt::CaseInsensitive);
    case kColDelay: return Order(a.m_dResponseTime, b.m_dResponseTime);
    case kColRealIn: return Order(a.m_nRecvWireBytes.load(), b.m_nRecvWireBytes.load());
    case kColRealOut: return Order(a.m_nSentWireBytes.load(), b.m_nSentWireBytes.load());
    case kColTotalIn: return Order(a.m_nRecvBytes.load(), b.m_nRecvBytes.load());
    case kColTotalOut: return Order(a.m_nSentBytes.load(), b.m_nSentBytes.load());
    case kColRatioIn:
        return Order(RatioValue(a.m_nRecvWireBytes.load(), a.m_nRecvBytes.load()),
                     RatioValue(b.m_nRecvWireBytes.load(), b.m_nRecvBytes.load()));
    case kColRatioOut:
        return Order(RatioValue(a.m_nSentWireBytes.load(), a.m_nSentBytes.load()),
                     RatioValue(b.m_nSentWireBytes.load(), b.m_nSentBytes.load()));
    case kColSpeedIn: return Order(a.m_dRecvRate.load(), b.m_dRecvRate.load());
    case kColConnects: return Order(a.m_nConnections.load(), b.m_nConnections.load());
    default: return 0;
    }
}

// --- by slot number ----------------------------------------------------------------------

QString SlotCellText(int slot, int column, int currentSlot)
{
    const CRequestSocket* s = GetSlot(slot);
    return s ? ConnStatsCellText(*s, column, currentSlot) : QString();
}

// A missing session gives -1 because 0 is already the image of a disconnected slot.
int SlotImage(int slot)
{
    const CRequestSocket* s = GetSlot(slot);
    return s ? ConnStatsImage(*s) : -1;
}

int CompareSlots(int a, int b, int column)
{
    const CRequestSocket* sa = GetSlot(a);
    const CRequestSocket* sb = GetSlot(b);
    return sa && sb ? CompareConnStatsSlots(*sa, *sb, column) : 0;
}

bool SlotHasLogin(int slot)
{
    const CRequestSocket* s = GetSlot(slot);
    return s && !s->m_strLogin.isEmpty();
}

// A slot still connecting counts as connected, since only SS_DISCONNECTED is told apart. The timer
// counts ignore the state, so one disconnected slot with a fast refresh adds to both disconnected
// and timer1.
SlotCounts CountSlots(const std::vector<int>& slotNumbers)
{
    SlotCounts counts;
    for (int slot : slotNumbers) {
        const CRequestSocket* s = GetSlot(slot);
        if (!s)
            continue;
        ++(s->GetState() == SS_DISCONNECTED ? counts.disconnected : counts.connected);
        counts.timer1 += s->m_bFastRefresh ? 1 : 0;
        counts.timer2 += s->m_bSlowRefresh ? 1 : 0;
    }
    return counts;
}

// --- command work ------------------------------------------------------------------------------

namespace {

// The format must hold exactly one %d, as the slot is the sole argument.
void TraceMain(const char* format, int slot)
{
    if (MainTrans() || MainAllEvents2())
        LogTrace(format, slot);
}

bool LoggedIn(const CRequestSocket& slot)
{
    return slot.m_bClosed.load() == 0;
}

} // namespace

// A slot that is already connected is still made current, just not opened again.
void ConnectSlots(const std::vector<int>& slotNumbers)
{
    IConnectionHost& host = ConnectionHost();
    for (int slot : slotNumbers) {
        CRequestSocket* s = GetSlot(slot);
        if (!s)
            continue;
        host.SetCurrentSlot(slot);
        if (s->GetState() == SS_DISCONNECTED) {
            // Has to be cleared before OpenSession, so that a value left from earlier isn't in
            // force during the opening.
            s->m_bAutomationConnect = 0;
            s->OpenSession(0);
        }
    }
}

void DisconnectSlots(const std::vector<int>& slotNumbers)
{
    ISessionHost* session = GetSessionHost();
    for (int slot : slotNumbers) {
        CRequestSocket* s = GetSlot(slot);
        if (!s || s->GetState() == SS_DISCONNECTED)
            continue;
        // Handles waiting messages before each close so the windows keep responding through a long
        // list. The wait cursor is restored afterwards because those messages may have changed it.
        PumpMessages();
        if (session)
            session->RestoreWaitCursor();
        s->CloseSession(0);
    }
}

bool MakeSlotCurrent(int slot)
{
    CRequestSocket* s = GetSlot(slot);
    if (!s)
        return false;
    s->m_bAutomationConnect = 0;
    s->m_bWindowsShown = 1;
    s->Activate();
    s->ShowWindows(true);
    ConnectionHost().FillSlotCombo();
    return true;
}

// Each slot flips on its own, so in a mixed selection shown windows hide and hidden ones appear.
void ToggleSlotWindows(const std::vector<int>& slotNumbers)
{
    for (int slot : slotNumbers)
        if (CRequestSocket* s = GetSlot(slot))
            s->ShowWindows(!s->m_bWindowsShown);
}

void ResetSlotStatistics(const std::vector<int>& slotNumbers)
{
    for (int slot : slotNumbers) {
        if (CRequestSocket* s = GetSlot(slot)) {
            s->ResetTrafficCounters();
            // The connection in use still counts.
            s->m_nConnections = s->m_bConnected.load() ? 1 : 0;
        }
    }
}

void ClearSlots(const std::vector<int>& slotNumbers)
{
    for (int slot : slotNumbers)
        if (CRequestSocket* s = GetSlot(slot))
            s->ClearLogin();
}

// The flags are stored for logged-out slots too, but the timer is applied and a repaint asked for
// only where LoggedIn holds. With slots 1 and 4, only 4 logged in, both get the new flags and the
// result is {4}.
std::vector<int> SelectSlotTimer(const std::vector<int>& slotNumbers, int timer)
{
    std::vector<int> repaint;
    for (int slot : slotNumbers) {
        CRequestSocket* s = GetSlot(slot);
        if (!s)
            continue;
        // Both flags must be set before ApplyRefreshTimer, which is handed the session but not the
        // timer number.
        s->m_bFastRefresh = timer == 1 ? 1 : 0;
        s->m_bSlowRefresh = timer == 2 ? 1 : 0;
        if (LoggedIn(*s)) {
            ConnectionHost().ApplyRefreshTimer(*s);
            repaint.push_back(slot);
        }
        TraceMain(timer == 1 ? "%d: Timer 1 selected." : "%d: Timer 2 selected.", slot);
    }
    return repaint;
}

// Returns no repaint list, unlike SelectSlotTimer, because it has the session update its row
// itself. With both flags clear, a ready slot's image offset becomes 16 instead of 8.
void StopSlotPolling(const std::vector<int>& slotNumbers)
{
    for (int slot : slotNumbers) {
        CRequestSocket* s = GetSlot(slot);
        if (!s)
            continue;
        s->m_bFastRefresh = 0;
        s->m_bSlowRefresh = 0;
        if (LoggedIn(*s)) {
            s->UpdateConnectionRow();
            ConnectionHost().ApplyRefreshTimer(*s);
        }
        TraceMain("%d: Off-line mode selected.", slot);
    }
}
