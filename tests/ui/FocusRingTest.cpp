// The kit's focus ring shows only where the keyboard moved the focus: not after a click,
// nor where the focus lands when a click hides the control that had it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ui/Ember.h"
#include "ui/FocusRing.h"

namespace kestrova {
namespace {
namespace focusringtest {

TEST(FocusRing, ShowsAfterTabOnlyNotWhereAClickLeftTheFocus) {
    FocusRing::watch();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* opens = new QPushButton(QStringLiteral("Activity log"));
    auto* done = new QPushButton(QStringLiteral("Done"));
    auto* other = new QPushButton(QStringLiteral("Other"));
    for (QPushButton* button : {opens, done, other}) {
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
    }
    // The click replaces the page: the control under the pointer goes, and Qt hands its
    // focus on to the next control "as if by Tab".
    QObject::connect(opens, &QPushButton::clicked, opens, &QWidget::hide);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    opens->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(opens, Qt::LeftButton);
    ASSERT_TRUE(done->hasFocus());
    EXPECT_FALSE(FocusRing::showsOn(*done));
    QCoreApplication::processEvents();

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(other->hasFocus());
    EXPECT_TRUE(FocusRing::showsOn(*other));
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(FocusRing::showsOn(*other));
    EXPECT_FALSE(FocusRing::showsOn(*done));
}

// A dialog coming up gives its first control the focus with no key pressed: no ring.
TEST(FocusRing, NoneOnTheControlADialogOpensOn) {
    FocusRing::watch();
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    auto* first = new QPushButton(QStringLiteral("First"));
    first->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(first);
    column->addWidget(new QPushButton(QStringLiteral("Second")));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(FocusRing::showsOn(*first));
}

// Tab in a window whose only control already holds the focus moves nothing, yet the
// keyboard is in use: the ring shows there.
TEST(FocusRing, ShowsAfterTabOnTheOnlyControl) {
    FocusRing::watch();
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    auto* only = new QPushButton(QStringLiteral("Start"));
    only->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(only);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(only->hasFocus());
    ASSERT_FALSE(FocusRing::showsOn(*only));
    QTest::keyClick(only, Qt::Key_Tab);
    ASSERT_TRUE(only->hasFocus());
    EXPECT_TRUE(FocusRing::showsOn(*only));
    QTest::mouseClick(only, Qt::LeftButton);
    EXPECT_FALSE(FocusRing::showsOn(*only));
}

// On a fill near the amber the ring turns dark; drawn on the control's very edge it would
// read as the control shrinking, so a band of the fill stays outside it.
TEST(FocusRing, ShowsAsARingOnEveryFill) {
    struct Case {
        const char* fill;
        QColor fillColor;
        QColor edge;  // just inside the control's edge
        QColor ring;  // two pixels further in
    };
    const Case cases[] = {
        {"dark card", Ember::ground(), Ember::amber(), Ember::ground()},
        {"ember capsule", Ember::ember(), Ember::ember(), Ember::ground()},
        {"amber segment", Ember::amber(), Ember::amber(), Ember::ground()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), c.fillColor);
            FocusRing::paint(painter, QRectF(image.rect()), 6, c.fillColor);
        }
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
                   std::abs(a.blue() - b.blue()) < 24;
        };
        EXPECT_TRUE(near(image.pixelColor(30, 0), c.edge)) << image.pixelColor(30, 0).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(30, 2), c.ring)) << image.pixelColor(30, 2).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(30, 15), c.fillColor));
    }
}

}  // namespace focusringtest
}  // namespace
}  // namespace kestrova
