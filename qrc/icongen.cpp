// Renders the hand-drawn SVG sources of the program's icons into the raster
// files (.ico / .png) that the application loads from its resources, so that
// only the SVG sources live in version control.
//
// Usage: icongen <svg-dir> <out-dir> <name.ext>...

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

constexpr int kIconSize = 32;

// QtSvg draws whatever it can and reports problems such as an unresolved
// gradient reference only through qWarning(). Collecting those warnings lets a
// typo in a source fail the build instead of shipping an icon with a part missing.
QStringList g_svgWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    g_svgWarnings << msg;
}

QtMessageHandler g_defaultHandler = nullptr;

// Headless build machines rarely set XDG_RUNTIME_DIR; Qt's note about it says
// nothing about the icons and would otherwise show up in every build log.
void quietStartup(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (type == QtWarningMsg && msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    if (g_defaultHandler)
        g_defaultHandler(type, context, msg);
    else
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

int fail(const QString &file, const QString &why)
{
    std::fprintf(stderr, "icongen: %s: %s\n", qPrintable(QDir::toNativeSeparators(file)),
                 qPrintable(why));
    return 1;
}

bool isFullyTransparent(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Build machines have no display; the offscreen platform is enough for
    // QPainter on a QImage and keeps the tool usable from a plain build.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    g_defaultHandler = qInstallMessageHandler(quietStartup);
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: icongen <svg-dir> <out-dir> <name.ext>...\n");
        return 2;
    }

    const QDir svgDir(args.at(1));
    const QString outPath = args.at(2);
    if (!QDir().mkpath(outPath))
        return fail(outPath, QStringLiteral("cannot create output directory"));
    const QDir outDir(outPath);

    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();

    for (int i = 3; i < args.size(); ++i) {
        const QString target = args.at(i);
        const QFileInfo targetInfo(target);
        const QString base = targetInfo.completeBaseName();
        const QByteArray format = targetInfo.suffix().toLower().toLatin1();
        const QString outFile = outDir.filePath(target);
        const QString svgFile = svgDir.filePath(base + QStringLiteral(".svg"));

        if (base.isEmpty() || format.isEmpty())
            return fail(target, QStringLiteral("expected <name>.<ext>"));

        if (!writable.contains(format)) {
            if (format == "ico")
                return fail(outFile, QStringLiteral(
                                         "Qt cannot write the \"ico\" format: the qico image "
                                         "plugin (imageformats/libqico) was not found"));
            return fail(outFile, QStringLiteral("Qt cannot write the \"%1\" format")
                                     .arg(QString::fromLatin1(format)));
        }

        if (!QFileInfo::exists(svgFile))
            return fail(svgFile, QStringLiteral("SVG source not found"));

        g_svgWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);

        QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bool valid = false;
        {
            QSvgRenderer renderer(svgFile);
            valid = renderer.isValid();
            if (valid) {
                // Keep the drawing's proportions if a source is not square.
                QSizeF box = renderer.viewBoxF().size();
                if (box.isEmpty())
                    box = QSizeF(kIconSize, kIconSize);
                box.scale(kIconSize, kIconSize, Qt::KeepAspectRatio);
                const QRectF where((kIconSize - box.width()) / 2.0,
                                   (kIconSize - box.height()) / 2.0, box.width(), box.height());
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                renderer.render(&painter, where);
            }
        }

        qInstallMessageHandler(previous);

        if (!valid)
            return fail(svgFile, QStringLiteral("not a valid SVG document%1")
                                     .arg(g_svgWarnings.isEmpty()
                                              ? QString()
                                              : QStringLiteral(": ") + g_svgWarnings.join("; ")));
        if (!g_svgWarnings.isEmpty())
            return fail(svgFile, QStringLiteral("SVG renderer reported: ") + g_svgWarnings.join("; "));
        if (isFullyTransparent(image))
            return fail(svgFile, QStringLiteral("rendered to an empty image"));

        QImageWriter writer(outFile, format);
        if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
            return fail(outFile, QStringLiteral("cannot write: ") + writer.errorString());
    }

    return 0;
}
