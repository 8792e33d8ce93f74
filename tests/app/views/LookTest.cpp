// The program's one start-up of its look, on the real widgets: a row's context menu, a
// tooltip, alerts with text buttons only, and the kit's thin scroll bar in every screen that
// scrolls. The look is taken for each test and the stock one given back after it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <memory>

#include "../../ui/TestSupport.h"
#include "../model/ModelFixture.h"
#include "FitCheck.h"
#include "adding/AddSheetDriver.h"
#include "app/views/detail/RecordSection.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/home/HomeToolbar.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/list/RulesList.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/PreviewShow.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/Ember.h"
#include "ui/EmberAlert.h"
#include "ui/EmberLook.h"
#include "ui/GhostButton.h"
#include "ui/AddChoicePopover.h"
#include "ui/FocusRing.h"
#include "ui/OverlayScrollBar.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {
namespace {
namespace looktest {

using testing::app;
using testing::rule;
using testing::uuid;

// The stock look before, given back after: the other suites in this process draw on it.
class StockLookAfter {
public:
    StockLookAfter()
        : palette_(QApplication::palette()),
          font_(QApplication::font()),
          tipPalette_(QToolTip::palette()),
          tipFont_(QToolTip::font()),
          style_(QApplication::style()->name()) {}
    ~StockLookAfter() {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
        QToolTip::setPalette(tipPalette_);
        QToolTip::setFont(tipFont_);
    }

private:
    QPalette palette_;
    QFont font_;
    QPalette tipPalette_;
    QFont tipFont_;
    QString style_;
};

double luma(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qGray(image.pixel(x, y));
        }
    }
    return sum / std::max(1, image.width() * image.height());
}

// Each line of the alert's text shows whole inside the box: wrapped, as tall as its lines
// at its width.
void expectAlertWhole(const QMessageBox& box) {
    const QRect inBox = box.rect();
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        const QRect placed(label->mapTo(&box, QPoint(0, 0)), label->size());
        EXPECT_TRUE(inBox.contains(placed)) << label->text().toStdString();
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        } else {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width())
                << label->text().toStdString();
        }
    }
}

// Every size a window takes from now on.
class ResizesAfter final : public QObject {
public:
    explicit ResizesAfter(QWidget& window) { window.installEventFilter(this); }
    const QList<QSize>& sizes() const { return sizes_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            sizes_.append(static_cast<QWidget*>(watched)->size());
            if (!event->spontaneous()) {
                given_.append(sizes_.back());
            }
        }
        return false;
    }
    // The sizes the program gave it, not the window manager's answers.
    const QList<QSize>& given() const { return given_; }

private:
    QList<QSize> sizes_;
    QList<QSize> given_;
};

// The size a window had as its native window was made.
class SizeMadeAt final : public QObject {
public:
    explicit SizeMadeAt(QWidget& window) { window.installEventFilter(this); }
    QSize size() const { return size_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange && !size_.isValid()) {
            size_ = static_cast<QWidget*>(watched)->size();
        }
        return false;
    }

private:
    QSize size_;
};

class Look : public testing::ModelTest {
protected:
    Look() { EmberLook::apply(); }

    // The home of an onboarded user holding `state`, shown at `size`.
    std::unique_ptr<RootView> showHome(const SharedState& state, QSize size = {1000, 700}) {
        defaults.set(AppModel::onboardedKey, true);
        make(state);
        auto root = std::make_unique<RootView>(*model, notifications);
        root->resize(size);
        root->show();
        return root;
    }

    StockLookAfter stock;
};

// A sidebar row's menu: the kit's ground and cream text, the body face, whatever the
// desktop's own menus look like.
TEST_F(Look, ARowsContextMenuIsDark) {
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2)};
    const auto root = showHome(state);
    QApplication::processEvents();
    std::unique_ptr<QMenu> menu(root->home()->rulesList()->makeMenu(uuid(1)));
    ASSERT_NE(menu, nullptr);
    menu->popup(root->mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    EXPECT_EQ(menu->palette().color(QPalette::Window), Ember::ground());
    EXPECT_EQ(menu->palette().color(QPalette::WindowText), Ember::cream());
    EXPECT_EQ(menu->font().family(), QStringLiteral("Onest"));
    const QImage picture = menu->grab().toImage();
    picture.save(QDir(test::renderDirectory()).filePath(QStringLiteral("look-context-menu.png")));
    EXPECT_LT(luma(picture), 80);
}

