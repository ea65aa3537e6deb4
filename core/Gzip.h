#pragma once
// gzip members (RFC 1952) in memory: what the history-data client sends and
// receives, and what the local history server reads and answers.
#include <QByteArray>

#include <cstdint>
#include <memory>

// The bytes as one gzip member at that deflate level (1 fastest to 9
// smallest; 0 stores).
QByteArray GzipCompress(const QByteArray& data, int level);

// Inflates one gzip member fed in pieces as they arrive; the member's end is
// found in the stream itself, so a reader needs no length or close from the
// sender. Bytes after the member are left alone.
class CGzipInflater {
public:
    enum State {
        NeedMore,   // the member has not ended yet
        Done,       // the member ended; Output() holds all of it
        Failed,     // not gzip, or corrupt
        TooLarge,   // the output would pass the limit
    };

    // `limit` bounds the inflated size (a small member may inflate to
    // gigabytes).
    explicit CGzipInflater(int64_t limit);
    ~CGzipInflater();
    CGzipInflater(const CGzipInflater&) = delete;
    CGzipInflater& operator=(const CGzipInflater&) = delete;

    // Goes on with more input; once the state is no longer NeedMore further
    // calls change nothing.
    State Feed(const char* data, int64_t size);
    State GetState() const { return m_state; }
    // What the member inflated to so far; nothing once it is refused.
    const QByteArray& Output() const { return m_output; }
    // Input bytes taken so far (up to the member's end).
    int64_t Consumed() const { return m_consumed; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_output;
    int64_t m_limit;
    int64_t m_consumed = 0;
    State m_state = NeedMore;
};
