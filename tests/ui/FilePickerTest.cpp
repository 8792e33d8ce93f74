// The kit's own picker, where no desktop portal answers: it never runs a loop of its
// own, and whatever a pick brings stands over the picker's parent once the picker closed.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QAbstractFileIconProvider>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "../platform/StalledMount.h"

#include "platform/qt/PortalFileChooser.h"
#include "ui/FilePicker.h"
#include "ui/SheetFrame.h"
#include "ui/SheetQueue.h"

namespace kestrova {
namespace {
namespace filepickertest {

const QString json = QStringLiteral("JSON (*.json)");

bool portalRuns() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QFileDialog* shownPicker(QWidget& parent) {
    QFileDialog* shown = nullptr;
    (void)QTest::qWaitFor([&] {
        for (auto* dialog : parent.findChildren<QFileDialog*>()) {
            if (dialog->isVisible()) {
                shown = dialog;
            }
        }
        return shown != nullptr;
    });
    return shown;
}

QMessageBox* shownBox(QWidget& within) {
    QMessageBox* shown = nullptr;
    (void)QTest::qWaitFor([&] {
        for (auto* box : within.findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                shown = box;
            }
        }
        return shown != nullptr;
    });
    return shown;
}

// The name typed into the picker's field, as a user picks: Qt's selectFile leaves the
// field as it is while it has the keyboard, which a shown picker's field has.
void selectIn(QFileDialog& picker, const QString& path) {
    if (QWidget* focused = picker.focusWidget()) {
        focused->clearFocus();
    }
    picker.selectFile(path);
}

QAbstractButton* button(QMessageBox& box, const QString& text) {
    for (QAbstractButton* candidate : box.buttons()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (portalRuns()) {
            GTEST_SKIP() << "a desktop portal answers here; the walk on the real program covers it";
        }
        ASSERT_TRUE(folder.isValid());
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        sheet = new SheetFrame(QStringLiteral("Settings"), nullptr, &window);
        SheetQueue::present(sheet);
        ASSERT_TRUE(QTest::qWaitFor([this] { return sheet->isVisible(); }));
    }

    QString existing() {
        const QString path = folder.filePath(QStringLiteral("existing.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
        return path;
    }

    QTemporaryDir folder;
    QWidget window;
    QPointer<SheetFrame> sheet;
    std::optional<QString> chosen;
};

// Saving over a file that exists: the picker closes first, then the question stands over
// the picker's parent; each answer, or the parent closing under it, decides the pick.
TEST_F(FilePickerTest, SavingOverAFileAsksOnceThePickerHasClosed) {
    const QString path = existing();
    const struct {
        const char* name;
        const char* answer;  // a button of the question, or none: the sheet closes
        bool picked;
    } cases[] = {{"replace", "Replace", true}, {"cancel", "Cancel", false}, {"sheet closes", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.reset();
        if (!sheet) {
            sheet = new SheetFrame(QStringLiteral("Settings"), nullptr, &window);
            SheetQueue::present(sheet);
            ASSERT_TRUE(QTest::qWaitFor([this] { return sheet->isVisible(); }));
        }
        FilePicker::saveFile(sheet, QStringLiteral("Download my setup"), json,
                             QStringLiteral("setup.json"),
                             [this](const QString& picked) { chosen = picked; });
        QPointer<QFileDialog> picker = shownPicker(*sheet);
        ASSERT_NE(picker, nullptr);
        selectIn(*picker, path);
        static_cast<QDialog*>(picker.data())->accept();
        EXPECT_FALSE(picker && picker->isVisible());
        QPointer<QMessageBox> question = shownBox(*sheet);
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->text().contains(QStringLiteral("already exists")));
        // Said once, inside the box, and still the alert's name on the accessibility bus.
        EXPECT_EQ(question->windowTitle(), QStringLiteral("Kestrova"));
        EXPECT_EQ(question->accessibleName(), question->text());
        EXPECT_EQ(question->parentWidget(), sheet.data());
        EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }));
        if (c.answer != nullptr) {
            QAbstractButton* answer = button(*question, QString::fromLatin1(c.answer));
            ASSERT_NE(answer, nullptr);
            answer->click();
        } else {
            sheet->dismiss();
            sheet->deleteLater();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return question.isNull(); }));
        EXPECT_EQ(chosen.has_value(), c.picked);
        if (c.picked) {
            EXPECT_EQ(*chosen, path);
        }
        EXPECT_FALSE(sheet && FilePicker::isOpen(sheet));
    }
}

