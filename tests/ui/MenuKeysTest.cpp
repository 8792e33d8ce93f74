// A control's menu under real key and pointer events: opened from the keys it starts on
// its first item and the item the keys reach wears the kit's ring; the pointer's item
// keeps the ember fill and no ring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "ui/Ember.h"
#include "ui/EmberMenus.h"
#include "ui/FocusRing.h"
#include "ui/MenuKeys.h"

namespace kestrova {
namespace {
namespace menukeystest {

// Opens its two-item menu where a context menu event asks, and keeps its own ring, as a
// sidebar row does.
class Owner final : public QWidget {
public:
    Owner() {
        setFocusPolicy(Qt::StrongFocus);
        resize(300, 200);
    }
    QPointer<QMenu> menu;
    FocusRing ring;

protected:
    void focusInEvent(QFocusEvent* event) override { ring.follow(*event); }
    void focusOutEvent(QFocusEvent* event) override { ring.follow(*event); }
    void contextMenuEvent(QContextMenuEvent* event) override {
        menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(EmberMenus::menuStyleSheet());
        menu->addAction(QStringLiteral("Also hold it in the Anchor"));
        menu->addAction(QStringLiteral("Open its rule"));
        menu->popup(event->globalPos());
    }
};

bool near(QColor one, QColor other, int within) {
    return std::abs(one.red() - other.red()) <= within &&
           std::abs(one.green() - other.green()) <= within &&
           std::abs(one.blue() - other.blue()) <= within;
}

// Amber pixels along the inside of the menu's current item, as the menu draws it.
int ringPixels(QMenu& menu) {
    if (menu.activeAction() == nullptr) {
        return 0;
    }
    const QImage picture = menu.grab().toImage();
    const QRect item = menu.actionGeometry(menu.activeAction());
    int count = 0;
    for (int y = item.top(); y <= item.bottom(); ++y) {
        for (int x = item.left(); x <= item.right(); ++x) {
            const int inside =
                std::min({x - item.left(), item.right() - x, y - item.top(), item.bottom() - y});
            count += inside < 3 && near(picture.pixelColor(x, y), Ember::amber(), 40) ? 1 : 0;
        }
    }
    return count;
}

int enough(const QMenu& menu) {
    const QRect item = menu.actionGeometry(menu.activeAction());
    return (item.width() + item.height()) / 2;
}

QColor fillOfCurrent(QMenu& menu) {
    const QRect item = menu.actionGeometry(menu.activeAction());
    return menu.grab().toImage().pixelColor(item.left() + 5, item.center().y());
}

TEST(MenuKeys, TheKeysCurrentItemWearsTheRingThePointersTheEmberFill) {
    MenuKeys::watch();
    struct Case {
        const char* opened;
        bool byKeys;
    };
    for (const Case& c : {Case{"Shift+F10", true}, Case{"right click", false}}) {
        SCOPED_TRACE(c.opened);
        Owner owner;
        owner.show();
        QApplication::setActiveWindow(&owner);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        // The window handed it the focus as it came up; Tab brings it again.
        owner.clearFocus();
        owner.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(owner.ring.shows(owner));
        if (c.byKeys) {
            QTest::keyClick(&owner, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QTest::mouseClick(owner.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.menu && owner.menu->isVisible(); }));
        QMenu& menu = *owner.menu;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QList<QAction*> items = menu.actions();
        if (!c.byKeys) {
            EXPECT_FALSE(MenuKeys::keyed(menu));
            EXPECT_EQ(menu.activeAction(), nullptr) << "the pointer chooses no item by itself";
            menu.close();
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.activeAction() == items[0]; }))
            << "a menu the keys opened starts on its first item";
        EXPECT_TRUE(MenuKeys::keyed(menu));
        EXPECT_GE(ringPixels(menu), enough(menu)) << "the first item";

        QTest::keyClick(&menu, Qt::Key_Down);
        ASSERT_EQ(menu.activeAction(), items[1]);
        EXPECT_GE(ringPixels(menu), enough(menu)) << "the item Down reached";
        EXPECT_FALSE(near(fillOfCurrent(menu), Ember::ember(), 40))
            << "a quiet fill under the ring";

        // The pointer takes the menu back: its item has the ember fill, and no ring.
        QTest::mouseMove(&menu, menu.actionGeometry(items[0]).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.activeAction() == items[0]; }));
        EXPECT_FALSE(MenuKeys::keyed(menu));
        EXPECT_LT(ringPixels(menu), enough(menu));
        EXPECT_TRUE(near(fillOfCurrent(menu), Ember::ember(), 24))
            << fillOfCurrent(menu).name().toStdString();

        // Escape hands the keys back to the control, its ring as it was.
        QTest::keyClick(&menu, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.menu.isNull(); }));
        EXPECT_TRUE(owner.ring.shows(owner));
    }
}

}  // namespace menukeystest
}  // namespace
}  // namespace kestrova