// The record's numbers are set in the numerals face from the window's first paint.
TEST_F(Look, TheRecordsNumbersAreInTheNumeralsFaceFromTheFirstPaint) {
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2)};
    state.runtime.days["2026-12-14"].targets[uuid(1).text()].shieldedMinutes = 45;
    const auto root = showHome(state);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    RecordSection* record = nullptr;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        record = record != nullptr ? record : dynamic_cast<RecordSection*>(widget);
    }
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->isVisible());
    int numbers = 0;
    for (const QLabel* value : record->values()) {
        if (value->text().contains(QRegularExpression(QStringLiteral("\\d")))) {
            ++numbers;
            EXPECT_EQ(QFontInfo(value->font()).family(), QStringLiteral("Geist Mono"))
                << value->text().toStdString();
        }
    }
    EXPECT_GT(numbers, 0);
}

TEST_F(Look, TooltipsAreDark) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), Ember::ground());
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), Ember::cream());
    QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("Settings"), &owner);
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible()) {
                tip = widget;
            }
        }
        return tip != nullptr;
    }));
    const QImage picture = tip->grab().toImage();
    picture.save(QDir(test::renderDirectory()).filePath(QStringLiteral("look-tooltip.png")));
    EXPECT_LT(luma(picture), 90);
    EXPECT_EQ(tip->font().family(), QStringLiteral("Onest"));
    QToolTip::hideText();
}

// Alerts carry text buttons only: no stock picture beside the message or on a button,
// whether made as the screens make them or as a stock warning with standard buttons.
TEST_F(Look, AlertsHaveTextButtonsOnly) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    struct Case {
        const char* name;
        bool dressed;
    };
    for (const Case c : {Case{"dressed", true}, Case{"stock", false}}) {
        SCOPED_TRACE(c.name);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Something went wrong"),
                        QStringLiteral("This loosens your rules, so it takes effect in 24 hours, "
                                       "on Tuesday at 10:00 AM. Until then the rule in force "
                                       "stays as it is."),
                        QMessageBox::Ok | QMessageBox::Cancel, &window);
        if (c.dressed) {
            EmberAlert::dress(box);
        }
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_TRUE(box.iconPixmap().isNull());
        ASSERT_EQ(box.buttons().size(), 2);
        for (QAbstractButton* button : box.buttons()) {
            EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
            EXPECT_FALSE(button->text().isEmpty());
        }
        EXPECT_EQ(box.palette().color(QPalette::Window), Ember::ground());
        const QImage picture = box.grab().toImage();
        picture.save(QDir(test::renderDirectory())
                         .filePath(QStringLiteral("look-alert-%1.png").arg(QLatin1String(c.name))));
        EXPECT_LT(luma(picture), 90);
        // The long confirmation reads as a paragraph, not a column four lines deep per
        // sentence.
        EXPECT_GE(box.width(), 380);
    }
}

// An alert's text wraps and shows whole at the box's size, one sentence or two, short or
// long, with or without a line under it; nothing of it stands outside the box.
TEST_F(Look, AlertsWrapAndShowTheirWholeText) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    struct Case {
        const char* title;
        const char* text;
        const char* more;
    };
    const Case cases[] = {
        {"Something went wrong",
         "Could not change the watchdog. Your session's startup services (systemd --user) have "
         "the final say.",
         ""},
        {"", "This is not a Kestrova setup file, or it has been edited into something else.", ""},
        {"", "Remove from Kestrova?", ""},
        {"Saved", "Saved", "Applied immediately."},
        {"Link this computer",
         "The sync folder did not take the change, so nothing changed. Try again once it is "
         "back.",
         "The anchor is down. Scan your tag to release it, and then any device of yours can "
         "change it again."},
        {"", "Averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryvery"
             "veryveryveryveryveryverylongword", ""},
        // A file name of 235 characters with no space: it wraps inside the screen.
        {"Restore from a file",
         "\u201Ckestrova-setup-with-a-name-that-goes-on-and-on-without-any-space-at-all-"
         "because-someone-typed-it-that-way-on-purpose-to-see-what-happens-to-the-alert-"
         "when-nothing-can-break-the-line-anywhere-in-its-whole-length-2026-12-17-reviewed.json\u201D "
         "could not be read.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(c.title),
                                    QString::fromUtf8(c.text), QMessageBox::Ok, &window);
        box->setInformativeText(QString::fromUtf8(c.more));
        SizeMadeAt made(*box);
        SheetQueue::alert(box);
        // Sized once, before it is mapped: a window resized after that (even shrunk and
        // grown back) leaves some window managers with a frame of the other size.
        ResizesAfter resizes(*box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QCoreApplication::processEvents();
        expectAlertWhole(*box);
        EXPECT_EQ(resizes.sizes(), QList<QSize>{});
        // Nor resized between: its window is made at the size it shows at.
        EXPECT_EQ(made.size(), box->size());
        // No run of its text wider than its line.
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_LE(label->minimumSizeHint().width(), label->width())
                    << label->text().toStdString();
            }
        }
        box->grab().save(QDir(test::renderDirectory()).filePath(QStringLiteral("look-alert-fit.png")));
        box->close();
    }
}

