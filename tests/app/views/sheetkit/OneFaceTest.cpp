// One face per application wherever the program shows one: the sidebar, the editor, the
// add sheet, Pending, Apply windows and the companion offer all draw the entry's icon, the
// same symbol tile when the entry has none, and the dashed square only for an application
// no entry names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "../../../ui/TestSupport.h"
#include "../../model/ModelFixture.h"
#include "app/views/adding/AddAppSheet.h"
#include "app/views/adding/AddAppList.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/applyrule/ApplyRuleSheet.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/WindowsCard.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/home/HomeSheets.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/list/RulesList.h"
#include "app/views/sheetkit/TileLookup.h"
#include "ui/AppIcons.h"
#include "ui/CardAction.h"
#include "ui/Ember.h"
#include "ui/KindTile.h"

namespace kestrova::app {
namespace {
namespace onefacetest {

using test::iconLanded;
using testing::app;
using testing::rule;
using testing::uuid;

// Puts three applications, each in a different icon state, into one model and visits the surfaces
// that show them one after another. Surfaces built from KindTile widgets go through expectFaces,
// which uses tilesOf to find the tiles of a given kind. The add sheet paints its rows instead, so
// its faces are judged by colours sampled from a grab of the list with near. The catalogue, state
// and defaults are filled in before make, and the picture must be loaded before the first
// comparison.
std::vector<KindTile*> tilesOf(const QWidget& root, const TargetKind& kind) {
    std::vector<KindTile*> found;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        auto* tile = dynamic_cast<KindTile*>(child);
        if (tile != nullptr && tile->kind() == kind) {
            found.push_back(tile);
        }
    }
    return found;
}

// Compares red, green and blue separately and ignores alpha. The limit is strict: a channel that
// is 39 off still matches, one that is 40 off does not.
bool near(QRgb one, QColor other) {
    return std::abs(qRed(one) - other.red()) < 40 && std::abs(qGreen(one) - other.green()) < 40 &&
           std::abs(qBlue(one) - other.blue()) < 40;
}

class OneFaceTest : public testing::ModelTest {};

TEST_F(OneFaceTest, AnApplicationWearsOneFaceInEveryPlaceThatShowsIt) {
    // The directory is deleted with this object, so it is a local of the whole test: the catalogue
    // knows app3's icon only by its path in here.
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("chess.png"));
    QImage image(32, 32, QImage::Format_ARGB32);
    // One solid colour means a single sampled pixel is enough to recognise the icon later.
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    // app1 is named by no entry; app2's entry has no icon; app3's has one.
    catalogue.setApplications({CatalogueEntry{"app3", "Chess", "/c.desktop", picture.toStdString(), {}},
                               CatalogueEntry{"app2", "Blank", "/b.desktop", "", {}}});
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2, rule(60)), app(3, rule(60))};
    // The removals are dated 86400 seconds, one day, after the fixture's clock. Their own ids are
    // 101 to 103, clear of the target ids 1 to 3 they name.
    const Date tomorrow = clock.now().adding(86400);
    for (int n : {1, 2, 3}) {
        state.pending.push_back({uuid(100 + n), PendingKind::removeTarget(uuid(n)), clock.now(), tomorrow});
    }
    defaults.set(AppModel::onboardedKey, true);
    defaults.set(AppModel::finishedGuidesKey, std::vector<std::string>{"rules"});
    make(state);
    RootView root(*model, notifications);
    root.resize(1100, 720);
    root.show();
    // The app3 checks expect a tile that already holds its image, so the test stops here if the
    // picture did not load.
    ASSERT_TRUE(iconLanded(picture));

    struct Case {
        int target;
        KindTileFace::App app;
    };
    const Case cases[] = {{3, KindTileFace::App::withIcon},
                          {2, KindTileFace::App::withoutIcon},
                          {1, KindTileFace::App::notInstalled}};
    // The list in shown only decides which applications must have at least one tile. Tiles found
    // for the others are checked too: with {3}, a stray app2 tile would still have to wear the
    // symbol face.
    const auto expectFaces = [&](const QWidget& place, const char* where, std::vector<int> shown) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << where << ", app" << c.target);
            const TargetKind kind = app(c.target).kind;
            const auto tiles = tilesOf(place, kind);
            if (std::find(shown.begin(), shown.end(), c.target) != shown.end()) {
                EXPECT_FALSE(tiles.empty());
            }
            for (KindTile* tile : tiles) {
                EXPECT_EQ(tile->face(), KindTileFace::of(kind, c.app));
                // A null image is expected both without an icon and without an entry; only the
                // face comparison above tells those two apart.
                EXPECT_EQ(tile->image().isNull(), c.app != KindTileFace::App::withIcon);
            }
        }
    };
    HomeView& home = *root.home();
    expectFaces(*home.rulesList(), "the sidebar", {1, 2, 3});

    home.select(uuid(3));
    QApplication::processEvents();
    auto* detail = dynamic_cast<RulesDetail*>(home.detail()->widget(0));
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->editor(), nullptr);
    expectFaces(*detail->editor()->header(), "the editor", {3});
    detail->editor()->windowsCard()->applyButton()->click();
    QApplication::processEvents();
    auto* apply = root.findChild<ApplyRuleSheet*>();
    ASSERT_NE(apply, nullptr) << "Apply windows to… opened no sheet";
    // The sheet was opened from app3's own editor, so only the other two applications are required
    // in it.
    expectFaces(*apply, "Apply windows", {1, 2});
    apply->close();
    home.select(std::nullopt);

    // Declared after root, so the sheet is destroyed before the window whose home view it was
    // given.
    std::unique_ptr<QDialog> pending(makeHomeSheet(HomeView::Sheet::pending, *model, home));
    expectFaces(*pending, "Pending", {1, 2, 3});

    std::vector<CompanionItem> items;
    for (int n : {1, 2, 3}) {
        items.push_back({app(n).kind, "App", "app" + std::to_string(n)});
    }
    // The items all carry the title "App", so a difference between their faces cannot come from
    // that text.
    CompanionSheet companion(Target{}, items, {}, tileLookup(model->appInfo()));
    expectFaces(companion, "the companion offer", {1, 2, 3});

    // The add sheet paints its rows: the icon, or the same symbol tile on its tinted square.
    std::unique_ptr<QDialog> add(makeHomeSheet(HomeView::Sheet::addApplication, *model, home));
    auto* sheet = dynamic_cast<AddAppSheet*>(add.get());
    ASSERT_NE(sheet, nullptr);
    sheet->resize(sheet->sizeHint());
    sheet->show();
    QElapsedTimer waited;
    waited.start();
    // Counts application rows only, since the list model can hold rows of other sorts.
    const auto applications = [&] {
        int count = 0;
        for (int row = 0; row < sheet->listModel()->rowCount(); ++row) {
            count += sheet->listModel()->isApp(row) ? 1 : 0;
        }
        return count;
    };
    // Only app2 and app3 have catalogue entries, hence two. The event loop runs in 5 ms slices for
    // up to 60 seconds; a timeout merely ends the loop, and the count of seen rows fails at the
    // end.
    while (applications() < 2 && waited.elapsed() < 60000) {
        QTest::qWait(5);
    }
    QApplication::processEvents();
    // visualRect answers in viewport coordinates, so the viewport is grabbed rather than the whole
    // list.
    const QImage rows = sheet->list()->viewport()->grab().toImage();
    int seen = 0;
    for (int row = 0; row < sheet->listModel()->rowCount(); ++row) {
        const QModelIndex index = sheet->listModel()->index(row);
        const QString id = index.data(AddAppListModel::bundleIDRole).toString();
        if (id.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(id.toStdString());
        const QRect rect = sheet->list()->visualRect(index);
        // Repeats the delegate's placement of the icon: 12 past the side padding and 7 below the
        // row's top. A change to that layout has to be made here as well.
        const QRect icon(rect.left() + AddAppDelegate::sidePadding + 12, rect.top() + 7,
                         AddAppDelegate::iconSize, AddAppDelegate::iconSize);
        const QImage square = rows.copy(icon);
        int amber = 0;
        for (int y = 0; y < square.height(); ++y) {
            for (int x = 0; x < square.width(); ++x) {
                amber += near(square.pixel(x, y), Ember::amber()) ? 1 : 0;
            }
        }
        if (id == QLatin1String("app3")) {
            EXPECT_TRUE(near(square.pixel(14, 14), Qt::darkGreen));
            EXPECT_EQ(amber, 0);
        } else {
            // At least 11 amber pixels are needed, so a few stray ones do not pass for a symbol.
            EXPECT_GT(amber, 10) << "no amber symbol: not the symbol tile";
        }
        ++seen;
    }
    // Without this count the loop would pass on an empty list, having checked nothing.
    EXPECT_EQ(seen, 2);
}

}  // namespace onefacetest
}  // namespace
}  // namespace kestrova::app
