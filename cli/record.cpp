#include "record.h"

#include "catalogue.h"
#include "drivesession.h"
#include "parafile.h"
#include "samplestore.h"
#include "scopefile.h"
#include "scoperun.h"
#include "scopesetup.h"
#include "trigger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace Record {

namespace {

bool codeOf(const Catalogue &cat, const QString &code, int *group, int *index)
{
    return ParaFile::ParseCode(code, group, index) && cat.GetParaRow(*group, *index) >= 0 &&
           *index < cat.GetGroupFuncNum(*group);
}

} // namespace

bool parse(const Catalogue &cat, const QStringList &args, Plan *plan, QString *error)
{
    const auto value = [&](const QString &name, QString *out) {
        const int at = args.indexOf(name);
        if (at < 0)
            return false;
        *out = args.value(at + 1);
        return true;
    };
    QString text;
    if (!value(QStringLiteral("--channels"), &text) || text.isEmpty()) {
        *error = QStringLiteral("record needs --channels CODE[,CODE...] (up to four)");
        return false;
    }
    const QStringList codes = text.split(QLatin1Char(','));
    if (codes.size() > 4) {
        *error = QStringLiteral("--channels: at most four codes");
        return false;
    }
    for (const QString &code : codes) {
        int group = 0, index = 0;
        if (!codeOf(cat, code.trimmed(), &group, &index)) {
            *error = QStringLiteral("--channels: %1 is not a parameter of this series").arg(code);
            return false;
        }
        plan->codes[plan->channels][0] = group;
        plan->codes[plan->channels][1] = index;
        ++plan->channels;
    }
    bool ok = false;
    if (!value(QStringLiteral("--period"), &text) || (plan->periodMs = text.toInt(&ok), !ok) || plan->periodMs < 10) {
        *error = QStringLiteral("record needs --period MS (10 or more)");
        return false;
    }
    if (value(QStringLiteral("--seconds"), &text)) {
        plan->seconds = text.toDouble(&ok);
        if (!ok || plan->seconds <= 0) {
            *error = QStringLiteral("--seconds: a time above 0");
            return false;
        }
    } else if (value(QStringLiteral("--rows"), &text)) {
        plan->rows = text.toLongLong(&ok);
        if (!ok || plan->rows < 1) {
            *error = QStringLiteral("--rows: a count of 1 or more");
            return false;
        }
    } else {
        *error = QStringLiteral("record needs --seconds N or --rows N");
        return false;
    }
    if (value(QStringLiteral("--trigger"), &text)) {
        static const QRegularExpression form(QStringLiteral("^(\\d\\d:\\d\\d)([<>])(-?[0-9.]+)$"));
        const auto m = form.match(text);
        int group = 0, index = 0;
        if (!m.hasMatch() || !codeOf(cat, m.captured(1), &group, &index)) {
            *error = QStringLiteral("--trigger 'CODE>LEVEL' or 'CODE<LEVEL', CODE one of --channels, not %1").arg(text);
            return false;
        }
        plan->source = -1;
        for (int c = 0; c < plan->channels; ++c) {
            if (plan->codes[c][0] == group && plan->codes[c][1] == index)
                plan->source = c;
        }
        if (plan->source < 0) {
            *error = QStringLiteral("--trigger: %1 is not one of --channels").arg(m.captured(1));
            return false;
        }
        if (plan->seconds <= 0) {
            *error = QStringLiteral("--trigger needs --seconds N, the length of the capture");
            return false;
        }
        plan->triggered = true;
        plan->rising = m.captured(2) == QLatin1String(">");
        plan->level = m.captured(3).toDouble();
    }
    if (value(QStringLiteral("--pre"), &text)) {
        plan->prePercent = text.toDouble(&ok);
        if (!ok || plan->prePercent < 0 || plan->prePercent > 100) {
            *error = QStringLiteral("--pre: a share of 0 to 100 percent");
            return false;
        }
    }
    if (!value(QStringLiteral("--csv"), &plan->csv) || plan->csv.isEmpty()) {
        *error = QStringLiteral("record needs --csv FILE");
        return false;
    }
    return true;
}

