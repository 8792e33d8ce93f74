/*
 * Listens for Do Not Disturb changes from construction to destruction, and on a turn from off to
 * on drops the Anchor if the setting allows, reporting a refusal in the log and as a notification.
 */
#include "app/intents/DoNotDisturbFilter.h"

#include "core/intents/AnchorFocusFilter.h"
#include "core/policy/PendingNotifications.h"
#include "ports/DoNotDisturb.h"

namespace kestrova::app {

DoNotDisturbFilter::DoNotDisturbFilter(DoNotDisturbFilterContext context)
    : context_(std::move(context)), last_(context_.doNotDisturb.isOn()) {
    context_.doNotDisturb.setOnChange([this](std::optional<bool> on) { readingChanged(on); });
}

DoNotDisturbFilter::~DoNotDisturbFilter() {
    context_.doNotDisturb.setOnChange(nullptr);
}

void DoNotDisturbFilter::readingChanged(std::optional<bool> on) {
    // An unknown reading equals neither false nor true, so off, unknown, on drops nothing: the
    // unknown one has replaced the remembered off by then.
    const bool turnedOn = last_ == false && on == true;
    last_ = on;
    if (turnedOn) {
        perform();
    }
}

void DoNotDisturbFilter::perform() {
    if (!AnchorFocusFilter::dropsAnchor(context_.suite)) {
        return;
    }
    if (const auto refusal = context_.dropAnchor()) {
        context_.log("focus filter refused: " + *refusal);
        Notifier::reply(
            context_.notifications, [this](const std::string& line) { context_.log(line); },
            "focus-refused", "Anchor not dropped", *refusal);
    } else {
        context_.log("focus filter dropped the anchor");
    }
    context_.reloadWidget();
}

}  // namespace kestrova::app
