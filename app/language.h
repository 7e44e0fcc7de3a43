#pragma once
// The language of the texts.  The texts written in the sources are the
// designed ones (English and Chinese mixed); the program ships an English and
// a Simplified Chinese translation of them and picks one by the system's
// locale, unless the command line names one.

#include <QLocale>
#include <QString>

namespace Language {

// "zh_CN" for a Chinese locale or name, "en" for an English one; for any
// other locale "en", for any other name an empty text.
QString ForLocale(const QLocale &locale);
QString ForName(const QString &name);

// Where the translations are: translations/ among the installed files (the
// build tree keeps the same layout, so a built program finds them too).
QString TranslationsDir();

// Installs the program's translation into `language` from `dir`, and the
// toolkit's own (its dialog buttons) where the system has it.  Answers
// whether the program's translation was found.
bool Install(const QString &language, const QString &dir);

} // namespace Language
