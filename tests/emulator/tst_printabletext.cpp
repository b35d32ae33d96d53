/*
 * Checks printableText, which makes room text fit for one terminal line. It keeps letters, accents
 * included, and replaces control characters such as escape, line break and NUL, as well as the
 * bidirectional override, with '?'. Text longer than 64 characters is cut to 64 followed by "...".
 */
#include "emulator/PrintableText.h"

#include <QtTest>

class TestPrintableText : public QObject
{
    Q_OBJECT

private slots:
    void printable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "K7Q2M"
                               << "K7Q2M";
        QTest::newRow("accents kept") << QStringLiteral("Salle Été") << QStringLiteral("Salle Été");
        QTest::newRow("terminal escape") << "\x1b[2JAB"
                                         << "?[2JAB";
        QTest::newRow("line break and zero") << QString::fromLatin1("A\nB\0C", 5) << "A?B?C";
        QTest::newRow("bidirectional override") << QStringLiteral("ab\u202Ecd") << "ab?cd";
        QTest::newRow("cut after 64") << QString(70, 'x') << QString(64, 'x') + "...";
        // Exactly 64 characters are kept whole, without the ellipsis.
        QTest::newRow("exactly 64") << QString(64, 'y') << QString(64, 'y');
    }
    void printable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(printableText(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestPrintableText)
#include "tst_printabletext.moc"
