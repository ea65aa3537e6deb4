#pragma once
// The terminal's tones: a sine of the asked frequency and length on the
// default audio output. Beep and Pause only queue sound (a tone, or a gap of
// silence after one) and return at once, so that the table model's cues
// never hold up the user interface; the queue plays out behind it. A
// machine without an audio output gets one log line ("no audio output") and
// silence.
#include "tablemodel/TableSession.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <QObject>

#include <memory>

class QAudioSink;

// Samples of a sine of the frequency for the milliseconds in the format
// (every channel the same; 16- and 32-bit integer, unsigned 8-bit and float
// samples). Empty for a format it cannot write, or a length or frequency
// not above 0 (a frequency above half the sample rate gives silence).
QByteArray ToneSamples(const QAudioFormat& format, int frequency, int milliseconds);
// The same length of silence.
QByteArray SilenceSamples(const QAudioFormat& format, int milliseconds);

// The sound still to be played, read by the audio sink as it needs it.
class CToneQueue : public QIODevice {
    Q_OBJECT
public:
    explicit CToneQueue(QObject* parent = nullptr);
    void Append(const QByteArray& samples);
    qint64 Pending() const { return m_pending.size(); }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray m_pending;
};

class CToneBeeper : public QObject, public IBeeper {
    Q_OBJECT
public:
    // The device to play on; a null one (no output) keeps the beeper silent.
    explicit CToneBeeper(const QAudioDevice& device, QObject* parent = nullptr);
    ~CToneBeeper() override;

    void Beep(int frequency, int milliseconds) override;
    // A gap after the tone before it: silence in the queue, never a wait.
    void Pause(int milliseconds) override;

    // The format the tones are made in; invalid when there is no output.
    QAudioFormat Format() const { return m_format; }
    bool HasOutput() const { return m_sink != nullptr; }
    // Tones asked for since it was made, output or not.
    int ToneCount() const { return m_nTones; }

private:
    void Play(const QByteArray& samples);
    void ReportNoOutput();

    QAudioFormat m_format;
    QAudioSink* m_sink = nullptr;
    CToneQueue* m_queue = nullptr;
    bool m_bReported = false;
    int m_nTones = 0;
};

// The default output of the machine, or a null device when it has none.
QAudioDevice DefaultAudioOutput();