// An alert stands centred over the window it speaks for, not where the window manager puts
// a window of its own accord (jwm: the screen's top-left corner), and again when it is shown
// once more after the window moved.
TEST_F(Look, AlertsStandCentredOverTheirWindow) {
    // Room about the window on every side for the alert, at any scale.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(screen.x() + screen.width() / 3, screen.y() + screen.height() / 4,
                       screen.width() / 2, screen.height() / 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"),
                        QStringLiteral("The store could not be saved."), QMessageBox::Ok, &window);
    SheetQueue::alert(box);
    // Near the centre, not at it: a window's frame, and so its centre, moves by a title bar
    // when the window manager frames it, which may be after the alert was placed.
    const int slack = std::min(window.width(), window.height()) / 4;
    const auto offCentre = [&] {
        return box->frameGeometry().center() - window.frameGeometry().center();
    };
    const auto centred = [&] {
        const QPoint off = offCentre();
        return box->isVisible() && std::abs(off.x()) <= slack && std::abs(off.y()) <= slack;
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_TRUE(QTest::qWaitFor(centred)) << "off by " << offCentre().x() << "," << offCentre().y();

    box->hide();
    const QPoint place = screen.topLeft() + QPoint(screen.width() / 8, screen.height() / 8);
    window.move(place);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window.pos() - place).manhattanLength() <= slack; }));
    box->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_TRUE(QTest::qWaitFor(centred))
        << "shown again, off by " << offCentre().x() << "," << offCentre().y();
    box->reject();
}

// The confirmation a user asks for right after adding an application through the toolbar's
// + Add and its sheet: it shows its title and both buttons whole, at the kit's width.
TEST_F(Look, AlertsAskedRightAfterAnAddThroughTheSheetShowWhole) {
    catalogue.setApplications(
        {{"org.example.Editor", "Editor", "/apps/editor.desktop", "", {"editor"}}});
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    const auto root = showHome(state, {1100, 720});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    HomeView& home = *root->home();
    QTest::mouseClick(home.toolbar()->addButton(), Qt::LeftButton);
    ASSERT_NE(home.addChoice(), nullptr);
    QTest::mouseClick(home.addChoice()->row(AddChoice::application), Qt::LeftButton);
    auto* sheet = dynamic_cast<AddAppSheet*>(home.sheet());
    ASSERT_NE(sheet, nullptr);
    testing::waitForApps(*sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    testing::click(*sheet, "org.example.Editor");

    // At once, as the editor opens on what was added.
    RuleEditor* editor = nullptr;
    GhostButton* remove = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (RuleEditor* shown : root->findChildren<RuleEditor*>()) {
            for (GhostButton* button : shown->findChildren<GhostButton*>()) {
                if (button->isVisible() &&
                    button->text() == QStringLiteral("Remove from Kestrova")) {
                    editor = shown;
                    remove = button;
                }
            }
        }
        return remove != nullptr;
    }));
    QTest::mouseClick(remove, Qt::LeftButton);
    QMessageBox* box = editor->dialog();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QCoreApplication::processEvents();
    box->grab().save(
        QDir(test::renderDirectory()).filePath(QStringLiteral("look-alert-after-add.png")));
    expectAlertWhole(*box);
    EXPECT_GE(box->width(), 380);
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0]->geometry().intersects(buttons[1]->geometry()));
    for (const QAbstractButton* button : buttons) {
        EXPECT_TRUE(box->rect().contains(QRect(button->mapTo(box, QPoint(0, 0)), button->size())))
            << button->text().toStdString();
    }
    box->reject();
}

