// Names from outside Kestrova (a desktop entry's Name=, a nickname typed) on every screen,
// as written: never read as markup. A name that is an <img> naming a pipe would be opened
// as a file while the screen is drawn, and the drawing would never end: the test then fails
// by its time limit. So each screen is first searched for a label, tooltip or button that
// would read a name as markup, and drawn only when none does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <set>
#include <sys/stat.h>

#include "../../ui/TestSupport.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {
namespace {
namespace outsidetexttest {

// A named pipe nobody writes: opening it to read waits for ever.
struct Pipe {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("pipe"));
    Pipe() { EXPECT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0); }
};

const QString& pipePath() {
    static const Pipe made;
    return made.path;
}

std::string picture() { return "<img src=\"" + pipePath().toStdString() + "\">"; }
const std::string bold = "<b>Bold</b> & Co";

std::string entryName(const std::string& sample) { return sample < "M" ? picture() : bold; }

// Applications named by their entries, half of them, and by a nickname otherwise; websites
// by a nickname.
SharedState named(SharedState state) {
    int n = 0;
    for (Target& target : state.config.targets) {
        const bool byEntry = target.kind.isMacApp() && n % 2 == 0;
        if (byEntry) {
            target.nickname.clear();
            target.systemName = entryName(target.systemName.value_or(target.kind.text()));
        } else {
            target.nickname = n % 3 == 0 ? bold : picture();
        }
        ++n;
    }
    return state;
}

bool raw(const QString& text) {
    return text.contains(QStringLiteral("<img src=")) || text.contains(QStringLiteral("<b>Bold"));
}

// How Qt reads a text given as AutoText (labels, tooltips): as markup when it might be.
bool readAsMarkup(const QString& text) { return Qt::mightBeRichText(text); }

// The object and what holds it, so a failure names where on the screen it is.
std::string describe(const QObject& object) {
    std::string said = std::string(object.metaObject()->className()) + " '" +
                       object.objectName().toStdString() + "'";
    for (const QObject* up = object.parent(); up != nullptr; up = up->parent()) {
        said += std::string(" in ") + up->metaObject()->className();
    }
    return said;
}

// Every place of `screen` that would read an outside name as markup, or take its '&' as a
// mnemonic.
std::vector<std::string> markupFaults(QWidget& screen) {
    std::vector<std::string> faults;
    QList<QWidget*> widgets = screen.findChildren<QWidget*>();
    widgets.prepend(&screen);
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const bool plain = label->textFormat() == Qt::PlainText ||
                               (label->textFormat() == Qt::AutoText && !readAsMarkup(label->text()));
            if (!plain && raw(label->text())) {
                faults.push_back(describe(*label) + " reads " + label->text().toStdString());
            }
        }
        if (raw(widget->toolTip()) && readAsMarkup(widget->toolTip())) {
            faults.push_back(describe(*widget) + "'s tooltip reads " +
                             widget->toolTip().toStdString());
        }
        // A button's '&' makes a shortcut, and a styled button hides it.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const QString text = button->text();
            if (text.contains(QStringLiteral("> & Co"))) {
                faults.push_back(describe(*widget) + " takes '&' as a mnemonic: " +
                                 text.toStdString());
            }
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row) {
                const QString tip = model.index(row, 0).data(Qt::ToolTipRole).toString();
                if (raw(tip) && readAsMarkup(tip)) {
                    faults.push_back(describe(*view) + "'s row tooltip reads " + tip.toStdString());
                }
            }
        }
    }
    return faults;
}

