// Every caption and text of every window fits its control, in the program's
// font and in a wider one standing in for it: the walk goes through each
// label, button, check box, radio button, group box and unscrollable text
// area of the main window, the settings dialog and the about box.

#include "tests/support/programwindows.h"
#include "ui/textfit.h"
#include "ui/windowlook.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTest>

using namespace cellwright;

class TextFitTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyTextFits_data();
    void everyTextFits();
    void aCaptionNoFontFitsKeepsTheWindowFont();

private:
    testing::ProgramWindows m_windows;
};

void TextFitTest::initTestCase()
{
    ui::applyWindowLook(*qApp);
}

void TextFitTest::cleanup()
{
    QApplication::setFont(ui::windowFont());
}

void TextFitTest::everyTextFits_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("family");
    // DejaVu Sans, wider than the program's font, is what many desktops would
    // give without Liberation Sans.
    for (const QString &family :
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
        for (const QString &window : testing::ProgramWindows::names())
            QTest::addRow("%s, %s", qPrintable(window), qPrintable(family)) << window << family;
    }
}

void TextFitTest::everyTextFits()
{
    QFETCH(QString, window);
    QFETCH(QString, family);
    QFont font = ui::windowFont();
    font.setFamily(family);
    QApplication::setFont(font);
    if (QFontInfo(font).family() != family)
        QSKIP("the font is not installed");

    const std::unique_ptr<QWidget> shown = m_windows.open(window);
    QVERIFY(shown);
    QStringList misfits;
    int walked = 0;
    for (const QWidget *control : shown->findChildren<QWidget *>()) {
        // By design RadioDelimiter is 17 pixels wide: only its circle shows,
        // beside the custom delimiter's box, and its caption "Custom" is cut
        // off.
        if (control->objectName() == QLatin1String("RadioDelimiter"))
            continue;
        if (const auto *area = qobject_cast<const QPlainTextEdit *>(control)) {
            // A text area that cannot scroll shows all its lines.
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                continue;
            ++walked;
            if (!ui::documentFits(*area))
                misfits << area->objectName();
        } else if (const std::optional<int> overflow = ui::captionOverflow(*control)) {
            ++walked;
            if (*overflow > 0)
                misfits << QStringLiteral("%1 (%2 px too wide)")
                               .arg(control->objectName())
                               .arg(*overflow);
        }
    }
    QVERIFY(walked >= 5);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral(", "))));
}

void TextFitTest::aCaptionNoFontFitsKeepsTheWindowFont()
{
    // Only by cutting it could "Custom" fit into RadioDelimiter's 17 pixels;
    // it keeps the window's font rather than being squeezed for nothing.
    const std::unique_ptr<QWidget> dialog = m_windows.open(QStringLiteral("settings dialog"));
    QVERIFY(dialog);
    const auto *custom = dialog->findChild<QWidget *>(QStringLiteral("RadioDelimiter"));
    QVERIFY(custom);
    QVERIFY(*ui::captionOverflow(*custom) > 0);
    QCOMPARE(custom->font(), QApplication::font());
}

QTEST_MAIN(TextFitTest)
#include "textfit_test.moc"
