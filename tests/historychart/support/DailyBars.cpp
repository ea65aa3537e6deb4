/*
 * Reads the daily price file into bars for the indicator suites, turning each line of six fields
 * into a dated bar and skipping other lines. The file is read again on every call, so callers get
 * their own copy.
 */
#include "DailyBars.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace chartfix {

std::vector<DailyBar> LoadDailyBars()
{
    std::vector<DailyBar> bars;
    QFile file(QStringLiteral(VL_HISTORYCHART_DATA "/daily_ohlcv_300.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return bars;
    }
    file.readLine();   // the heading
    while (!file.atEnd()) {
        const QStringList f = QString::fromLatin1(file.readLine()).trimmed().split(QLatin1Char(','));
        if (f.size() != 6)
            continue;
        DailyBar d;
        d.date = QDate::fromString(f[0], Qt::ISODate);
        BAR& b = d.bar;
        // The position counts bars kept, not lines read, so a skipped line leaves no gap: the
        // third bar kept has start 2 and end 3.
        b.start = int32_t(bars.size());
        b.end = b.start + 1;
        b.open = f[1].toFloat();
        b.high = f[2].toFloat();
        b.low = f[3].toFloat();
        b.close = f[4].toFloat();
        b.weightSum = f[5].toFloat();
        b.count = 1;
        bars.push_back(d);
    }
    return bars;
}

std::vector<BAR> DailyBarsOnly()
{
    std::vector<BAR> bars;
    for (const DailyBar& d : LoadDailyBars())
        bars.push_back(d.bar);
    return bars;
}

} // namespace chartfix
