// Every screen preview, drawn at each of its sizes: it builds over the sample state, draws
// something, fits (FitCheck.h) with the sample's long names and hosts, keeps its children
// inside, and leaves its picture in the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <map>
#include <memory>
#include <set>
#include <algorithm>

#include "../../ui/TestSupport.h"
#include "FitCheck.h"
#include "MissingSymbols.h"
#include "app/views/anchor/AnchorPane.h"
#include "app/views/detail/DetailRows.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/help/HelpText.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/settings/SettingsRows.h"
#include "ui/Ember.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {

void PrintTo(const ScreenPreview& preview, std::ostream* out) { *out << preview.name; }

namespace {
namespace screenpreviewstest {

class ScreenPreviewsTest : public ::testing::TestWithParam<ScreenPreview> {};

TEST_P(ScreenPreviewsTest, DrawsAtEachSize) {
    const ScreenPreview& preview = GetParam();
    ASSERT_FALSE(preview.sizes.empty());
    const test::MissingSymbols missing;
    for (const QSize size : preview.sizes) {
        PreviewModel model(preview.state ? preview.state() : PreviewModel::sample(),
                           preview.onboarded);
        std::unique_ptr<QWidget> screen(preview.make(model));
        const QString name = QStringLiteral("screens/%1-%2x%3")
                                 .arg(QString::fromStdString(preview.name))
                                 .arg(size.width())
                                 .arg(size.height());
        QDir(test::renderDirectory()).mkpath(QStringLiteral("screens"));
        const QImage image = test::render(*screen, size, name);
        // A sheet of fixed size keeps its own: it grows past the size asked when its
        // contents need the room.
        const bool fixed = screen->minimumSize() == screen->maximumSize();
        EXPECT_EQ(image.size(), fixed ? screen->size() : size);
        if (fixed) {
            EXPECT_GE(image.height(), size.height());
            EXPECT_EQ(image.width(), size.width());
        }
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 1000) << name.toStdString();
        // The sample's long names and hosts fit, or are shortened with "…".
        for (const std::string& fault : test::fitFaults(*screen)) {
            ADD_FAILURE() << name.toStdString() << ": " << fault;
        }
    }
    // Every mark the screen asked for was drawn.
    EXPECT_EQ(missing.names(), std::set<std::string>{});
}

TEST(ScreenPreviewList, NamesAreUniqueFileNames) {
    std::set<std::string> seen;
    for (const ScreenPreview& preview : screenPreviews()) {
        EXPECT_TRUE(seen.insert(preview.name).second) << preview.name;
        EXPECT_EQ(preview.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string::npos)
            << preview.name;
    }
}

// A settings page's render wears the title the sheet takes for that page.
TEST(ScreenPreviewList, SettingsPagesAreTitledAsTheSheetTitlesThem) {
    const std::map<std::string, SettingsRows::Page> pages{
        {"activity-log", SettingsRows::Page::activityLog},
        {"activity-log-empty", SettingsRows::Page::activityLog},
        {"diagnostics", SettingsRows::Page::diagnostics}};
    std::size_t found = 0;
    for (const ScreenPreview& preview : screenPreviews()) {
        const auto page = pages.find(preview.name);
        if (page == pages.end()) {
            continue;
        }
        ++found;
        PreviewModel model(preview.state ? preview.state() : PreviewModel::sample(),
                           preview.onboarded);
        std::unique_ptr<QWidget> screen(preview.make(model));
        auto* sheet = dynamic_cast<SheetFrame*>(screen.get());
        ASSERT_NE(sheet, nullptr) << preview.name;
        EXPECT_EQ(sheet->title().toStdString(), SettingsRows::title(page->second)) << preview.name;
    }
    EXPECT_EQ(found, pages.size());
}

// The rules guide's render carries the control the detail pane puts under the live step.
TEST(ScreenPreviewList, RulesGuideCardsCarryTheProgramsControl) {
    std::size_t found = 0;
    for (const ScreenPreview& preview : screenPreviews()) {
        if (preview.name.rfind("guide-card-rules", 0) != 0) {
            continue;
        }
        ++found;
        PreviewModel model(preview.state ? preview.state() : PreviewModel::sample(),
                           preview.onboarded);
        std::unique_ptr<QWidget> screen(preview.make(model));
        const auto action = DetailRows::guideAction(guideFor(Half::rules, model.model()),
                                                    model.model().state().config);
        const auto buttons = screen->findChildren<GuideButton*>();
        ASSERT_EQ(buttons.size(), action ? 1 : 0) << preview.name;
        if (action) {
            EXPECT_EQ(buttons.front()->text().toStdString(), action->title) << preview.name;
            EXPECT_EQ(buttons.front()->systemImage().has_value(), action->symbol.has_value());
        }
    }
    EXPECT_EQ(found, 2U);
}

// Each Anchor guide render carries the control the Anchor pane shows over the same state,
// and between them the renders show every step's.
TEST(ScreenPreviewList, AnchorGuideCardsCarryWhatThePaneShows) {
    // The texts of the buttons and labels on show in a guide card, in order.
    const auto shownIn = [](const GuideCard& card) {
        std::vector<std::string> texts;
        for (const QWidget* child : card.findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&card)) {
                continue;
            }
            if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
                texts.push_back("button " + button->text().toStdString());
            } else if (const auto* text = qobject_cast<const HelpText*>(child)) {
                texts.push_back(text->text().toStdString());
            }
        }
        return texts;
    };
    std::set<std::vector<std::string>> controls;
    for (const ScreenPreview& preview : screenPreviews()) {
        if (preview.name.rfind("guide-card-anchor", 0) != 0) {
            continue;
        }
        PreviewModel model(preview.state ? preview.state() : PreviewModel::sample(),
                           preview.onboarded);
        const std::unique_ptr<QWidget> screen(preview.make(model));
        const AnchorPane pane(model.model(), [](AddChoice) {}, [] {});
        ASSERT_EQ(pane.body(), AnchorPaneRows::Body::guide) << preview.name;
        const auto* card = screen->findChild<GuideCard*>();
        ASSERT_NE(card, nullptr) << preview.name;
        EXPECT_EQ(shownIn(*card), shownIn(*pane.guideCard())) << preview.name;
        std::vector<std::string> buttons;
        for (const QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(card)) {
                buttons.push_back(button->text().toStdString());
            }
        }
        controls.insert(buttons);
    }
    using Texts = std::vector<std::string>;
    EXPECT_EQ(controls, (std::set<Texts>{Texts{std::string(AnchorPaneRows::checkAgainTitle)},
                                         Texts{std::string(AnchorPaneRows::chooseAppsTitle)},
                                         Texts{std::string(AnchorPaneRows::dropTitle)}}));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenPreviewsTest, ::testing::ValuesIn(screenPreviews()),
                         [](const ::testing::TestParamInfo<ScreenPreview>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace screenpreviewstest
}  // namespace
}  // namespace kestrova::app
