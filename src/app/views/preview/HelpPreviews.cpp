/*
 * Supplies pictures of the help window, one for the hub and one for each of five topics. Each
 * picture gets its own route, set to the topic before the window is built on it, and a callback
 * that gathers the facts the window shows from the bundled notes and the preview's model.
 */
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "app/model/AppModel.h"
#include "app/notes/BundledNotes.h"
#include "app/views/help/HelpWindow.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "core/help/HelpRoute.h"

namespace kestrova::app {

namespace {

// The help window on a route of its own, which lives as long as the window does.
class HelpPreview : public QWidget {
public:
    // The callback keeps a reference to the model, so the model must outlive this widget.
    HelpPreview(AppModel& model, std::optional<HelpTopic> topic) {
        route_.setTopic(topic);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        window_ = new HelpWindow(
            route_,
            [&model] {
                // Release notes come first, with a log function that drops its lines; the fields
                // below are then filled from the model as it stands at the time of the call.
                HelpFacts facts = HelpWindow::buildFacts(
                    BundledNotes::releases([](std::string_view) {}));
                const Config& config = model.state().config;
                facts.loosenDelayHours = config.loosenDelayHours;
                facts.isInTrial = config.isInTrial;
                facts.cloudAvailable = model.cloudAvailable();
                facts.isEnrolled = model.isEnrolled();
                facts.hasKey = model.hasKey();
                return facts;
            },
            this);
        layout->addWidget(window_);
    }
    // The window stops observing the route before the route goes.
    ~HelpPreview() override { delete window_; }

private:
    // Members are destroyed before the QWidget base deletes its children. Left to its parent, the
    // window would outlast this route, which is why the destructor deletes it by hand; Qt then
    // drops it from the child list, so it is not deleted twice.
    HelpRoute route_;
    HelpWindow* window_;
};

// The topic is captured by value because the builder runs after this function has returned. No
// topic means the hub.
ScreenPreview page(const char* name, std::optional<HelpTopic> topic) {
    return {name, {HelpWindow::defaultSize, QSize(HelpWindow::minimumWidth, HelpWindow::minimumHeight)},
            [topic](PreviewModel& preview) { return new HelpPreview(preview.model(), topic); }};
}

}  // namespace

std::vector<ScreenPreview> helpPreviews() {
    return {
        page("help-hub", std::nullopt),
        page("help-windows", HelpTopic::windows),
        page("help-delay", HelpTopic::delay),
        page("help-devices", HelpTopic::devices),
        page("help-about", HelpTopic::about),
        page("help-whats-new", HelpTopic::whatsNew),
    };
}

}  // namespace kestrova::app
