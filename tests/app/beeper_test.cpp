// The terminal's tones: the samples of a tone have its length and its pitch
// in every format the beeper writes; a machine without an audio output says
// so once and stays silent; the application installs its beeper at start-up,
// and the Monitor page's two test buttons sound the frequencies they show.
#include "support/ShellFixture.h"

#include "app/Beeper.h"
#include "app/Options.h"
#include "app/OptionsPages.h"
#include "core/EventList.h"
#include "tablemodel/TableBase.h"
#include "tests/support/Screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The rest of the tests vary only these three properties, so a case reads as sample type, rate and
// channels.
QAudioFormat Format(QAudioFormat::SampleFormat kind, int rate, int channels)
{
    QAudioFormat f;
    f.setSampleFormat(kind);
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    return f;
}

// The first channel of every frame, as a value from -1 to 1.
std::vector<double> FirstChannel(const QAudioFormat& f, const QByteArray& bytes)
{
    std::vector<double> out;
    // Steps by whole frames, so the other channels are skipped and an incomplete frame at the end
    // is ignored. The samples are copied out with memcpy because the byte array promises no
    // alignment for wider types.
    for (qsizetype at = 0; at + f.bytesPerFrame() <= bytes.size(); at += f.bytesPerFrame()) {
        const char* p = bytes.constData() + at;
        switch (f.sampleFormat()) {
        case QAudioFormat::UInt8: {
            uint8_t v;
            std::memcpy(&v, p, 1);
            // Unsigned samples rest at 128, not at 0: 128 gives 0.0 and 255 gives 1.0.
            out.push_back((double(v) - 128.0) / 127.0);
            break;
        }
        case QAudioFormat::Int16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            out.push_back(double(v) / 32767.0);
            break;
        }
        case QAudioFormat::Int32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            out.push_back(double(v) / 2147483647.0);
            break;
        }
        case QAudioFormat::Float: {
            float v;
            std::memcpy(&v, p, 4);
            out.push_back(double(v));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// Sign changes of the samples, exact zeros passed over.
int ZeroCrossings(const std::vector<double>& samples)
{
    int crossings = 0;
    int last = 0;
    for (double v : samples) {
        // The small band around zero also swallows the tiniest 32-bit values, as 2 / 2147483647 is
        // below 1e-9, while a 16-bit step of 1 is far above it.
        const int sign = v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
        if (sign != 0 && last != 0 && sign != last)
            ++crossings;
        // A zero leaves the last sign alone: 0.5, 0, -0.5 counts as one crossing and 0.5, 0, 0.5
        // as none.
        if (sign != 0)
            last = sign;
    }
    return crossings;
}

TEST(ToneSamples, HaveTheToneLengthAndPitchInEveryFormat)
{
    struct Case {
        QAudioFormat format;
        int frequency;
        int ms;
    };
    // Covers the four sample types, with mono and stereo and five different rates or pitches, so
    // that a mistake in the frame size or the scaling shows in at least one case.
    const Case cases[] = {
        {Format(QAudioFormat::Int16, 48000, 1), 440, 50},
        {Format(QAudioFormat::Int16, 44100, 2), 660, 50},
        {Format(QAudioFormat::Float, 48000, 2), 1000, 100},
        {Format(QAudioFormat::Int32, 22050, 1), 250, 200},
        {Format(QAudioFormat::UInt8, 8000, 1), 440, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 Hz, %2 ms, %3 Hz sampling, %4 channels, %5 bytes")
                         .arg(c.frequency).arg(c.ms).arg(c.format.sampleRate()).arg(c.format.channelCount())
                         .arg(c.format.bytesPerSample()).toStdString());
        const QByteArray tone = ToneSamples(c.format, c.frequency, c.ms);
        // Multiplies before dividing to keep the fraction of a millisecond's frames: 22050 * 200 /
        // 1000 is 4410, while 22050 / 1000 * 200 would be 4400. At 44100 Hz, 50 ms are 2205
        // frames, or 8820 bytes in 16-bit stereo.
        const qsizetype frames = qsizetype(c.format.sampleRate()) * c.ms / 1000;
        EXPECT_EQ(tone.size(), frames * c.format.bytesPerFrame());
        const std::vector<double> samples = FirstChannel(c.format, tone);
        // A sine crosses zero twice per period.
        const double expected = 2.0 * c.frequency * c.ms / 1000.0;
        // 440 Hz for 50 ms expects 44. The tolerance of 1 is needed because 44 half waves have
        // only 43 sign changes between them; the zeros at the two ends are not counted.
        EXPECT_NEAR(ZeroCrossings(samples), expected, 1.0);
        double peak = 0;
        for (double v : samples)
            peak = std::max(peak, std::fabs(v));
        // Rules out a buffer of the right length that holds only silence.
        EXPECT_GT(peak, 0.1) << "audible";
        EXPECT_LE(peak, 1.0) << "never clipped";
        // A tone that starts or stops away from zero would be heard as a click.
        EXPECT_LT(std::fabs(samples.front()), 0.02) << "fades in";
        EXPECT_LT(std::fabs(samples.back()), 0.02) << "fades out";
        // Every channel carries the same tone.
        if (c.format.channelCount() == 2 && c.format.sampleFormat() == QAudioFormat::Int16) {
            // Only the 660 Hz case gets here. Its frames are 4 bytes, the left sample in the first
            // two and the right in the last two. ASSERT stops at the first difference instead of
            // reporting thousands.
            for (qsizetype at = 0; at + 4 <= tone.size(); at += 4)
                ASSERT_EQ(std::memcmp(tone.constData() + at, tone.constData() + at + 2, 2), 0);
        }
    }
}

TEST(ToneSamples, SilenceAndWhatCannotBePlayed)
{
    const QAudioFormat f = Format(QAudioFormat::Int16, 8000, 1);
    const QByteArray gap = SilenceSamples(f, 50);
    // 8000 * 50 / 1000 gives 400 frames of one 16-bit sample each.
    EXPECT_EQ(gap.size(), 400 * 2);
    // Holds for signed samples, whose silence is all zero bytes.
    EXPECT_EQ(gap.count('\0'), gap.size());
    // Above half the sampling rate a tone would alias: silence of its length.
    const QByteArray tooHigh = ToneSamples(f, 5000, 50);
    // The limit at 8000 Hz is 4000 Hz. The result keeps its 800 bytes, unlike the requests below,
    // which have no usable pitch, length or format and give nothing at all.
    EXPECT_EQ(tooHigh, gap);
    EXPECT_TRUE(ToneSamples(f, 0, 50).isEmpty());
    EXPECT_TRUE(ToneSamples(f, 440, 0).isEmpty());
    EXPECT_TRUE(ToneSamples(f, -440, 50).isEmpty());
    EXPECT_TRUE(ToneSamples(Format(QAudioFormat::Unknown, 8000, 1), 440, 50).isEmpty());
    EXPECT_TRUE(ToneSamples(Format(QAudioFormat::Int16, 0, 1), 440, 50).isEmpty());
}

TEST(ToneQueue, HandsOutTheQueuedSoundInOrderAsTheOutputAsks)
{
    CToneQueue queue;
    EXPECT_TRUE(queue.isOpen());
    EXPECT_TRUE(queue.isSequential());
    char buffer[8];
    // 0 and not -1: a sequential device reports an error with -1, while 0 only means that no data
    // is there at the moment.
    EXPECT_EQ(queue.read(buffer, sizeof buffer), 0) << "nothing queued: the output idles";
    queue.Append(QByteArrayLiteral("tone"));
    queue.Append(QByteArrayLiteral("gap!"));
    queue.Append(QByteArrayLiteral("tone"));
    EXPECT_EQ(queue.Pending(), 12);
    // The block borders do not show to the reader: five bytes take all of the first block and one
    // byte of the second.
    EXPECT_EQ(queue.read(5), QByteArrayLiteral("toneg"));
    // Asking for more than is queued returns the 7 bytes that are left.
    EXPECT_EQ(queue.read(100), QByteArrayLiteral("ap!tone"));
    EXPECT_EQ(queue.Pending(), 0);
    EXPECT_EQ(queue.write("x", 1), -1) << "only the beeper fills it";
}

int LinesWith(const QString& text)
{
    // The list is shared, so it is read under its lock; an entry may be null and is skipped.
    QMutexLocker guard(&EventListLock);
    int n = 0;
    for (const auto& e : EventList)
        if (e && e->EVENT.contains(text))
            ++n;
    return n;
}

TEST(ToneBeeper, WithoutAnOutputItSaysSoOnceAndStaysSilent)
{
    EnsureApplication();
    // Earlier tests in the same process may have left such lines, so the check at the end compares
    // with this count instead of expecting exactly one.
    const int before = LinesWith(QStringLiteral("no audio output"));
    // A default QAudioDevice is a null device, which gives the same result on a machine that does
    // have sound.
    CToneBeeper beeper{QAudioDevice()};
    EXPECT_FALSE(beeper.HasOutput());
    EXPECT_FALSE(beeper.Format().isValid());
    beeper.Beep(440, 50);
    beeper.Pause(50);
    beeper.Beep(660, 50);
    // Tones are counted even without an output; the pause is not.
    EXPECT_EQ(beeper.ToneCount(), 2);
    // Two tones were asked for, but only one line was added.
    EXPECT_EQ(LinesWith(QStringLiteral("no audio output")), before + 1);
}

class AppBeeper : public CShellFixture {};

TEST_F(AppBeeper, TheApplicationInstallsItsBeeperAndTheTestButtonsSoundTheirFrequencies)
{
    ASSERT_TRUE(Start());
    // The cast also gives null if another kind of beeper, or none, is installed.
    auto* installed = dynamic_cast<CToneBeeper*>(DefaultBeeper());
    ASSERT_NE(installed, nullptr) << "the table model's cues reach the application's beeper";
    // Whatever the machine has, asking for a tone returns at once.
    installed->Beep(440, 50);
    installed->Pause(50);
    // Also shows that start-up itself sounded no tone.
    EXPECT_EQ(installed->ToneCount(), 1);

    // The page's buttons use the beeper installed now.
    struct Counting : IBeeper {
        void Beep(int frequency, int milliseconds) override { tones.push_back({frequency, milliseconds}); }
        // A pause is recorded as a tone of frequency 0, which keeps it in order among the tones.
        void Pause(int milliseconds) override { tones.push_back({0, milliseconds}); }
        std::vector<std::pair<int, int>> tones;
    } counting;
    // The recorder lives on the stack, so the application's beeper has to be put back before this
    // test returns. The inner block destroys the options sheet before that happens.
    SetDefaultBeeper(&counting);
    {
        COptions sheet(0, 2008, &Frame(), 1);
        sheet.show();
        SaveScreenshot(&sheet, QStringLiteral("app_options_monitor_beeps"));
        auto ctl = [&](int id) { return sheet.MonitorPage().findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)); };
        auto* ordersFreq = qobject_cast<QLineEdit*>(ctl(COptionsPage2::IDC_BEEP_ORDERS_FREQ));
        auto* tradesFreq = qobject_cast<QLineEdit*>(ctl(COptionsPage2::IDC_BEEP_TRADES_FREQ));
        ASSERT_NE(ordersFreq, nullptr);
        ASSERT_NE(tradesFreq, nullptr);
        EXPECT_EQ(ordersFreq->text(), QStringLiteral("660"));
        EXPECT_EQ(tradesFreq->text(), QStringLiteral("440"));
        // Selected first so that typing replaces the 440 instead of adding to it.
        tradesFreq->selectAll();
        QTest::keyClicks(tradesFreq, QStringLiteral("880"));
        QTest::mouseClick(qobject_cast<QPushButton*>(ctl(COptionsPage2::IDC_TEST_BEEP_ORDERS)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QPushButton*>(ctl(COptionsPage2::IDC_TEST_BEEP_TRADES)), Qt::LeftButton);
    }
    SetDefaultBeeper(installed);
    // The orders button sounds one tone; the trades button sounds two with a 50 ms pause between
    // them. The 880 was only typed and never confirmed with OK, so the buttons read the edits as
    // they stand.
    const std::vector<std::pair<int, int>> expected{{660, 50}, {880, 50}, {0, 50}, {880, 50}};
    EXPECT_EQ(counting.tones, expected);
}

} // namespace
