/*
 * Checks which translation the program picks for a system locale or a forced name, and that the
 * built translation files load and translate designed texts. The choice test uses the locale only
 * when no name is forced. Each load test installs one translation from the program's translations
 * directory, checks one lookup, then removes and deletes every translator under the application.
 * That cleanup matters: the last test expects untranslated texts, so no translator may be left
 * installed.
 */
#include "language.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Which translation the program takes, and that the built ones load.
class TstLanguage : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void builtTranslationsLoad_data();
    void builtTranslationsLoad();
    void missingTranslationKeepsDesignedTexts();
};

void TstLanguage::choice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese system") << "zh_CN" << "" << "zh_CN";
    QTest::newRow("Chinese, Taiwan") << "zh_TW" << "" << "zh_CN";
    QTest::newRow("English system") << "en_US" << "" << "en";
    QTest::newRow("German system takes English") << "de_DE" << "" << "en";
    QTest::newRow("C locale takes English") << "C" << "" << "en";
    QTest::newRow("forced Chinese on English") << "en_US" << "zh_CN" << "zh_CN";
    QTest::newRow("forced zh") << "en_US" << "zh" << "zh_CN";
    QTest::newRow("forced en on Chinese") << "zh_CN" << "en" << "en";
    QTest::newRow("forced en_GB") << "zh_CN" << "en_GB" << "en";
    QTest::newRow("forced German is none") << "zh_CN" << "de" << "";
    QTest::newRow("forced nonsense is none") << "en_US" << "xx" << "";
}

void TstLanguage::choice()
{
    QFETCH(QString, locale);
    QFETCH(QString, forced);
    QFETCH(QString, language);
    // An empty forced name leaves the choice to the locale. For example, zh_TW maps to zh_CN and
    // de_DE maps to en. A forced name with no translation, such as "de", gives an empty string.
    QCOMPARE(forced.isEmpty() ? Language::ForLocale(QLocale(locale)) : Language::ForName(forced), language);
}

// A designed text of each kind in each translation: Chinese texts become
// English, English ones Chinese, and each keeps its context.
void TstLanguage::builtTranslationsLoad_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::newRow("en: settings label") << "en" << "SysCfg" << "通讯协议：" << "Protocol:";
    QTest::newRow("en: English stays") << "en" << "MDIPara" << "Memory" << "Memory";
    QTest::newRow("zh_CN: table header") << "zh_CN" << "MDIPara" << "Memory" << "当前值";
    QTest::newRow("zh_CN: toolbar") << "zh_CN" << "MainWindow" << "Parameters" << "参数";
    QTest::newRow("en: message in Chinese") << "en" << "CDownTable" << "通讯协议错误" << "Communication protocol error";
    QTest::newRow("zh_CN: Chinese stays") << "zh_CN" << "SysCfg" << "通讯协议：" << "通讯协议：";
    QTest::newRow("zh_CN: other context") << "zh_CN" << "InputPara" << "Edit Parameter" << "修改参数";
    QTest::newRow("zh_CN: scope START") << "zh_CN" << "PlotWin" << "START" << "启动";
    // The source text keeps its trailing space, because the lookup key must match it exactly.
    QTest::newRow("zh_CN: scope STOP") << "zh_CN" << "PlotWin" << "STOP " << "停止";
}

void TstLanguage::builtTranslationsLoad()
{
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    // On failure, the message shows the directory that was searched.
    QVERIFY2(Language::Install(language, Language::TranslationsDir()), qPrintable(Language::TranslationsDir()));
    // Context and source go in as UTF-8 bytes, so the Chinese source texts match their entries.
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()), translation);
    // A translator left behind here would answer later rows; an en one would turn "通讯协议：" into
    // "Protocol:".
    for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

void TstLanguage::missingTranslationKeepsDesignedTexts()
{
    QTemporaryDir empty;
    // With no file in the directory, installing fails. Since nothing else is installed, the lookup
    // returns the source text.
    QVERIFY(!Language::Install("zh_CN", empty.path()));
    QCOMPARE(QCoreApplication::translate("MDIPara", "Memory"), QStringLiteral("Memory"));
}

QTEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
