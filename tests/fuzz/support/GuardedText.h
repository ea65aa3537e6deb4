#pragma once
// Bytes placed so that their terminating zero is the last readable byte: the
// page after it cannot be read. A reader that relies on the zero (a C parser
// handed constData()) and steps over it faults at once, even inside a library
// the sanitizers do not watch.
#include <QByteArray>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace fuzz {

class GuardedText {
public:
    explicit GuardedText(const QByteArray& bytes)
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t needed = size_t(bytes.size()) + 1;
        m_length = (needed + page - 1) / page * page + page;
        void* map = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            std::abort();
        m_map = static_cast<char*>(map);
        char* guard = m_map + m_length - page;
        if (::mprotect(guard, page, PROT_NONE) != 0)
            std::abort();
        char* start = guard - needed;
        if (!bytes.isEmpty())
            std::memcpy(start, bytes.constData(), size_t(bytes.size()));
        start[bytes.size()] = '\0';
        m_bytes = QByteArray::fromRawData(start, bytes.size());
    }
    ~GuardedText() { ::munmap(m_map, m_length); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    // The bytes, not copied: constData() points before the guard page.
    const QByteArray& Bytes() const { return m_bytes; }

private:
    char* m_map = nullptr;
    size_t m_length = 0;
    QByteArray m_bytes;
};

} // namespace fuzz
