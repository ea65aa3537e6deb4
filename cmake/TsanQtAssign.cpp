// Built into every program and suite of the ThreadSanitizer build only
// (CMakeLists.txt): the copy assignments of QString and QByteArray, in place
// of Qt Core's, which is not built with the sanitizer.
//
// In Qt Core the assignment's write of the string's data pointer and its
// release of the old text are out of the sanitizer's sight: a string of
// ours assigned in one thread while another copies it raced unseen, and the
// old text's last reference, let go there, took no ordering from the thread
// that had let go of the one before (the sanitizer then takes a text that a
// worker posted and the user interface thread dropped, freed by the worker
// at its next assignment, for a race). Compiled here, both are watched.
//
// What Qt Core's own definitions do (Qt 6: `d = other.d`, the shared data's
// copy and swap), no more; the dynamic linker binds every call to these
// before Qt Core's, Qt's own libraries' calls too. Those stay as unwatched
// as the rest of Qt: Qt D-Bus assigns the texts it hands between its
// connection's thread and the caller's under its own locks.
#include <QByteArray>
#include <QString>

extern "C" {
// The sanitizer's annotations (its runtime exports them).
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
// The executable's own code, where the linker puts it.
extern const char __executable_start[];
extern const char etext[];
}

namespace {

// Whether the call came from the executable, which holds all of our code;
// Qt's libraries are loaded beside it.
bool FromOurCode(const void* caller)
{
    const char* at = static_cast<const char*>(caller);
    return at >= __executable_start && at < etext;
}

template <typename Text>
void Assign(Text& to, const Text& from, const void* caller)
{
    const bool watched = FromOurCode(caller);
    if (!watched) {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    }
    {
        Text copy(from);
        to.swap(copy);
    }
    if (!watched) {
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
}

} // namespace

QString& QString::operator=(const QString& other) noexcept
{
    Assign(*this, other, __builtin_return_address(0));
    return *this;
}

QByteArray& QByteArray::operator=(const QByteArray& other) noexcept
{
    Assign(*this, other, __builtin_return_address(0));
    return *this;
}
