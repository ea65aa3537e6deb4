/*
 * Makes short sine tones and plays them through a QAudioSink that pulls its bytes from a queue.
 * Beep and Pause turn their arguments into samples in the device's format, and Play appends these
 * to the CToneQueue and starts the sink unless it is already active. When the sink falls idle with
 * the queue empty it is stopped, and the next Play starts it again. Without a usable output m_sink
 * is null, and Beep then just counts the tone and reports the lack once.
 */
#include "app/Beeper.h"

#include "core/LogTrace.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A quarter of full scale: a cue, not an alarm.
constexpr double kLevel = 0.25;
// Edges faded in and out so that the tone starts and ends without a click.
constexpr int kFadeMs = 3;

// Accepts the sample formats PutSample can write. The two switches must stay in step, since
// PutSample leaves the bytes of any other format as they are.
bool Writable(const QAudioFormat& format)
{
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
    case QAudioFormat::Int16:
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return format.sampleRate() > 0 && format.channelCount() > 0;
    default:
        return false;
    }
}

qsizetype FrameCount(const QAudioFormat& format, int milliseconds)
{
    // Widened to 64 bits before multiplying: 48000 Hz times 60000 ms is 2.88 billion, too much for
    // an int. The division rounds down, so 3 ms at 44100 Hz are 132 frames.
    return qsizetype(int64_t(format.sampleRate()) * milliseconds / 1000);
}

void PutSample(char* at, QAudioFormat::SampleFormat kind, double value)
{
    switch (kind) {
    case QAudioFormat::UInt8: {
        // Unsigned samples rest at 128, so 0.0 becomes 128 and -1 to 1 becomes 1 to 255.
        const auto v = uint8_t(std::lround(128.0 + value * 127.0));
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case QAudioFormat::Int16: {
        const auto v = int16_t(std::lround(value * 32767.0));
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case QAudioFormat::Int32: {
        const auto v = int32_t(std::llround(value * 2147483647.0));
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case QAudioFormat::Float: {
        const auto v = float(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    default:
        break;
    }
}

// Samples of the value function at every frame, on every channel.
template <class Value>
QByteArray Samples(const QAudioFormat& format, qsizetype frames, Value value)
{
    const int bytes = format.bytesPerSample();
    const int channels = format.channelCount();
    QByteArray out(frames * format.bytesPerFrame(), '\0');
    char* at = out.data();
    for (qsizetype i = 0; i < frames; ++i) {
        const double v = value(i);
        for (int c = 0; c < channels; ++c, at += bytes)
            PutSample(at, format.sampleFormat(), v);
    }
    return out;
}

} // namespace

QByteArray ToneSamples(const QAudioFormat& format, int frequency, int milliseconds)
{
    if (!Writable(format) || frequency <= 0 || milliseconds <= 0)
        return QByteArray();
    const qsizetype frames = FrameCount(format, milliseconds);
    const int rate = format.sampleRate();
    // Above half the sample rate a sine cannot be drawn: silence instead of
    // the alias it would become.
    if (2 * int64_t(frequency) > rate)
        return SilenceSamples(format, milliseconds);
    const double step = 2.0 * std::numbers::pi * frequency / rate;
    // At most half the tone, so that the two ramps cannot overlap. At 48000 Hz the fade is 144
    // frames, but a tone of 2 ms has 96 frames and fades over 48 at each end.
    const qsizetype fade = std::min<qsizetype>(FrameCount(format, kFadeMs), frames / 2);
    return Samples(format, frames, [&](qsizetype i) {
        double gain = kLevel;
        if (fade > 0 && i < fade)
            gain *= double(i) / double(fade);
        else if (fade > 0 && i >= frames - fade)
            gain *= double(frames - 1 - i) / double(fade);
        return gain * std::sin(step * double(i));
    });
}

QByteArray SilenceSamples(const QAudioFormat& format, int milliseconds)
{
    if (!Writable(format) || milliseconds <= 0)
        return QByteArray();
    return Samples(format, FrameCount(format, milliseconds), [](qsizetype) { return 0.0; });
}

// --- The queue ------------------------------------------------------------------------------------

CToneQueue::CToneQueue(QObject* parent) : QIODevice(parent)
{
    // Unbuffered, so that QIODevice holds back no bytes of its own and Pending counts all that is
    // still unread.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void CToneQueue::Append(const QByteArray& samples)
{
    m_pending.append(samples);
    emit readyRead();
}

qint64 CToneQueue::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_pending.size());
    // An empty queue gives 0 and not -1: on a sequential device 0 means no data for now, while -1
    // would report an error.
    if (n <= 0)
        return 0;
    std::memcpy(data, m_pending.constData(), size_t(n));
    m_pending.remove(0, qsizetype(n));
    return n;
}

qint64 CToneQueue::writeData(const char* data, qint64 size)
{
    (void)data;
    (void)size;
    return -1;
}

// --- The beeper -----------------------------------------------------------------------------------

QAudioDevice DefaultAudioOutput()
{
    return QMediaDevices::defaultAudioOutput();
}

CToneBeeper::CToneBeeper(const QAudioDevice& device, QObject* parent) : QObject(parent)
{
    if (device.isNull())
        return;
    QAudioFormat format = device.preferredFormat();
    if (!Writable(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        if (format.sampleRate() <= 0)
            format.setSampleRate(44100);
        if (format.channelCount() <= 0)
            format.setChannelCount(1);
    }
    // The format may have been patched above, so the device is asked whether it takes it; if not,
    // m_sink stays null and m_format invalid.
    if (!device.isFormatSupported(format))
        return;
    m_format = format;
    m_queue = new CToneQueue(this);
    m_sink = new QAudioSink(device, m_format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Played out: the device is given back until the next tone.
        if (state == QAudio::IdleState && m_queue->Pending() == 0)
            m_sink->stop();
    });
}

CToneBeeper::~CToneBeeper()
{
    // Sink and queue are children, deleted after this body by QObject. Stopping here keeps the
    // sink from reading a queue that is already gone.
    if (m_sink)
        m_sink->stop();
}

void CToneBeeper::Beep(int frequency, int milliseconds)
{
    ++m_nTones;
    if (!m_sink) {
        ReportNoOutput();
        return;
    }
    Play(ToneSamples(m_format, frequency, milliseconds));
}

void CToneBeeper::Pause(int milliseconds)
{
    // A gap matters only between tones still to be heard.
    if (m_sink && (m_queue->Pending() > 0 || m_sink->state() == QAudio::ActiveState))
        Play(SilenceSamples(m_format, milliseconds));
}

void CToneBeeper::Play(const QByteArray& samples)
{
    if (samples.isEmpty())
        return;
    m_queue->Append(samples);
    // An active sink reads the new bytes from the queue by itself; in any other state it is
    // stopped and started afresh.
    if (m_sink->state() == QAudio::ActiveState)
        return;
    m_sink->stop();
    if (!m_queue->isOpen())
        m_queue->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sink->start(m_queue);
    if (m_sink->error() != QAudio::NoError) {
        // The device would not open: as good as none, for the rest of the run.
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
        ReportNoOutput();
    }
}

void CToneBeeper::ReportNoOutput()
{
    if (m_bReported)
        return;
    m_bReported = true;
    LogTrace(QStringLiteral("no audio output"));
}
