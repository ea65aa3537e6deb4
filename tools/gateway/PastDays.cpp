#include "tools/gateway/PastDays.h"

#include <algorithm>
#include <cmath>

namespace gateway {

namespace {

// A counter-based generator: the same key always gives the same numbers,
// whichever day is asked for first.
class Numbers {
public:
    explicit Numbers(uint64_t key) : m_state(key) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
    // Close to a standard normal: the centred sum of four uniforms, scaled.
    double Normal()
    {
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += Uniform();
        return (sum - 2.0) * std::sqrt(3.0);
    }

private:
    uint64_t m_state;
};

uint64_t Mix(uint64_t a, uint64_t b)
{
    Numbers n(a ^ (b * 0xD6E8FEB86659FD93ull));
    return n.Next();
}

uint64_t KeyOf(uint32_t seed, const QString& board, const QString& code, const QDate& day, uint64_t purpose)
{
    uint64_t key = Mix(seed, purpose);
    for (QChar c : board.trimmed() + QLatin1Char('|') + code)
        key = Mix(key, c.unicode());
    return Mix(key, uint64_t(day.toJulianDay()));
}

bool IsSessionDay(const QDate& day)
{
    return day.dayOfWeek() < 6;
}

QDate PreviousSession(QDate day)
{
    do
        day = day.addDays(-1);
    while (!IsSessionDay(day));
    return day;
}

} // namespace

int SessionClockOffsetHours(int machineMinute)
{
    constexpr int kDay = 24 * 60;
    constexpr int kClose = kPastSessionOpenMinute + kPastSessionMinutes;
    const auto within = [](int minute, int from, int to) {
        const int m = (minute % kDay + kDay) % kDay;
        return m >= from && m < to;
    };
    if (within(machineMinute, kPastSessionOpenMinute, kClose))
        return 0;
    // A clock moved into the session stands an hour or more from both its
    // ends, so that the newcomer still sees the session go on for a while.
    for (int hours = 1; hours <= 12; ++hours) {
        if (within(machineMinute + hours * 60, kPastSessionOpenMinute + kSessionClockMargin, kClose - kSessionClockMargin))
            return hours;
        if (within(machineMinute - hours * 60, kPastSessionOpenMinute + kSessionClockMargin, kClose - kSessionClockMargin))
            return -hours;
    }
    return 0;
}

namespace {

struct Instrument {
    SecuritySetup setup;
    int64_t scale = 1;     // 10^decimals
    int64_t step = 1;      // price step in scaled units
    int64_t opening = 1;   // the market's opening price, scaled
};

bool FindInstrument(const Scenario& scenario, const QString& board, const QString& code, Instrument& out)
{
    const QList<SecuritySetup> setups = scenario.securities.isEmpty() ? DemoSecurities() : scenario.securities;
    for (const SecuritySetup& s : setups) {
        if (s.board != board.trimmed() || s.code != code)
            continue;
        out.setup = s;
        for (int i = 0; i < s.decimals; ++i)
            out.scale *= 10;
        // The same rounding as the live market's opening price.
        out.step = std::max<int64_t>(1, std::llround(s.step * double(out.scale)));
        out.opening = std::max<int64_t>(out.step, std::llround(s.price * double(out.scale)) / out.step * out.step);
        return true;
    }
    return false;
}

int64_t OnStep(double price, const Instrument& in)
{
    return std::max<int64_t>(in.step, std::llround(price / double(in.step)) * in.step);
}

// A day's move in parts of the price, one standard deviation.
double DailySpread(const Instrument& in)
{
    return 0.004 * in.setup.volatility;
}

} // namespace

QDate MarketDay(const Scenario& scenario)
{
    return scenario.date.isValid() ? scenario.date : ExchangeNow(scenario).date();
}

std::vector<PastCandle> PastDayCandles(const Scenario& scenario, const QString& board, const QString& code,
                                       const QDate& day)
{
    std::vector<PastCandle> candles;
    Instrument in;
    const QDate today = MarketDay(scenario);
    if (!day.isValid() || day >= today || day.daysTo(today) > kPastDaysKept || !IsSessionDay(day)
        || !FindInstrument(scenario, board, code, in) || in.setup.volatility <= 0)
        return candles;

    // Back from the last session before the market's day, which closes at
    // the opening price: each session opens where the one before it closed.
    int64_t close = in.opening;
    int64_t open = close;
    for (QDate d = PreviousSession(today);; d = PreviousSession(d)) {
        Numbers n(KeyOf(scenario.seed, board, code, d, 1));
        open = OnStep(double(close) / std::exp(DailySpread(in) * n.Normal()), in);
        if (d == day)
            break;
        close = open;
    }

    // The minutes: a random walk tied down at both ends to the session's
    // open and close.
    Numbers n(KeyOf(scenario.seed, board, code, day, 2));
    const int count = kPastSessionMinutes;
    const double minuteSpread = std::max(double(in.step) * in.setup.volatility / 2.0,
                                         double(in.opening) * DailySpread(in) / std::sqrt(double(count)));
    std::vector<double> walk(size_t(count) + 1, 0.0);
    for (int i = 1; i <= count; ++i)
        walk[size_t(i)] = walk[size_t(i) - 1] + n.Normal() * minuteSpread;
    std::vector<int64_t> path(size_t(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const double share = double(i) / count;
        path[size_t(i)] = OnStep(double(open) + double(close - open) * share + walk[size_t(i)] - share * walk.back(), in);
    }
    path.front() = open;
    path.back() = close;

    const double unit = 1.0 / double(in.scale);
    candles.reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        const int64_t first = path[size_t(i) - 1], last = path[size_t(i)];
        const int64_t wick = int64_t(std::abs(n.Normal()) * minuteSpread / 2.0 / double(in.step)) * in.step;
        PastCandle c;
        c.day = day;
        c.minute = kPastSessionOpenMinute + i - 1;
        c.open = double(first) * unit;
        c.close = double(last) * unit;
        c.high = double(std::max(first, last) + wick) * unit;
        c.low = double(std::max(in.step, std::min(first, last) - wick)) * unit;
        c.volume = double((1 + int64_t(n.Uniform() * 50)) * in.setup.lot);
        candles.push_back(c);
    }
    return candles;
}

} // namespace gateway
