// The web link window: the check of a typed link, the validate button and error label that follow
// it, Return, clear and close, and what closing leaves to send.
#include "meeting/UiWebWindowAdvanced.h"
#include "ui/UiCustomButton.h"
#include "ui/UiCustomLineEdit.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using Plivora::Advanced::UiWebWindowAdvanced;

namespace {

// Members are built in declaration order: the window first, then its controls found by object
// name, then the spy, so each lookup sees a constructed window. Each test makes its own fixture,
// so every case starts from a new window.
struct WebWindowFixture
{
    UiWebWindowAdvanced window;
    UiCustomLineEdit* field = window.getControl<UiCustomLineEdit>("UrlText");
    UiCustomButton* validButton = window.getControl<UiCustomButton>("ValidButton");
    QLabel* errorLabel = window.getControl<QLabel>("ErrorLabel");
    // The spy exists before the constructor body runs, so it would count anything reset() or
    // show() emitted; clearKeepsTheWindowOpen expects zero after an opening with no close.
    QSignalSpy closed{&window, &UiWebWindowAdvanced::closed};

    WebWindowFixture()
    {
        // reset() comes before show() so the window opens with no verdict: the tests expect the
        // validate button disabled and the error label hidden straight after construction.
        window.reset();
        window.show();
        QApplication::setActiveWindow(&window); // the field can take the focus
    }
    void type(const QString& text) const
    {
        QTest::mouseClick(field, Qt::LeftButton); // the field takes the focus by click only
        QTest::keyClicks(field, text);
    }
    void click(const char* name) const
    {
        QTest::mouseClick(window.getControlByName(QLatin1String(name)), Qt::LeftButton);
    }
};

} // namespace

class TestWebWindow : public QObject
{
    Q_OBJECT

private slots:
    void validateUrl_data();
    void validateUrl();
    void buttonFollowsTheText_data();
    void buttonFollowsTheText();
    void validating_data();
    void validating();
    void clearKeepsTheWindowOpen();
    void closeDiscardsTheLastLink();
};

void TestWebWindow::validateUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("host alone") << "www.example.org" << true;
    QTest::newRow("http:// and a host") << "http://www.example.org" << true;
    QTest::newRow("capitals") << "HTTPS://WWW.EXAMPLE.ORG/INDEX" << true;
    QTest::newRow("htp://: unknown scheme") << "htp://www.example.org" << false;
    QTest::newRow("http// without colon") << "http//www.example.org" << false;
    // These rows expect é refused only after http, with no scheme or after a leading //; ftp and
    // FILE texts keep it, and capital É passes after http where é does not.
    QTest::newRow("ftp with é: no accent check") << "ftp://café.example.org" << true;
    QTest::newRow("FILE with é: no accent check") << "FILE:///tmp/été.txt" << true;
    QTest::newRow("http with é") << "http://café.example.org" << false;
    QTest::newRow("host with é, no scheme") << "café.example.org" << false;
    QTest::newRow("É passes") << "http://CAFÉ.example.org" << true;
    // A path made of all 19 escaped characters is expected to be refused; the next row tries the
    // last escape of that run on its own.
    QTest::newRow("every one of the 19 refused")
        << "http://example.org/"
           "\u00e0\u00e2\u00e4\u00e3\u00e7\u00e9\u00e8\u00ea\u00eb\u00ee\u00ec\u00ef\u00f5\u00f2"
           "\u00f4\u00f6\u00f9\u00fb\u00fc"
        << false;
    QTest::newRow("ü alone") << "http://example.org/m\u00fcnchen" << false;
    // Blanks and accents count only before the first '?': the same blank or é in the query after
    // it passes.
    QTest::newRow("blank before the first ?") << "http://www.example.org/a b?q=1" << false;
    QTest::newRow("blank after the first ?") << "http://www.example.org/a?q=a b" << true;
    QTest::newRow("é after the first ?") << "http://www.example.org/?q=été" << true;
    // Each of these four characters is refused on its own in an otherwise valid link.
    QTest::newRow("backslash") << "http://www.example.org\\a" << false;
    QTest::newRow("less than") << "http://www.example.org/<a" << false;
    QTest::newRow("greater than") << "http://www.example.org/a>" << false;
    QTest::newRow("star") << "http://www.example.org/*" << false;
    // A leading // is judged like a bare host, since the next row refuses é after it; ://, mailto:
    // and foo:bar all pass.
    QTest::newRow("leading //") << "//www.example.org" << true;
    QTest::newRow("leading // and é") << "//café.example.org" << false;
    QTest::newRow("colon alone before //") << "://www.example.org" << true;
    QTest::newRow("mailto without //") << "mailto:someone@example.org" << true;
    QTest::newRow("unknown scheme without //: not judged") << "foo:bar" << true;
    QTest::newRow("gopher") << "gopher://example.org" << true;
    QTest::newRow("second // after a known scheme") << "https://example.org//a" << true;
}

