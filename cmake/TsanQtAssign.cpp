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
// copy and swap), no more; the dynamic linker binds our calls to these
// before Qt Core's.
#include <QByteArray>
#include <QString>

QString& QString::operator=(const QString& other) noexcept
{
    QString copy(other);
    swap(copy);
    return *this;
}

QByteArray& QByteArray::operator=(const QByteArray& other) noexcept
{
    QByteArray copy(other);
    swap(copy);
    return *this;
}
