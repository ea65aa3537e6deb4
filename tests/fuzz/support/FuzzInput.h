#pragma once
// What the fuzz targets share: the entry points every target defines, a
// reader that takes the fuzzer's bytes apart into choices and payloads, and a
// check that stops the run when a target's own expectation fails (a fault the
// sanitizers cannot see, such as a wrong result).
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional; called once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

// Stops the run: libFuzzer saves the input as a crash, the replay fails.
[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s at %s:%d\n", what, file, line);
    std::abort();
}

// Takes choices and payloads from the front of the input. Past the end every
// read gives zeros or nothing, so a target needs no length checks of its own.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_left(size) {}

    size_t Left() const { return m_left; }
    bool Empty() const { return m_left == 0; }

    uint8_t Byte()
    {
        if (m_left == 0)
            return 0;
        --m_left;
        return uint8_t(*m_data++);
    }
    uint16_t Word16()
    {
        const uint16_t low = Byte();
        return uint16_t(low | uint16_t(Byte()) << 8);
    }
    uint32_t Word32()
    {
        const uint32_t low = Word16();
        return low | uint32_t(Word16()) << 16;
    }
    uint64_t Word64()
    {
        const uint64_t low = Word32();
        return low | uint64_t(Word32()) << 32;
    }
    // One of n choices (n > 0).
    int Choice(int n) { return int(Byte() % unsigned(n)); }
    // At most n bytes, fewer at the end of the input.
    QByteArray Bytes(size_t n)
    {
        n = n < m_left ? n : m_left;
        QByteArray out(m_data, qsizetype(n));
        m_data += n;
        m_left -= n;
        return out;
    }
    // A payload whose length is the next 16-bit word.
    QByteArray Chunk() { return Bytes(Word16()); }
    QByteArray Rest() { return Bytes(m_left); }

private:
    const char* m_data;
    size_t m_left;
};

// The inverse of Input: seed makers write inputs with it, so seeds and
// targets agree on the layout.
class InputBuilder {
public:
    InputBuilder& Byte(uint8_t v)
    {
        m_bytes.append(char(v));
        return *this;
    }
    InputBuilder& Word16(uint16_t v) { return Byte(uint8_t(v)).Byte(uint8_t(v >> 8)); }
    InputBuilder& Word32(uint32_t v) { return Word16(uint16_t(v)).Word16(uint16_t(v >> 16)); }
    InputBuilder& Word64(uint64_t v) { return Word32(uint32_t(v)).Word32(uint32_t(v >> 32)); }
    InputBuilder& Bytes(const QByteArray& b)
    {
        m_bytes.append(b);
        return *this;
    }
    // A payload of at most 65535 bytes, as Input::Chunk reads it.
    InputBuilder& Chunk(const QByteArray& b)
    {
        const QByteArray cut = b.left(0xFFFF);
        return Word16(uint16_t(cut.size())).Bytes(cut);
    }
    const QByteArray& Result() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::Fail(#condition, __FILE__, __LINE__);                                                              \
    } while (false)
