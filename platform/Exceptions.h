#pragma once
// The few exception classes the system raises. Thrown by value, caught by
// reference; every class carries the text its handler logs or shows.
#include <QString>
#include <exception>

class CException : public std::exception {
public:
    explicit CException(QString text = QString()) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& GetErrorMessage() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// Out of memory while building an object (a row, a buffer).
class CMemoryException : public CException {
public:
    CMemoryException() : CException(QStringLiteral("Out of memory")) {}
    explicit CMemoryException(QString text) : CException(std::move(text)) {}
};

// An argument outside what the operation accepts (an impossible date, an index
// of no slot, a malformed description).
class CInvalidArgException : public CException {
public:
    CInvalidArgException() : CException(QStringLiteral("Invalid argument")) {}
    explicit CInvalidArgException(QString text) : CException(std::move(text)) {}
};

// A file that cannot be opened, read or written; the cause is the OS text.
class CFileException : public CException {
public:
    explicit CFileException(QString text, QString fileName = QString())
        : CException(std::move(text)), m_fileName(std::move(fileName)) {}
    const QString& FileName() const noexcept { return m_fileName; }

private:
    QString m_fileName;
};

// Data from the network or a file that does not follow its format: a length
// that runs past the end, a count that cannot be, a bad index.
class CFormatException : public CException {
public:
    explicit CFormatException(QString text) : CException(std::move(text)) {}
};

// The texts the catch-all handlers log for exceptions of no known class.
inline QString UnknownErrorText() { return QStringLiteral("Unknown Error"); }
inline QString UnknownExceptionText() { return QStringLiteral("Unknown Exception occurred"); }
