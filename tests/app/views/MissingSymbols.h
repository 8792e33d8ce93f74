/*
 * Swaps in a Qt message handler for the object's lifetime, keeps the names from missing-symbol
 * warnings and hands other messages to the handler before it.
 */
#pragma once

#include <QString>
#include <QtGlobal>
#include <set>
#include <string>

namespace kestrova::test {

// While alive, gathers the symbol names the kit was asked to draw and could not (it
// warns once per name and process).
class MissingSymbols {
public:
    MissingSymbols() : previous_(qInstallMessageHandler(&MissingSymbols::take)) { current() = this; }
    ~MissingSymbols() {
        // Restored before the pointer is cleared, since take() drops messages when current() is
        // null.
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    // A copy's destructor would also unhook the handler and clear current(), ending the gathering
    // early.
    MissingSymbols(const MissingSymbols&) = delete;
    MissingSymbols& operator=(const MissingSymbols&) = delete;

    const std::set<std::string>& names() const { return names_; }

private:
    // The handler is a plain function without an object, so it finds the one gathering here; keep
    // one alive at a time.
    static MissingSymbols*& current() {
        static MissingSymbols* shown = nullptr;
        return shown;
    }
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        static const QString prefix = QStringLiteral("Symbols: no symbol named ");
        if (MissingSymbols* gathering = current(); gathering && message.startsWith(prefix)) {
            // "Symbols: no symbol named gear" stores "gear"; the warning itself goes no further.
            gathering->names_.insert(message.mid(prefix.size()).toStdString());
            return;
        }
        if (current() && current()->previous_) {
            current()->previous_(type, context, message);
        }
    }

    QtMessageHandler previous_;
    std::set<std::string> names_;
};

}  // namespace kestrova::test