void TestWebWindow::validateUrl()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(UiWebWindowAdvanced::validateUrl(text), valid);
}

void TestWebWindow::buttonFollowsTheText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("errorShown");

    // Blanks alone disable the button without the error, and blanks around a valid link still
    // enable it, so the text is judged trimmed; a blank inside the link shows the error.
    QTest::newRow("nothing") << "" << false << false;
    QTest::newRow("blanks only: disabled, no error") << "   " << false << false;
    QTest::newRow("valid link") << "https://www.example.org" << true << false;
    QTest::newRow("valid link between blanks") << "  https://www.example.org  " << true << false;
    QTest::newRow("invalid link") << "htp://www.example.org" << false << true;
    QTest::newRow("blank inside") << "www.exa mple.org" << false << true;
}

void TestWebWindow::buttonFollowsTheText()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(bool, errorShown);

    WebWindowFixture f;
    // Each opening starts with nothing to validate.
    QVERIFY(!f.validButton->isEnabled());
    QVERIFY(f.errorLabel->isHidden());

    f.type("htp://"); // an error on the way does not stay
    f.field->clear();
    f.type(typed);
    QCOMPARE(f.validButton->isEnabled(), enabled);
    QCOMPARE(!f.errorLabel->isHidden(), errorShown);
    QCOMPARE(f.errorLabel->text(), QString("Invalid URL"));

    // Losing the focus keeps the verdict.
    f.field->clearFocus();
    QCOMPARE(f.validButton->isEnabled(), enabled);
    QCOMPARE(!f.errorLabel->isHidden(), errorShown);
}

void TestWebWindow::validating_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");  // "Return", "Enter" or "click"
    QTest::addColumn<QString>("sent"); // the link the toolbar sends; empty: none

    const QString link = "https://www.example.org";
    QTest::newRow("Return") << "https://www.example.org"
                            << "Return" << link;
    QTest::newRow("Enter of the keypad") << "https://www.example.org"
                                         << "Enter" << link;
    // The field keeps these blanks, as validating() checks, yet the link sent is the trimmed one.
    QTest::newRow("click, blanks trimmed") << "  https://www.example.org "
                                           << "click" << link;
    QTest::newRow("Return with an invalid text does nothing") << "htp://www.example.org"
                                                              << "Return" << QString();
    QTest::newRow("Return with blanks only does nothing") << "   "
                                                          << "Return" << QString();
    QTest::newRow("click on the disabled button does nothing") << "htp://example.org"
                                                               << "click" << QString();
}

void TestWebWindow::validating()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, sent);

    WebWindowFixture f;
    f.type(typed);
    // The data column picks the path: a click on the validate button, or Key_Return or keypad
    // Key_Enter sent to the field; both keys must act the same.
    if (how == "click")
        f.click("ValidButton");
    else
        QTest::keyClick(f.field, how == "Return" ? Qt::Key_Return : Qt::Key_Enter);

    // An empty sent column means nothing was sent: no closed signal and the window still shown;
    // otherwise exactly one closed and the window hidden.
    QCOMPARE(f.closed.count(), sent.isEmpty() ? 0 : 1);
    QCOMPARE(f.window.isVisible(), sent.isEmpty());
    QCOMPARE(f.field->text(), typed); // validating does not touch the field
    // What the toolbar reads when the window closes (the bytes are checked at a room).
    QCOMPARE(f.window.getUrl(), sent);
}

void TestWebWindow::clearKeepsTheWindowOpen()
{
    WebWindowFixture f;
    f.type("htp://www.example.org");
    QVERIFY(f.field->hasFocus());
    // Clearing empties the field, takes the focus from it and resets the verdict, but unlike
    // validating or closing it neither hides the window nor emits closed.
    f.click("ClearButton");

    QCOMPARE(f.field->text(), QString());
    QVERIFY(!f.field->hasFocus());
    QVERIFY(!f.validButton->isEnabled());
    QVERIFY(f.errorLabel->isHidden());
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.closed.count(), 0);
}

void TestWebWindow::closeDiscardsTheLastLink()
{
    WebWindowFixture f;
    f.type("https://www.example.org");
    f.click("ValidButton");
    QCOMPARE(f.window.getUrl(), QString("https://www.example.org"));

    // The next opening: the link is kept until a button closes the window again.
    f.window.reset();
    f.window.show();
    QCOMPARE(f.window.getUrl(), QString("https://www.example.org"));
    f.type("https://www.example.net");
    // This is the second closed emission; closing after typing another link sends nothing, as
    // getUrl() reads empty and the field is emptied.
    f.click("CloseButton");

    QCOMPARE(f.closed.count(), 2);
    QVERIFY(!f.window.isVisible());
    QCOMPARE(f.window.getUrl(), QString());
    QCOMPARE(f.field->text(), QString());
    QCOMPARE(f.window.getUrl(), QString());
}

QTEST_MAIN(TestWebWindow)
#include "tst_webwindow.moc"
