#pragma once
// A message in its two forms: translated for the screen and as written for
// the run log.  The source is marked with QT_TRANSLATE_NOOP("MDIPara", ...):
// the parameter window's texts, whichever part of it builds them.

#include <QString>
#include <QVector>

struct ParaWords {
    QString screen;
    QString log;

    static ParaWords say(const char *source);
    // The same text in both forms (a file name, a code, a cause given by the
    // link).
    static ParaWords same(const QString &text) { return {text, text}; }
    static ParaWords join(const QVector<ParaWords> &parts, const QString &separator);
    ParaWords arg(const ParaWords &a) const { return {screen.arg(a.screen), log.arg(a.log)}; }
    ParaWords arg(const QString &a) const { return {screen.arg(a), log.arg(a)}; }
    ParaWords arg(int a) const { return {screen.arg(a), log.arg(a)}; }
    ParaWords operator+(const ParaWords &o) const { return {screen + o.screen, log + o.log}; }
    bool isEmpty() const { return screen.isEmpty(); }
};
