#include "app/catalogue/AppInfo.h"

namespace kestrova::app {

AppInfo::AppInfo(AppCatalogue& catalogue) : catalogue_(catalogue) {}

std::optional<AppInfo::Entry> AppInfo::lookup(const std::string& bundleID) {
    if (auto found = cache_.find(bundleID); found != cache_.end())
        return found->second;
    std::optional<Entry> answer;
    if (auto application = catalogue_.application(bundleID)) {
        answer = Entry{application->name, std::nullopt, application->unseen};
        if (!application->icon.empty())
            answer->icon = application->icon;
    }
    cache_.emplace(bundleID, answer);
    return answer;
}

}  // namespace kestrova::app
