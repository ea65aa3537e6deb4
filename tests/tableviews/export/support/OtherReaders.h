#pragma once
// Readers of the exported files that are not ours: Python's standard
// library (a strict XML parser over every part of a workbook, the HTML
// parser over a page) and openpyxl, run by the suite through the system's
// Python (xlsx_read_back.py, html_read_back.py beside this file).
// scripts/install-deps.sh installs python3-openpyxl, where Debian's Python
// finds it.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifndef VL_EXPORT_READERS_DIR
#error "VL_EXPORT_READERS_DIR names the folder of the reader scripts"
#endif
#ifndef VL_SYSTEM_PYTHON
#error "VL_SYSTEM_PYTHON names the Python that finds Debian's modules"
#endif

namespace otherreaders {

struct Result {
    bool ran = false;
    QString error;     // why it did not run, or what the script said
    QJsonObject out;   // what it printed
};

inline Result Run(const char* script, const QStringList& args)
{
    Result r;
    QProcess p;
    p.setProgram(QStringLiteral(VL_SYSTEM_PYTHON));
    p.setArguments(QStringList{QStringLiteral(VL_EXPORT_READERS_DIR "/") + QString::fromLatin1(script)} + args);
    p.start();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.error = QStringLiteral("%1 %2: %3").arg(p.program(), p.arguments().join(u' '),
                                                  QString::fromUtf8(p.readAllStandardError()) + p.errorString());
        return r;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
    if (!doc.isObject()) {
        r.error = parse.errorString();
        return r;
    }
    r.ran = true;
    r.out = doc.object();
    return r;
}

// Every XML part of the workbook through expat ({"parts": {name: error or
// ""}}), and with openpyxl its first sheet's cells ({"cells": {"A1":
// [data type, value, number format]}}).
inline Result ReadWorkbook(const QString& path, bool openpyxl)
{
    QStringList args{path};
    if (openpyxl)
        args << QStringLiteral("--openpyxl");
    return Run("xlsx_read_back.py", args);
}

// The page through Python's HTML parser.
inline Result ReadPage(const QString& path)
{
    return Run("html_read_back.py", {path});
}

} // namespace otherreaders