// An error shown while the last one is still up: the alert takes its new words at the one
// size that fits them, with no other size on the way, and is read as written.
TEST_F(Look, AlertsGivenNewWordsTakeOneSizeForThem) {
    SharedState state;
    const auto root = showHome(state);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    model->setLastError("The store could not be saved.");
    QMessageBox* box = root->alert();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QCoreApplication::processEvents();

    const QString longName =
        QStringLiteral("kestrova-setup-with-a-name-that-goes-on-and-on-without-any-space-at-all-"
                       "because-someone-typed-it-that-way-on-purpose.json");
    const QString errors[] = {
        QStringLiteral("Could not change the watchdog. Your session's startup services "
                       "(systemd --user) have the final say."),
        QStringLiteral("\u201C%1\u201D could not be read.").arg(longName),
        QStringLiteral("Again."),
    };
    for (const QString& error : errors) {
        SCOPED_TRACE(error.toStdString());
        ResizesAfter resizes(*box);
        model->setLastError(error.toStdString());
        QCoreApplication::processEvents();
        ASSERT_EQ(root->alert(), box);
        // One size given, the one that fits; the window manager's answer to the last
        // words' size may still come in, and the box goes back to it.
        ASSERT_FALSE(resizes.given().isEmpty());
        const QSize fitted = resizes.given().back();
        for (const QSize& given : resizes.given()) {
            EXPECT_EQ(given, fitted);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->size() == fitted; }));
        expectAlertWhole(*box);
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->accessibleName().isEmpty() || label->accessibleName() == error)
            << label->accessibleName().toStdString();
    }
    box->reject();
}

// The window as its content shows in it: the window itself, or its viewport when the
// whole window scrolls.
QRect windowRoom(const QWidget& top) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(&top)) {
        return {area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size()};
    }
    return {top.mapToGlobal(QPoint(0, 0)), top.size()};
}

// The viewport of the area that scrolls `widget` inside the window, if one does: it cuts a
// list's row at its edge on purpose, but never another control.
const QWidget* scrollingViewport(const QWidget& widget, const QWidget& top) {
    for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &top;
         up = up->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area != nullptr && area != &top && area->viewport() == up) {
            return up;
        }
    }
    return nullptr;
}

// Every render kestrova-screens lists, made as it makes them at its default size: each
// visible label shows its text whole (wrapped, as tall as its lines), no label or control
// stands outside the window, no control is cut by the edge of an area that scrolls, unless
// it is scrolled wholly out of view, no row runs past its list across, and every button has
// a name.
TEST_F(Look, EveryRenderAtItsDefaultSizeShowsItsTextWholeAndItsControlsInside) {
    for (const ScreenPreview& preview : screenPreviews()) {
        SCOPED_TRACE(preview.name);
        const PreviewShow shown = showPreview(preview);
        shown.settle();
        QWidget& screen = *shown.screen;
        for (QWidget* child : screen.findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&screen) || child->isWindow() || child->width() <= 0 ||
                child->height() <= 0) {
                continue;
            }
            const auto* label = qobject_cast<const QLabel*>(child);
            const bool control = qobject_cast<QAbstractButton*>(child) != nullptr ||
                                 child->focusPolicy() != Qt::NoFocus;
            if ((label == nullptr || label->text().isEmpty()) && !control) {
                continue;
            }
            const auto* button = qobject_cast<const QAbstractButton*>(child);
            // Every button says what it does to a screen reader.
            if (button != nullptr) {
                EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty())
                    << child->metaObject()->className() << " at " << child->x() << ","
                    << child->y() << " has no accessible name";
            }
            const QString name = label != nullptr    ? label->text()
                                 : button != nullptr ? button->text() + child->accessibleName()
                                                     : child->accessibleName();
            const std::string what =
                name.toStdString() + " (" + child->metaObject()->className() + ")";
            // Whole, or wholly scrolled out of sight: never cut by the window's edge, nor a
            // control by a scrolling area's.
            const QRect placed(child->mapToGlobal(QPoint(0, 0)), child->size());
            const QWidget* viewport = scrollingViewport(*child, screen);
            const QRect room = viewport == nullptr
                                   ? windowRoom(screen)
                                   : QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
            // A list's row spans most of the list's width; it scrolls out of sight up and
            // down, never across: no row is wider than its list.
            const bool row = viewport != nullptr && placed.width() * 4 >= room.width() * 3;
            if (viewport == nullptr || (control && !row)) {
                EXPECT_TRUE(room.contains(placed) || !room.intersects(placed)) << what;
            } else if (room.intersects(placed)) {
                EXPECT_TRUE(placed.left() >= room.left() && placed.right() <= room.right())
                    << what << " runs past its list across";
            }
            if (label != nullptr) {
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
                } else if (label->textFormat() != Qt::RichText && label->pixmap().isNull()) {
                    const QSize need = label->fontMetrics().size(0, label->text());
                    EXPECT_LE(need.width(), label->contentsRect().width() + 1) << what;
                    EXPECT_LE(need.height(), label->contentsRect().height() + 1) << what;
                }
            }
        }
    }
}

