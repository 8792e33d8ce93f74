#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {
class DefaultsStore;
class DoNotDisturb;
class NotificationCenter;
}  // namespace kestrova

namespace kestrova::app {

struct DoNotDisturbFilterContext {
    DoNotDisturb& doNotDisturb;
    // The shared suite, where the user's setting lives.
    const DefaultsStore& suite;
    NotificationCenter& notifications;
    // The model's drop: a refusal text, or none when the Anchor went down.
    std::function<std::optional<std::string>()> dropAnchor;
    std::function<void(std::string_view)> log;
    std::function<void()> reloadWidget;
};

// Drops the Anchor when Do Not Disturb turns on, if the user asked for that. Turning it
// off changes nothing, and neither does finding it already on at launch: only a turn from
// off to on counts.
class DoNotDisturbFilter {
public:
    explicit DoNotDisturbFilter(DoNotDisturbFilterContext context);
    ~DoNotDisturbFilter();
    DoNotDisturbFilter(const DoNotDisturbFilter&) = delete;
    DoNotDisturbFilter& operator=(const DoNotDisturbFilter&) = delete;

    // What turning Do Not Disturb on does; nothing at all while the setting is off.
    void perform();

private:
    void readingChanged(std::optional<bool> on);

    DoNotDisturbFilterContext context_;
    std::optional<bool> last_;
};

}  // namespace kestrova::app
