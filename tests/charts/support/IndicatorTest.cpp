/*
 * Supplies price bars to an indicator and judges the series it produces. Bars come from a short
 * price list or from the fixture file, IndicatorOnGraph puts them in a graph with one indicator,
 * Run recalculates, and SeriesMatch compares the result with the expected values.
 */
#include "support/IndicatorTest.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <sstream>

std::vector<CBar> FlatBars(const std::vector<double>& prices)
{
    std::vector<CBar> bars;
    int64_t start = 1773655200;
    for (double price : prices) {
        CBar bar;
        bar.m_nStart = start;
        // Bars are one minute apart: prices {10, 12} give bars starting at 1773655200 and
        // 1773655260.
        start += 60;
        bar.m_dOpen = bar.m_dHigh = bar.m_dLow = bar.m_dClose = price;
        bar.m_dVolume = 100;
        bar.m_nCount = 10;
        bars.push_back(bar);
    }
    return bars;
}

std::vector<CBar> FlatBars(std::initializer_list<double> prices)
{
    return FlatBars(std::vector<double>(prices));
}

const std::vector<CBar>& FixtureBars()
{
    // The file is read once, on the first call, and every test shares the result. If it can't be
    // opened, the empty list is kept for the rest of the run.
    static const std::vector<CBar> bars = [] {
        std::vector<CBar> read;
        QFile file(QStringLiteral(VL_INDICATOR_FIXTURE));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return read;
        file.readLine();   // the heading
        while (!file.atEnd()) {
            const QStringList fields = QString::fromLatin1(file.readLine()).trimmed().split(QLatin1Char(','));
            // Lines without exactly seven fields, such as a blank last line, are dropped, and
            // later bars then move down one index.
            if (fields.size() != 7)
                continue;
            CBar bar;
            bar.m_nStart = fields[0].toLongLong();
            bar.m_dOpen = fields[1].toDouble();
            bar.m_dHigh = fields[2].toDouble();
            bar.m_dLow = fields[3].toDouble();
            bar.m_dClose = fields[4].toDouble();
            bar.m_dVolume = fields[5].toDouble();
            bar.m_nCount = fields[6].toInt();
            read.push_back(bar);
        }
        return read;
    }();
    return bars;
}

IndicatorOnGraph::IndicatorOnGraph(IndicatorKind kind, const std::vector<CBar>& bars)
{
    graph.m_bars = bars;
    auto made = std::make_unique<CGraphIndicator>(&graph, 1);
    made->SetKind(kind);
    // Moving the unique_ptr into the graph doesn't move the indicator, so this plain pointer stays
    // good while the graph holds it.
    indicator = made.get();
    graph.m_indicators.push_back(std::move(made));
}

const CDoubleArray& IndicatorOnGraph::Run()
{
    indicator->Recalculate();
    // This is a reference into the indicator, so copy it before running again if two results are
    // to be compared.
    return indicator->m_output[0];
}

::testing::AssertionResult SeriesMatch(const std::vector<double>& actual, const std::vector<double>& expected,
                                       double tolerance)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "length " << actual.size() << ", expected " << expected.size();
    std::ostringstream out;
    int bad = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const double a = actual[i], e = expected[i];
        bool same;
        if (IsEmptyValue(e) || IsEmptyValue(a))
            same = a == e;
        else
            same = std::fabs(a - e) <= tolerance * std::max({1.0, std::fabs(a), std::fabs(e)});
        // Every mismatch is counted, but just the first five are described.
        if (!same && bad++ < 5)
            out << "\n  bar " << i << ": " << a << ", expected " << e;
    }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " bars differ" << out.str();
}