int run(const Catalogue &cat, DriveSession &drive, const Plan &plan, bool quiet, bool progress)
{
    ComDis &dis = drive.dispatcher();
    ScopeSetup setup;
    setup.known = true;
    setup.started = QDateTime::currentDateTime();
    ScopeRun::Channels4 channels;
    for (int c = 0; c < ScopeSetup::Channels; ++c) {
        ScopeChannelSetup &ch = setup.channels[c];
        ch.enabled = c < plan.channels;
        if (!ch.enabled)
            continue;
        const int group = plan.codes[c][0];
        const int index = plan.codes[c][1];
        channels[c].on = true;
        channels[c].group = group;
        channels[c].index = index;
        ch.parameter = QStringLiteral("P%1:%2 - %3").arg(group).arg(index).arg(cat.GetParaName(group, index));
        ch.unit = cat.GetParaUnit(group, index);
    }
    Trigger::Settings ts;
    ts.mode = plan.triggered ? Trigger::Single : Trigger::Auto;
    ts.source = plan.source;
    ts.level = plan.level;
    ts.edge = plan.rising ? Trigger::Rising : Trigger::Falling;
    ts.prePercent = plan.prePercent;
    ts.windowSeconds = plan.seconds > 0 ? plan.seconds : 1;

    ScopeRun run(dis);
    SampleStore store;
    long long taken = 0;
    bool done = false;
    run.setSink([&](double seconds, const double *values) {
        ++taken;
        if (done || plan.triggered)
            return;
        store.appendRow(seconds, values);
        done = plan.rows > 0 ? taken >= plan.rows : seconds >= plan.seconds;
    });
    run.setPeriod(plan.periodMs);
    QString why;
    if (!run.start(channels, ts, false, &why)) {
        std::fprintf(stderr, "ktsmart-cli: %s\n", qPrintable(why));
        return 2;
    }
    // A period the line cannot carry is taken as the fastest it can, as in the window.
    setup.periodMs = run.period();
    if (run.slowedFrom() > 0)
        std::fprintf(stderr, "ktsmart-cli: the line carries no faster than %d ms; sampling at that\n", run.period());

    QElapsedTimer silence;
    silence.start();
    const qint64 silentLimitMs = qMax<qint64>(5000, 4LL * dis.linkTiming().tries() * dis.linkTiming().timeoutMs);
    while (!done) {
        QCoreApplication::processEvents();
        const bool any = run.take(false) > 0;
        if (plan.triggered)
            done = run.trigger().state() == Trigger::Holding;
        if (any)
            silence.restart();
        if (progress && any) {
            std::fprintf(stderr, "\r%lld rows%s", taken,
                         plan.triggered ? (run.trigger().state() == Trigger::Triggered ? ", triggered" : ", waiting for the trigger")
                                        : "");
            std::fflush(stderr);
        }
        if (!done && silence.elapsed() > silentLimitMs) {
            run.stop();
            std::fprintf(stderr, "%sktsmart-cli: no samples for %lld s: %s\n", progress ? "\n" : "",
                         silence.elapsed() / 1000, qPrintable(dis.LastFailure()));
            return 2;
        }
        if (!any)
            QThread::msleep(5);
    }
    run.stop();
    if (progress)
        std::fprintf(stderr, "\n");
    if (plan.triggered) {
        // The capture, its time counted from its start so the pre-trigger
        // share reads off the file.
        for (const Trigger::Row &r : run.trigger().capture())
            store.appendRow(r.seconds - run.trigger().captureStart(), r.values);
    }
    QStringList header{QStringLiteral("Time (s)")};
    for (int c = 0; c < ScopeSetup::Channels; ++c)
        header << setup.csvHeader(c);
    QString error;
    if (!ScopeFile::writeCsv(plan.csv, header, store, &error)) {
        std::fprintf(stderr, "ktsmart-cli: %s\n", qPrintable(error));
        return 1;
    }
    if (!quiet) {
        if (plan.triggered)
            std::printf("%zu rows written to %s; trigger at %.3f s of %.3f s\n", store.rows(), qPrintable(plan.csv),
                        run.trigger().triggerTime() - run.trigger().captureStart(), plan.seconds);
        else
            std::printf("%zu rows written to %s\n", store.rows(), qPrintable(plan.csv));
    }
    return 0;
}

} // namespace Record