// A picker asked for while a question is up (a screen reader's press reaches a button the
// question covers) waits its turn like every sheet, and opens once the question is answered.
TEST_F(FilePickerTest, APickerAskedForUnderAQuestionWaitsForTheAnswer) {
    const QString path = existing();
    FilePicker::saveFile(sheet, QStringLiteral("Download my setup"), json,
                         QStringLiteral("setup.json"), [](const QString&) {});
    QPointer<QFileDialog> saving = shownPicker(*sheet);
    ASSERT_NE(saving, nullptr);
    selectIn(*saving, path);
    static_cast<QDialog*>(saving.data())->accept();
    QPointer<QMessageBox> question = shownBox(*sheet);
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saving.isNull(); }));

    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json,
                         [this](const QString& picked) { chosen = picked; });
    // Neither picker is asked for while the question is up: the kit's would wait in the
    // queue, and the desktop's is another program's window, which no queue holds back.
    EXPECT_TRUE(FilePicker::isOpen(sheet));
    EXPECT_TRUE(sheet->findChildren<PortalFileChooser*>().isEmpty()) << "the desktop's chooser asked beside the question";
    for (auto* dialog : sheet->findChildren<QFileDialog*>()) {
        EXPECT_FALSE(dialog->isVisible()) << "no picker beside the question";
    }
    EXPECT_EQ(SheetQueue::front(sheet), question.data());

    button(*question, QStringLiteral("Cancel"))->click();
    QPointer<QFileDialog> opening = shownPicker(*sheet);
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(question.isNull() || !question->isVisible());
    EXPECT_EQ(SheetQueue::front(sheet), opening.data());
    opening->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return opening.isNull(); }));
    EXPECT_FALSE(chosen);
}

// An alert the pick raises stays up: it stands over the sheet, not over the picker going.
TEST_F(FilePickerTest, AnAlertRaisedByThePickStaysUp) {
    const QString path = existing();
    QPointer<QMessageBox> alert;
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json,
                         [this, &alert](const QString&) {
                             alert = new QMessageBox(QMessageBox::NoIcon,
                                                     QStringLiteral("Restore from a file"),
                                                     QStringLiteral("Not a setup."),
                                                     QMessageBox::Ok, sheet);
                             SheetQueue::alert(alert);
                         });
    QPointer<QFileDialog> picker = shownPicker(*sheet);
    ASSERT_NE(picker, nullptr);
    selectIn(*picker, path);
    static_cast<QDialog*>(picker.data())->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.isNull() && alert && alert->isVisible(); }));
    // Still up once everything the pick left behind has run.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(SheetQueue::front(&window), alert.data());
}

// The picker opens in the home folder, not the process's working folder, then where the
// last pick was; its list's columns show whole with no sideways bar, and a disabled
// button is as dark as the rest.
TEST_F(FilePickerTest, OpensAtHomeThenWhereTheLastPickWasDarkAndWhole) {
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QString path = existing();
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json,
                         [this](const QString& picked) { chosen = picked; });
    QPointer<QFileDialog> picker = shownPicker(*sheet);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->directory().absolutePath(), QDir(QDir::homePath()).absolutePath());

    // Nothing chosen yet: "Open" is disabled, and dark.
    QPushButton* open = nullptr;
    for (auto* candidate : picker->findChildren<QPushButton*>()) {
        if (!candidate->isEnabled() && candidate->isVisible()) {
            open = candidate;
        }
    }
    ASSERT_NE(open, nullptr);
    const QImage face = open->grab().toImage();
    const QColor middle = face.pixelColor(face.width() / 2, face.height() / 4);
    EXPECT_LT(middle.lightness(), 90) << middle.name().toStdString();

    picker->resize(640, 420);
    selectIn(*picker, path);
    QTreeView* list = picker->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
    QCoreApplication::processEvents();
    QHeaderView* header = list->header();
    for (int column = 1; column < header->count(); ++column) {
        if (!header->isSectionHidden(column)) {
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                << list->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        }
    }
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_LE(header->length(), list->viewport()->width());

    static_cast<QDialog*>(picker.data())->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }));
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json, [](const QString&) {});
    picker = shownPicker(*sheet);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->directory().absolutePath(), QDir(folder.path()).absolutePath());
    picker->reject();
    QDir::setCurrent(working);
}

// The last pick's folder may lie on a mount that stopped answering since (a FUSE daemon
// stopped, a share gone): the next picker opens at home without the window waiting on it.
TEST_F(FilePickerTest, ALastFolderThatNeverAnswersHoldsNoPicker) {
    const QString inner = folder.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(inner));
    {
        QFile file(inner + QStringLiteral("/setup.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json,
                         [this](const QString& picked) { chosen = picked; });
    QPointer<QFileDialog> picker = shownPicker(*sheet);
    ASSERT_NE(picker, nullptr);
    selectIn(*picker, inner + QStringLiteral("/setup.json"));
    static_cast<QDialog*>(picker.data())->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }));

    test::StalledMount stalled(inner.toStdString());
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    // Were the window held, only cutting the mount would end the test.
    std::mutex mutex;
    std::condition_variable changed;
    bool shown = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return shown; }))
            stalled.cut();
    });
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json, [](const QString&) {});
    picker = shownPicker(*sheet);
    {
        std::lock_guard lock(mutex);
        shown = picker != nullptr;
    }
    changed.notify_all();
    guard.join();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(stalled.mounted()) << "the picker waited on a folder that never answers";
    EXPECT_EQ(picker->directory().absolutePath(), QDir(QDir::homePath()).absolutePath());
    picker->reject();
    stalled.cut();
}

