// kestrova-screens: the application's screens on memory backends with a sample state.
//   kestrova-screens --list
//   kestrova-screens NAME [--size WxH] [--at SECONDS] [--grab FILE.png]
// With --grab it draws the screen once, saves it and quits (works with
// QT_QPA_PLATFORM=offscreen). --at sets the sample's clock (seconds since 1970), so a
// render can meet the running program, whose clock reads the kernel and cannot be moved.
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/Ember.h"
#include "ui/EmberLook.h"

namespace {

std::optional<QSize> parseSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    bool wide = false;
    bool tall = false;
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const QSize size(parts[0].toInt(&wide), parts[1].toInt(&tall));
    if (!wide || !tall || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrova;
    using namespace kestrova::app;
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the screens."));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Show it at WxH."), QStringLiteral("WxH"));
    const QCommandLineOption grab(QStringLiteral("grab"),
                                  QStringLiteral("Save the screen to FILE and quit."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("The sample's moment, seconds since 1970."),
                                QStringLiteral("SECONDS"));
    parser.addOptions({list, sizeOption, grab, at});
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The screen to show."));
    parser.process(application);

    const std::vector<ScreenPreview> previews = screenPreviews();
    if (parser.isSet(list) || parser.positionalArguments().size() != 1) {
        for (const ScreenPreview& preview : previews) {
            std::printf("%s\n", preview.name.c_str());
        }
        return parser.isSet(list) ? 0 : 2;
    }
    const std::string name = parser.positionalArguments().front().toStdString();
    const auto found = std::find_if(previews.begin(), previews.end(),
                                    [&](const ScreenPreview& preview) { return preview.name == name; });
    if (found == previews.end()) {
        std::fprintf(stderr, "kestrova-screens: no screen named %s (see --list)\n", name.c_str());
        return 2;
    }
    QSize size = found->sizes.empty() ? QSize() : found->sizes.front();
    if (parser.isSet(sizeOption)) {
        const auto asked = parseSize(parser.value(sizeOption));
        if (!asked) {
            std::fprintf(stderr, "kestrova-screens: --size wants WIDTHxHEIGHT\n");
            return 2;
        }
        size = *asked;
    }

    std::optional<Date> moment;
    if (parser.isSet(at)) {
        bool number = false;
        const qlonglong seconds = parser.value(at).toLongLong(&number);
        if (!number) {
            std::fprintf(stderr, "kestrova-screens: --at wants seconds since 1970\n");
            return 2;
        }
        moment = Date::fromSeconds(double(seconds));
    }

    EmberLook::apply();  // the program's own look, nothing more
    PreviewModel model(found->state ? found->state() : PreviewModel::sample(), found->onboarded,
                       [&moment](AppModelHooks&, SharedStore&, ManualClock& clock) {
                           if (moment) {
                               // The boot clock moves with it, or the model takes the
                               // jump for a clock turned forward and keeps its old time.
                               clock.setUptime(clock.uptime() + moment->secondsSince(clock.now()));
                               clock.setNow(*moment);
                           }
                       });
    // The model's own start-up, as the program runs it: what it settles at launch (changes
    // due by now, the guides a user with rules has finished) shows as it does there.
    model.model().start();
    std::unique_ptr<QWidget> screen(found->make(model));
    if (size.isValid()) {
        screen->resize(size);
    }
    screen->show();
    if (parser.isSet(grab)) {
        // Drawn once every layout has settled, as on a screen a moment after it opens:
        // a shown child asks its parents for room one posted event per level.
        QList<QRect> placed;
        for (int pass = 0; pass < 20; ++pass) {
            QApplication::processEvents();
            QList<QRect> now;
            for (const QWidget* child : screen->findChildren<QWidget*>()) {
                now.append(child->geometry());
            }
            if (now == placed) {
                break;
            }
            placed = now;
        }
        QImage image(screen->size(), QImage::Format_ARGB32);
        image.fill(Ember::ground());
        screen->render(&image);
        return image.save(parser.value(grab)) ? 0 : 1;
    }
    return QApplication::exec();
}