// Whether the screen shows one of the names as written somewhere (a label, shortened or
// not, a list's row, or what a screen reader is told).
bool showsANameAsWritten(QWidget& screen) {
    const QString pictureName = QString::fromStdString(picture());
    const QString boldName = QString::fromStdString(bold);
    const auto literal = [&](const QString& text) {
        const QString whole = text.endsWith(QChar(0x2026)) ? text.chopped(1) : text;
        return !whole.isEmpty() && (text.contains(pictureName) || text.contains(boldName) ||
                                    (whole.size() > 4 && (pictureName.startsWith(whole) ||
                                                          boldName.startsWith(whole))));
    };
    QList<QWidget*> widgets = screen.findChildren<QWidget*>();
    widgets.prepend(&screen);
    const auto listed = [&](QWidget* widget) {
        const auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (view == nullptr || view->model() == nullptr) {
            return false;
        }
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (literal(view->model()->index(row, 0).data(Qt::DisplayRole).toString())) {
                return true;
            }
        }
        return false;
    };
    return std::any_of(widgets.begin(), widgets.end(), [&](QWidget* widget) {
        const auto* label = qobject_cast<QLabel*>(widget);
        return (label != nullptr && literal(label->text())) || literal(widget->accessibleName()) ||
               listed(widget);
    });
}

// Screens that name the state's targets or the installed applications.
const std::set<std::string> naming = {
    "main-window-rules", "main-window-anchor", "rules-list", "held-list",
    "rules-detail-hero", "target-hero-statuses", "rule-editor", "pending-changes",
    "apply-rule", "apply-rule-ticked", "add-application",
};

class OutsideText : public ::testing::TestWithParam<ScreenPreview> {};

TEST_P(OutsideText, NamesShowAsWrittenAndNoneIsReadAsMarkup) {
    const ScreenPreview& preview = GetParam();
    PreviewModel model(named(preview.state ? preview.state() : PreviewModel::sample()),
                       preview.onboarded, {}, entryName);
    std::unique_ptr<QWidget> screen(preview.make(model));
    const QSize size = preview.sizes.front();
    screen->resize(size);
    screen->show();
    QCoreApplication::processEvents();
    const std::vector<std::string> faults = markupFaults(*screen);
    for (const std::string& fault : faults) {
        ADD_FAILURE() << preview.name << ": " << fault;
    }
    if (naming.contains(preview.name)) {
        EXPECT_TRUE(showsANameAsWritten(*screen)) << preview.name;
    }
    if (faults.empty()) {
        // Drawn on this thread: a label reading the <img> would block here.
        const QImage image = screen->grab().toImage();
        EXPECT_FALSE(image.isNull());
    }
}

// The offer after an add names what was added and what it would add too, from the
// catalogue: each row's switch is named as written, and an '&' in it makes no shortcut.
TEST(OutsideTextOffer, TheCompanionOfferNamesWhatWasAddedAsWritten) {
    Target added;
    added.kind = TargetKind::host("video.example.org");
    added.nickname = picture();
    const std::vector<CompanionItem> items = {
        {TargetKind::macApp("org.example.Videos"), bold, "org.example.Videos"},
        {TargetKind::macApp("org.example.Clips"), picture(), "org.example.Clips"},
    };
    CompanionSheet sheet(added, items, {});
    sheet.show();
    QCoreApplication::processEvents();
    for (const std::string& fault : markupFaults(sheet)) {
        ADD_FAILURE() << fault;
    }
    std::vector<QString> switches;
    for (const QAbstractButton* button : sheet.findChildren<QAbstractButton*>()) {
        if (button->isCheckable()) {
            switches.push_back(button->accessibleName());
            EXPECT_TRUE(button->shortcut().isEmpty()) << button->text().toStdString();
        }
    }
    EXPECT_EQ(switches, (std::vector<QString>{QString::fromStdString(bold),
                                              QString::fromStdString(picture())}));
    EXPECT_TRUE(showsANameAsWritten(sheet));
    EXPECT_FALSE(sheet.grab().isNull());  // a label reading the <img> would block here
}

INSTANTIATE_TEST_SUITE_P(Screens, OutsideText, ::testing::ValuesIn(screenPreviews()),
                         [](const ::testing::TestParamInfo<ScreenPreview>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace outsidetexttest
}  // namespace
}  // namespace kestrova::app
