#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/help/HelpContent.h"
#include "core/help/HelpRoute.h"

class QAction;
class QVBoxLayout;

namespace kestrova::app {

class HelpPage;
class HelpRow;

// The help window: the hub of all topics while the route names none, else the page
// of the topic it names. It only reads the route; its rows and the page's back
// control write it. There is one at a time; the route must outlive it.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    // What the pages read from the running application, asked for whenever a page
    // is built or `refresh` is called.
    using Facts = std::function<HelpFacts()>;

    static constexpr int minimumWidth = 460;
    static constexpr int minimumHeight = 380;
    static constexpr QSize defaultSize{560, 720};

    HelpWindow(HelpRoute& route, Facts facts, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Sets the route to `topic` (none for the hub) and brings the help window
    // forward, opening it first when none is open. Returns that window.
    static HelpWindow* show(HelpRoute& route, std::optional<HelpTopic> topic, Facts facts);
    using QWidget::show;
    // The open help window, if any.
    static HelpWindow* current();
    // The Help menu's "Kestrova Help" (Ctrl+?, F1): opens the window on the hub.
    static QAction* menuAction(HelpRoute& route, Facts facts, QObject* parent);
    // The facts that do not come from the model: the build's version, number and
    // release-notes address, where this installation keeps its store, and
    // `releases` (the notes read once for the process).
    static HelpFacts buildFacts(std::vector<ReleaseNotes::Release> releases);

    // Reads the facts again and updates what shows them, in place.
    void refresh();

    HelpPage* page() const { return page_; }
    QWidget* hub() const { return hub_; }
    std::vector<HelpRow*> rows() const;

private:
    void follow();
    QWidget* makeHub(const HelpFacts& facts);

    HelpRoute& route_;
    Facts facts_;
    HelpRoute::Token token_;
    QVBoxLayout* body_;
    QWidget* hub_ = nullptr;
    HelpPage* page_ = nullptr;
};

}  // namespace kestrova::app
