#pragma once
// The two failures a spreadsheet call can raise, as the export code reports
// them: a call that failed with a status code (the file could not be written,
// the library refused a value), and a call the spreadsheet object answered
// with an error of its own (a member it does not support, a bad index).
#include "platform/Exceptions.h"

#include <cstdint>

using SCODE = int32_t;

// The status code of a failed call ("unspecified failure" unless the cause
// has a code of its own).
class COleException : public CException {
public:
    explicit COleException(SCODE sc, QString text = QString()) : CException(std::move(text)), m_sc(sc) {}
    SCODE m_sc;
};

// An error the called object reported: its 16-bit error code, its
// description and the status code that carried it.
class COleDispatchException : public CException {
public:
    COleDispatchException(QString description, uint16_t code = 0, SCODE sc = 0)
        : CException(description), m_wCode(code), m_strDescription(std::move(description)), m_scError(sc)
    {}
    uint16_t m_wCode;
    QString m_strDescription;
    SCODE m_scError;
};

inline constexpr SCODE kOleUnspecified = SCODE(0x80004005u);   // E_FAIL
inline constexpr SCODE kDispMemberNotFound = SCODE(0x80020003u);
inline constexpr SCODE kDispTypeMismatch = SCODE(0x80020005u);
inline constexpr SCODE kDispBadIndex = SCODE(0x8002000Bu);
inline constexpr SCODE kDispException = SCODE(0x80020009u);

// What a member that only a running spreadsheet application could answer
// raises here: there is none to drive on this system.
[[noreturn]] inline void ThrowNotSupported()
{
    throw COleDispatchException(QStringLiteral("Not supported"), 0, kDispException);
}

// "COleException. SCODE: 80004005." and, on the next line, the reason the
// failed call gave, when it gave one.
inline QString OleStatusText(const COleException& e)
{
    QString text = QString::asprintf("COleException. SCODE: %08lx.", static_cast<unsigned long>(uint32_t(e.m_sc)));
    const QString reason = e.GetErrorMessage();
    if (!reason.isEmpty())
        text += u'\n' + reason;
    return text;
}

// How a failed call that created or drove a workbook is reported: called
// inside a catch block, the caption and text that name the exception being
// handled, a failed status with its reason in words on a line of its own
// (the library's text, or the file's); any other exception is an "Excel
// Error" with `otherText`.
struct OleFailureText {
    QString caption;
    QString text;
};
inline OleFailureText DescribeOleFailure(const QString& otherText)
{
    try {
        throw;
    } catch (const COleException& e) {
        return {QStringLiteral("COleException"), OleStatusText(e)};
    } catch (const COleDispatchException& e) {
        return {QStringLiteral("COleDispatchException"),
                QString::asprintf("COleDispatchException. SCODE: %08lx, Description: \"%s\".",
                                  static_cast<unsigned long>(uint32_t(e.m_scError)),
                                  e.m_strDescription.toLocal8Bit().constData())};
    } catch (...) {
        return {QStringLiteral("Excel Error"), otherText};
    }
}
