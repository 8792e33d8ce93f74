// The kit shows outside text (a name, a path, a system's message) as written: a tooltip,
// an alert and a shortened name never read it as markup. Each text holds an <img> naming a
// pipe nobody writes: read as markup, drawing it would open the pipe and wait for ever, and
// the test would fail by its time limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <sys/stat.h>

#include "TestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/EmberAlert.h"
#include "ui/QtText.h"

namespace kestrova {
namespace {
namespace plaintexttest {

struct Pipe {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("pipe"));
    Pipe() { EXPECT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0); }
};

class PlainText : public ::testing::Test {
protected:
    Pipe pipe;
    QString picture = QStringLiteral("<img src=\"%1\">").arg(pipe.path);
    QString bold = QStringLiteral("<b>Bold</b> & Co");
};

QString withoutBreaks(QString text) { return text.remove(QChar(0x200B)); }

TEST_F(PlainText, ATooltipShowsItsTextAsWritten) {
    const QString texts[] = {picture, bold, QStringLiteral("two  spaces\nand a line"),
                             QStringLiteral("a < b && c > d"), QStringLiteral("&amp; stays")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(test::tipShows(plainTip(text)), text);
    }
    EXPECT_TRUE(plainTip({}).isEmpty());  // no tooltip at all

    // Shown as the pointer rests on a widget: Qt's own tooltip window draws it.
    QWidget holder;
    holder.resize(200, 40);
    holder.show();
    QToolTip::showText(holder.mapToGlobal(QPoint(10, 10)), plainTip(picture), &holder);
    QLabel* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = qobject_cast<QLabel*>(top);
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->grab().isNull());
    QToolTip::hideText();
}

TEST_F(PlainText, AShortenedNameShowsWholeInItsTooltip) {
    ElidedLabel name;
    name.resize(60, 20);
    name.setName(picture + QStringLiteral(" and more"));
    name.show();
    ASSERT_TRUE(name.shortened());
    EXPECT_EQ(test::tipShows(name.toolTip()), picture + QStringLiteral(" and more"));
    EXPECT_FALSE(name.grab().isNull());
}

// Every text of an alert, the informative one given after the box was dressed too.
TEST_F(PlainText, AnAlertShowsEachOfItsTextsAsWritten) {
    QMessageBox box;
    box.setText(picture);
    EmberAlert::dress(box);
    box.setInformativeText(bold + QStringLiteral(" ") + picture);
    box.setDetailedText(picture);
    box.show();
    QApplication::processEvents();
    const auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(withoutBreaks(text->text()), picture);
    EXPECT_EQ(withoutBreaks(informative->text()), bold + QStringLiteral(" ") + picture);
    EXPECT_FALSE(box.grab().isNull());
}

// A name with no space longer than a line gets breaks, but never inside a character as drawn:
// half an emoji, or a vowel sign parted from its letter, would show as a box or a dotted circle.
TEST_F(PlainText, ALongWordBreaksOnlyBetweenWholeCharacters) {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");      // a pair of UTF-16 halves
    const QString thai = QString::fromUtf8("\xE0\xB8\x81\xE0\xB8\xB5");  // a letter and its vowel
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    const QString texts[] = {QStringLiteral("a") + smile.repeated(40), smile.repeated(40),
                             QStringLiteral("k") + thai.repeated(40), flag.repeated(40),
                             QStringLiteral("x").repeated(95)};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString breaks = EmberAlert::breakable(text);
        EXPECT_NE(breaks, text);
        QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
        int at = 0;
        for (const QChar c : breaks) {
            if (c == QChar(0x200B)) {
                whole.setPosition(at);
                EXPECT_TRUE(whole.isAtBoundary()) << "a break at " << at;
            } else {
                ++at;
            }
        }
        EXPECT_EQ(withoutBreaks(breaks), text);
    }
}

}  // namespace plaintexttest
}  // namespace
}  // namespace kestrova
