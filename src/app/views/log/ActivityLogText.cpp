#include "app/views/log/ActivityLogText.h"

#include "core/store/DiagnosticLog.h"
#include "ports/DefaultsStore.h"

namespace kestrova::app::ActivityLogText {

std::vector<std::string> shown(const std::vector<std::string>& entries) {
    return {entries.rbegin(), entries.rend()};
}

std::vector<std::string> read(const DefaultsStore& suite) {
    return suite.stringList(DiagnosticLog::key).value_or(std::vector<std::string>{});
}

void clear(DefaultsStore& suite) {
    suite.remove(DiagnosticLog::key);
}

}  // namespace kestrova::app::ActivityLogText