// Count of a picture's drawn pixels, and of those stock-blue or stock-green.
struct Inks {
    int drawn = 0;
    int coloured = 0;
};

Inks inks(const QImage& picture) {
    Inks found;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.alpha() > 100) {
                ++found.drawn;
                const int red = pixel.red();
                found.coloured += pixel.blue() > red + 40 || pixel.green() > red + 40 ? 1 : 0;
            }
        }
    }
    return found;
}

// The kit's dress: its type in every list, its thin scroll bar and no stock one, its line
// icons on folders, files and the buttons above them, a places column that shows each
// place's whole name, and room for a setup file's whole name.
TEST_F(FilePickerTest, WearsTheKit) {
    for (int n = 0; n < 60; ++n) {
        QFile(folder.filePath(QStringLiteral("Kestrova Setup 2026-12-%1.json").arg(n))).open(QIODevice::WriteOnly);
    }
    QDir(folder.path()).mkdir(QStringLiteral("a folder"));
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json, [](const QString&) {});
    QPointer<QFileDialog> picker = shownPicker(*sheet);
    ASSERT_NE(picker, nullptr);
    picker->setDirectory(folder.path());
    QTreeView* list = picker->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 60; }));
    QCoreApplication::processEvents();

    for (auto* view : picker->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible()) {
            continue;
        }
        EXPECT_EQ(view->font().family(), QStringLiteral("Onest")) << view->objectName().toStdString();
        EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << view->objectName().toStdString();
    }
    // The list scrolls by the kit's thin bar, which takes no focus of its own.
    int thin = 0;
    for (auto* bar : list->findChildren<QScrollBar*>()) {
        if (bar->isVisible() && bar != list->verticalScrollBar()) {
            ++thin;
            EXPECT_LE(bar->width(), 8);
            EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
        }
    }
    EXPECT_EQ(thin, 1);

    auto* places = picker->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
    EXPECT_GE(list->header()->sectionSize(0),
              list->fontMetrics().horizontalAdvance(QStringLiteral("Kestrova Setup 2026-12-17.json")) +
                  list->iconSize().width() + 24);

    // Folders and files in the kit's muted line, no stock blue or green; the same icons
    // from the model's own thread, handed out, not drawn there.
    const QAbstractFileIconProvider* icons = picker->iconProvider();
    for (const QFileInfo& entry : {QFileInfo(folder.filePath(QStringLiteral("a folder"))),
                                   QFileInfo(folder.filePath(QStringLiteral("Kestrova Setup 2026-12-1.json")))}) {
        const Inks found = inks(icons->icon(entry).pixmap(24).toImage());
        EXPECT_GT(found.drawn, 20);
        EXPECT_EQ(found.coloured, 0);
        qint64 fromAnotherThread = 0;
        std::thread([&] { fromAnotherThread = icons->icon(entry).cacheKey(); }).join();
        EXPECT_EQ(fromAnotherThread, icons->icon(entry).cacheKey());
    }
    for (const char* name : {"backButton", "forwardButton", "toParentButton", "listModeButton",
                             "detailModeButton"}) {
        auto* button = picker->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        const Inks found = inks(button->icon().pixmap(16).toImage());
        EXPECT_GT(found.drawn, 5) << name;
        EXPECT_EQ(found.coloured, 0) << name;
    }
    picker->reject();
}

// A name that is not there is told over the picker, which stays open; nothing is picked.
TEST_F(FilePickerTest, ANameNotFoundIsToldOverThePicker) {
    FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json,
                         [this](const QString& picked) { chosen = picked; });
    QPointer<QFileDialog> picker = shownPicker(*sheet);
    ASSERT_NE(picker, nullptr);
    selectIn(*picker, folder.filePath(QStringLiteral("nowhere.json")));
    static_cast<QDialog*>(picker.data())->accept();
    QPointer<QMessageBox> told = shownBox(*picker);
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->text().contains(QStringLiteral("nowhere.json")));
    EXPECT_TRUE(picker->isVisible());
    told->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.isNull() || !told->isVisible(); }));
    EXPECT_TRUE(picker->isVisible());
    picker->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }));
    EXPECT_FALSE(chosen);
}

// One picker at a time over a parent; a picker goes with its parent, and picks nothing.
TEST_F(FilePickerTest, OnePickerAtATimeAndItGoesWithItsParent) {
    const auto ask = [this] {
        FilePicker::openFile(sheet, QStringLiteral("Restore from a file"), json,
                             [this](const QString& picked) { chosen = picked; });
    };
    ask();
    ASSERT_NE(shownPicker(*sheet), nullptr);
    ask();
    EXPECT_EQ(sheet->findChildren<QFileDialog*>().size(), 1);
    EXPECT_TRUE(FilePicker::isOpen(sheet));
    delete sheet.data();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(chosen);
}

}  // namespace filepickertest
}  // namespace
}  // namespace kestrova