// How many pixels round `control` change clearly between holding the keyboard's focus and
// not: the ring as the eye finds it, on whatever fill the control has.
int ringPixels(QWidget& window, QWidget& control) {
    const QRect box = QRect(control.mapTo(&window, QPoint(0, 0)), control.size())
                          .adjusted(-4, -4, 4, 4)
                          .intersected(window.rect());
    const auto picture = [&] {
        QImage image(box.size(), QImage::Format_ARGB32);
        image.fill(Ember::ground());
        window.render(&image, QPoint(), QRegion(box));
        return image;
    };
    const QImage focused = picture();
    control.clearFocus();
    const QImage plain = picture();
    control.setFocus(Qt::TabFocusReason);
    int changed = 0;
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            const QRgb one = focused.pixel(x, y);
            const QRgb other = plain.pixel(x, y);
            const int apart = std::max({std::abs(qRed(one) - qRed(other)),
                                        std::abs(qGreen(one) - qGreen(other)),
                                        std::abs(qBlue(one) - qBlue(other))});
            changed += apart >= 64 ? 1 : 0;
        }
    }
    return changed;
}

// Tab over every screen kestrova-screens lists (the main window and each sheet): every
// control it lands on draws the kit's ring, visibly on its own fill; no scroll area takes
// the focus for itself, save a list that holds it on its current row; and in the rule
// editor Tab reaches the windows' times before the button that removes the rule.
TEST_F(Look, TabFindsAVisibleRingOnEveryControlOfEveryScreen) {
    FocusRing::watch();
    for (const ScreenPreview& preview : screenPreviews()) {
        SCOPED_TRACE(preview.name);
        const PreviewShow shown = showPreview(preview);
        shown.settle();
        QWidget& screen = *shown.screen;
        QApplication::setActiveWindow(&screen);
        if (!QTest::qWaitForWindowActive(&screen)) {
            ADD_FAILURE() << "the window did not become active";
            continue;
        }
        std::vector<QWidget*> order;
        for (int step = 0; step < 120; ++step) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from != nullptr ? from : &screen, Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* focused = QApplication::focusWidget();
            if (focused != nullptr && !order.empty() && focused == order.back()) {
                continue;  // a time field's sections take Tab first
            }
            if (focused == nullptr || !screen.isAncestorOf(focused) ||
                std::find(order.begin(), order.end(), focused) != order.end()) {
                break;
            }
            order.push_back(focused);
            const auto* list = qobject_cast<QAbstractItemView*>(focused);
            if (list != nullptr ? !list->currentIndex().isValid()
                                : qobject_cast<QAbstractScrollArea*>(focused) != nullptr ||
                                      test::isListViewport(*focused)) {
                ADD_FAILURE() << test::describe(*focused) << " takes the focus for itself";
                continue;
            }
            const int ring = ringPixels(screen, *focused);
            EXPECT_GE(ring, (focused->width() + focused->height()) / 2)
                << test::describe(*focused) << " at Tab " << step << " shows no ring";
        }
        if (preview.name == "rule-editor") {
            const auto at = [&](auto matches) {
                return std::find_if(order.begin(), order.end(), matches) - order.begin();
            };
            // A time field's edit holds its focus.
            const auto time = at([](QWidget* w) {
                return w->inherits("QAbstractSpinBox") ||
                       (w->parentWidget() != nullptr &&
                        w->parentWidget()->inherits("QAbstractSpinBox"));
            });
            const auto remove = at([](QWidget* w) {
                auto* button = qobject_cast<QAbstractButton*>(w);
                return button != nullptr && button->text().contains(QStringLiteral("Remove from"));
            });
            EXPECT_LT(time, std::ptrdiff_t(order.size()));
            EXPECT_LT(time, remove);
        }
    }
}

