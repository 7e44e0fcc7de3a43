#include "noticebox.h"
#include "notice.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace Notice {

namespace {

QMessageBox::Icon iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Information: return QMessageBox::Information;
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Critical: return QMessageBox::Critical;
    case Kind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The height a box may take, frame included: the screen it shows on.
int heightLimit(const QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 600;
    return qMax(200, screen->availableGeometry().height());
}

} // namespace

QString ShortenedText(const QString &text, int maxLines)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    maxLines = qMax(1, maxLines);
    if (lines.size() <= maxLines)
        return text;
    const int shown = maxLines - 1;
    const int rest = lines.size() - shown;
    return QStringList(lines.mid(0, shown)).join(QLatin1Char('\n')) + QLatin1Char('\n') +
           QCoreApplication::translate("Notice", "… and %n more line(s): see \"Show Details...\"", nullptr, rest);
}

void installMessageBoxPresenter()
{
    setPresenter([](QWidget *parent, const Message &m) -> int {
        QMessageBox box(iconOf(m.kind), m.title, m.text, QMessageBox::StandardButtons(m.buttons), parent);
        // A long text (every refused line of a file, say) would make a box
        // taller than the screen, its buttons out of reach: the box shows
        // what fits and the whole text scrolls under "Show Details...".  The
        // box takes its width only when shown, so it is measured then.
        QTimer::singleShot(0, &box, [&box, &m, parent] {
            const int limit = heightLimit(parent);
            if (box.frameGeometry().height() <= limit)
                return;
            box.setDetailedText(m.text);
            int lines = m.text.count(QLatin1Char('\n')) + 1;
            while (lines > 1 && box.frameGeometry().height() > limit) {
                lines = qMax(1, lines * 2 / 3);
                box.setText(ShortenedText(m.text, lines));
            }
            // One line that wraps past the screen on its own.
            if (box.frameGeometry().height() > limit)
                box.setText(m.text.left(300) + QStringLiteral("…"));
        });
        return box.exec();
    });
}

} // namespace Notice
