#pragma once
// The walk's wheel turns and its clicks with Ctrl or Shift held, as trail
// lines and as input: a line written by the walk is read back by its replay
// and sent the same way, through the widget under the point of the window,
// so that what a walk met with the wheel or a held click a replay meets too.
//
//   wheel  <window> <x> <y> <notches> <modifiers>
//   click  <window> <x> <y> [<modifiers>]
//
// A click line of four fields is a plain click, as walks wrote it before
// clicks held anything. <modifiers>: "none", "ctrl", "shift" or "ctrl+shift".
#include "tests/support/RealInput.h"
#include "tests/support/WindowInput.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace walk {

inline QString ModifierName(Qt::KeyboardModifiers modifiers)
{
    QStringList names;
    if (modifiers & Qt::ControlModifier)
        names << QStringLiteral("ctrl");
    if (modifiers & Qt::ShiftModifier)
        names << QStringLiteral("shift");
    return names.isEmpty() ? QStringLiteral("none") : names.join(u'+');
}

// Empty when the text names a key the walk never holds: such a line is not
// one of the walk's.
inline std::optional<Qt::KeyboardModifiers> ModifiersNamed(const QString& text)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (text == QLatin1String("none"))
        return modifiers;
    for (const QString& name : text.split(u'+')) {
        if (name == QLatin1String("ctrl"))
            modifiers |= Qt::ControlModifier;
        else if (name == QLatin1String("shift"))
            modifiers |= Qt::ShiftModifier;
        else
            return std::nullopt;
    }
    return modifiers;
}

struct HeldStep {
    bool wheel = false;   // a wheel turn; otherwise a left click
    QString window;       // the window's key in the walk
    QPoint at;            // in the window's widget
    int notches = 0;      // positive: away from the trader
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

inline QStringList HeldLine(const HeldStep& step)
{
    const QString x = QString::number(step.at.x()), y = QString::number(step.at.y());
    if (step.wheel)
        return {QStringLiteral("wheel"), step.window, x, y, QString::number(step.notches), ModifierName(step.modifiers)};
    QStringList line{QStringLiteral("click"), step.window, x, y};
    if (step.modifiers != Qt::NoModifier)
        line << ModifierName(step.modifiers);
    return line;
}

// The step a "wheel" or "click" line holds; empty for any other line, or
// one whose fields do not read.
inline std::optional<HeldStep> ParseHeld(const QStringList& line)
{
    if (line.isEmpty())
        return std::nullopt;
    HeldStep step;
    step.wheel = line.front() == QLatin1String("wheel");
    if (!step.wheel && line.front() != QLatin1String("click"))
        return std::nullopt;
    if (line.size() < (step.wheel ? 6 : 4))
        return std::nullopt;
    bool xOk = false, yOk = false;
    step.window = line[1];
    step.at = QPoint(line[2].toInt(&xOk), line[3].toInt(&yOk));
    if (!xOk || !yOk)
        return std::nullopt;
    if (step.wheel) {
        bool ok = false;
        step.notches = line[4].toInt(&ok);
        if (!ok || step.notches == 0)
            return std::nullopt;
    }
    const qsizetype held = step.wheel ? 5 : 4;
    if (line.size() > held) {
        const auto modifiers = ModifiersNamed(line[held]);
        if (!modifiers)
            return std::nullopt;
        step.modifiers = *modifiers;
    }
    return step;
}

// The widget under the step's point of the window's widget, as the pointer
// finds it, and the point there.
inline QWidget* HeldTarget(QWidget* root, const QPoint& at, QPoint* local)
{
    QWidget* w = root->childAt(at);
    if (!w)
        w = root;
    *local = w->mapFrom(root, at);
    return w;
}

// Sends the step's input into the window's widget; false, with the reason,
// when the point cannot take it (covered, or no longer shown).
inline bool PerformHeld(QWidget* root, const HeldStep& step, QString* why = nullptr)
{
    QPoint local;
    QWidget* under = HeldTarget(root, step.at, &local);
    if (step.wheel)
        return realinput::Wheel(under, local, step.notches, step.modifiers, why);
    return realinput::Click(under, local, Qt::LeftButton, step.modifiers, why);
}

} // namespace walk
