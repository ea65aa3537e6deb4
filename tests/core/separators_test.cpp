/*
 * Checks the process-wide separators: their defaults, the values taken from a locale, and reads in
 * one thread while another writes. The fixture restores the defaults after each test, which the
 * defaults test needs when it does not run first.
 */
#include "core/Separators.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <atomic>
#include <thread>

namespace {

struct LocaleSeparators : ::testing::Test {
    void TearDown() override
    {
        SetDecimalSeparator(QStringLiteral("."));
        SetThousandsSeparator(QStringLiteral(","));
        SetListSeparator(QStringLiteral(";"));
        SetDigitGrouping(1);
    }
};

} // namespace

TEST_F(LocaleSeparators, DefaultsBeforeTheLocaleIsRead)
{
    EXPECT_EQ(DecimalSeparator(), QStringLiteral("."));
    EXPECT_EQ(ThousandsSeparator(), QStringLiteral(","));
    EXPECT_EQ(ListSeparator(), QStringLiteral(";"));
    EXPECT_EQ(DigitGrouping(), 1);
}

TEST_F(LocaleSeparators, LocalesGiveTheirSeparators)
{
    struct Case {
        QLocale locale;
        const char* decimal;
        const char* thousands;
        const char* list;
    };
    const Case cases[] = {
        // The Russian group separator is a non-breaking space: it becomes a blank.
        {QLocale(QLocale::Russian, QLocale::Russia), ",", " ", ";"},
        {QLocale(QLocale::English, QLocale::UnitedStates), ".", ",", ","},
        {QLocale(QLocale::German, QLocale::Germany), ",", ".", ";"},
        {QLocale(QLocale::German, QLocale::Switzerland), ".", "\u2019", ","},
    };
    for (const Case& c : cases) {
        // Each call replaces all the values compared below, so nothing from the previous locale
        // may remain.
        ReadLocaleSeparators(c.locale);
        EXPECT_EQ(DecimalSeparator(), QString::fromUtf8(c.decimal)) << c.locale.name().toStdString();
        EXPECT_EQ(ThousandsSeparator(), QString::fromUtf8(c.thousands)) << c.locale.name().toStdString();
        EXPECT_EQ(ListSeparator(), QString::fromUtf8(c.list)) << c.locale.name().toStdString();
    }
}

// The test's thread plays the UI thread and switches between two values; the reader counts
// anything else it sees, such as an empty text.
TEST_F(LocaleSeparators, ReadersSeeWholeValuesWhileTheUiThreadChangesThem)
{
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const QString d = DecimalSeparator();
            if (d != QStringLiteral(".") && d != QStringLiteral(","))
                ++bad;
        }
    });
    for (int i = 0; i < 20000; ++i)
        SetDecimalSeparator(i % 2 ? QStringLiteral(",") : QStringLiteral("."));
    stop = true;
    // The join comes before the check, so the count is final.
    reader.join();
    EXPECT_EQ(bad, 0);
}
