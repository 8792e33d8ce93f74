#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <vector>

#include "TestSupport.h"
#include "ui/SheetFrame.h"
#include "ui/SheetQueue.h"

namespace kestrova {
namespace {
namespace sheetqueuetest {

std::vector<QDialog*> shownOver(QWidget& window) {
    std::vector<QDialog*> shown;
    for (auto* dialog : window.findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            shown.push_back(dialog);
        }
    }
    return shown;
}

// Sheets asked for together over one window come up one at a time, in the order asked,
// each once the one before has closed; a sheet deleted while it waits is skipped.
TEST(SheetQueue, SheetsAskedForTogetherOpenOneAtATime) {
    QWidget window;
    auto* content = new QWidget(&window);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* settings = new SheetFrame(QStringLiteral("Settings"), nullptr, content);
    auto* week = new SheetFrame(QStringLiteral("Week"), nullptr, content);
    QPointer<SheetFrame> gone = new SheetFrame(QStringLiteral("Gone"), nullptr, content);
    auto* last = new SheetFrame(QStringLiteral("Last"), nullptr, content);
    for (QDialog* sheet : std::initializer_list<QDialog*>{settings, week, gone, last}) {
        SheetQueue::present(sheet);
    }
    EXPECT_EQ(shownOver(window), std::vector<QDialog*>{settings});
    EXPECT_EQ(settings->windowModality(), Qt::WindowModal);
    EXPECT_EQ(SheetQueue::waiting(&window), 3);

    settings->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return week->isVisible(); }));
    EXPECT_EQ(shownOver(window), std::vector<QDialog*>{week});
    delete gone.data();
    week->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return last->isVisible(); }));
    EXPECT_EQ(shownOver(window), std::vector<QDialog*>{last});
    EXPECT_EQ(SheetQueue::waiting(&window), 0);
}

// An alert asked for by the window while a sheet is up goes over that sheet, modal to
// it, titled and in the kit's dark colours; a sheet asked for meanwhile waits for both.
TEST(SheetQueue, AnAlertGoesOverTheFrontSheet) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sheet = new SheetFrame(QStringLiteral("Settings"), nullptr, &window);
    SheetQueue::present(sheet);
    QPointer<QMessageBox> box = new QMessageBox(&window);
    box->setText(QStringLiteral("Remove from Kestrova?"));
    SheetQueue::alert(box);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), sheet);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->windowTitle(), "Remove from Kestrova?");
    EXPECT_EQ(box->palette().color(QPalette::Window), Ember::ground());
    EXPECT_EQ(SheetQueue::front(&window), box.data());

    auto* next = new SheetFrame(QStringLiteral("Week"), nullptr, &window);
    SheetQueue::present(next);
    EXPECT_FALSE(next->isVisible());
    box->done(QMessageBox::Ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); })) << "deleted once closed";
    EXPECT_FALSE(next->isVisible()) << "the sheet under the alert is still up";
    sheet->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->isVisible(); }));
}

// A sheet closed under its alert (Done pressed through the accessibility interface)
// answers the alert first: its asker hears the box finish instead of losing it.
TEST(SheetQueue, AnAlertClosesWithItsSheet) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sheet = new SheetFrame(QStringLiteral("Settings"), nullptr, &window);
    SheetQueue::present(sheet);
    QPointer<QMessageBox> box = new QMessageBox(&window);
    box->setText(QStringLiteral("Saved"));
    bool answered = false;
    QObject::connect(box, &QMessageBox::finished, &window, [&] { answered = true; });
    SheetQueue::alert(box);
    sheet->dismiss();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }));
}

// A window that goes (the program quitting) with a sheet up and another waiting takes
// both with it, cleanly: the queue reads nothing of a dialog on its way out.
TEST(SheetQueue, AWindowGoesCleanlyWithASheetWaiting) {
    auto* window = new QWidget;
    auto* content = new QWidget(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* settings = new SheetFrame(QStringLiteral("Settings"), nullptr, content);
    QPointer<SheetFrame> week = new SheetFrame(QStringLiteral("Week"), nullptr, content);
    SheetQueue::present(settings);
    SheetQueue::present(week);
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Saved"),
                                                QStringLiteral("Saved"), QMessageBox::Ok, window);
    SheetQueue::alert(box);
    ASSERT_TRUE(settings->isVisible());
    ASSERT_EQ(SheetQueue::waiting(window), 1);
    delete window;
    EXPECT_TRUE(week.isNull());
    EXPECT_TRUE(box.isNull());
    // What the sheets' going left queued finds no one.
    QCoreApplication::sendPostedEvents();
}

}  // namespace sheetqueuetest
}  // namespace
}  // namespace kestrova