// Every screen whose content runs past its height scrolls with the kit's thin bar laid
// over its edge: no stock bar, no trough taking a column of the cards' margin.
TEST_F(Look, EveryScreenThatScrollsHasTheThinBar) {
    int scrolling = 0;
    for (const ScreenPreview& preview : screenPreviews()) {
        SCOPED_TRACE(preview.name);
        PreviewModel previewModel(preview.state ? preview.state() : PreviewModel::sample(),
                                  preview.onboarded);
        std::unique_ptr<QWidget> screen(preview.make(previewModel));
        // Shorter than its first size, so more of it scrolls.
        const QSize size = preview.sizes.front();
        screen->resize(size.width(), std::min(size.height(), 420));
        screen->show();
        QApplication::processEvents();
        for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>()) {
            if (!area->isVisibleTo(screen.get())) {
                continue;
            }
            EXPECT_FALSE(area->verticalScrollBar()->isVisibleTo(area))
                << area->metaObject()->className() << " shows the stock bar";
            EXPECT_FALSE(area->horizontalScrollBar()->isVisibleTo(area));
            if (area->verticalScrollBar()->maximum() == 0) {
                continue;
            }
            ++scrolling;
            std::vector<OverlayScrollBar*> thin;
            for (QScrollBar* bar : area->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
                if (auto* overlay = dynamic_cast<OverlayScrollBar*>(bar)) {
                    thin.push_back(overlay);
                }
            }
            ASSERT_EQ(thin.size(), 1U) << area->metaObject()->className();
            EXPECT_TRUE(thin.front()->isVisibleTo(area));
            EXPECT_LE(thin.front()->width(), OverlayScrollBar::thickness);
            // No column given up to a bar: only the page's own sides, alike left and right,
            // where it keeps them.
            const QRect port = area->viewport()->geometry();
            EXPECT_EQ(port.left() - area->frameWidth(),
                      area->width() - area->frameWidth() - 1 - port.right());
        }
    }
    EXPECT_GT(scrolling, 5);
}

// The week sheet and the day editor let the ember glow lie behind their content: along the
// scroll area's top edge, beside the cards, the ground above and below is one gradient,
// not the glow cut off by a solid ground.
TEST(GlowBehindSheets, TheWeekAndItsDayShowTheGlowThroughTheirScrollAreas) {
    // The glow at rest: drifting, its slope across the edge changes with the moment drawn.
    const test::MotionGuard still(true);
    for (const char* name : {"week-sheet", "week-sheet-day"}) {
        SCOPED_TRACE(name);
        const auto previews = screenPreviews();
        const auto found = std::find_if(previews.begin(), previews.end(),
                                        [&](const ScreenPreview& one) { return one.name == name; });
        ASSERT_NE(found, previews.end());
        PreviewModel previewModel(found->state ? found->state() : PreviewModel::sample(),
                                  found->onboarded);
        std::unique_ptr<QWidget> screen(found->make(previewModel));
        const QImage picture =
            test::render(*screen, found->sizes.front(), QStringLiteral("look-glow-%1").arg(QLatin1String(name)));
        QAbstractScrollArea* area = nullptr;
        for (QAbstractScrollArea* one : screen->findChildren<QAbstractScrollArea*>()) {
            if (one->isVisibleTo(screen.get())) {
                area = one;
            }
        }
        ASSERT_NE(area, nullptr);
        const QRect box(area->mapTo(screen.get(), QPoint(0, 0)), area->size());
        int largest = 0;
        // The right margin, clear of the cards and of the thin bar.
        for (int x = box.right() - 18; x <= box.right() - 12; ++x) {
            const QRgb above = picture.pixel(x, box.top() - 2);
            const QRgb below = picture.pixel(x, box.top() + 2);
            largest = std::max({largest, std::abs(qRed(above) - qRed(below)),
                                std::abs(qGreen(above) - qGreen(below)),
                                std::abs(qBlue(above) - qBlue(below))});
        }
        EXPECT_LE(largest, 8);
    }
}


}  // namespace looktest
}  // namespace
}  // namespace kestrova::app

