#pragma once

#include <QCoreApplication>

namespace kestrova::app::testing {

// One application object for the whole suite, made by whichever test needs it
// first: timers and notifiers need an event loop, and Qt allows one such object per
// process, so a test must never make its own.
inline void ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "kestrova_app_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

}  // namespace kestrova::app::testing
