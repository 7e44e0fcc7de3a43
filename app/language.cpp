/*
 * Picks one of the two shipped translations from a locale or a name and installs it, with the
 * toolkit's own, into the running application.
 */
#include "language.h"

#include "iconfile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Language {

QString ForLocale(const QLocale &locale)
{
    return locale.language() == QLocale::Chinese ? QStringLiteral("zh_CN") : QStringLiteral("en");
}

QString ForName(const QString &name)
{
    // Any Chinese variant, zh_TW included, maps to zh_CN; a name QLocale can not read gives the C
    // locale and so an empty answer.
    const QLocale locale(name);
    if (locale.language() == QLocale::Chinese || locale.language() == QLocale::English)
        return ForLocale(locale);
    return QString();
}

QString TranslationsDir()
{
    return InstalledDataDir() + QStringLiteral("/translations");
}

bool Install(const QString &language, const QString &dir)
{
    auto *own = new QTranslator(QCoreApplication::instance());
    const bool found = own->load(QStringLiteral("ktsmart_") + language, dir);
    if (found)
        QCoreApplication::installTranslator(own);
    else
        delete own;
    auto *toolkit = new QTranslator(QCoreApplication::instance());
    if (toolkit->load(QStringLiteral("qtbase_") + language, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    else
        delete toolkit;
    // Only the program's own translation decides the answer; the toolkit's may be missing without
    // changing it.
    return found;
}

} // namespace Language
