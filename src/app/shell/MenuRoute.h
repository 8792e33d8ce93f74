#pragma once

#include <QObject>
#include <optional>

#include "core/model/Half.h"

namespace kestrova::app {

// Where the menus leave their requests for the main window, and where the window
// tells the menus which half it shows and whether a rule is open. A field's signal
// comes only when an assignment changes its value. Main thread only.
class MenuRoute : public QObject {
    Q_OBJECT
public:
    enum class Request { addApplication, addWebsite, visualizeWindows, dropAnchor };

    explicit MenuRoute(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<Request> request() const { return request_; }
    Half half() const { return half_; }
    bool hasRuleOpen() const { return hasRuleOpen_; }

    void setRequest(std::optional<Request> value);
    void setHalf(Half value);
    void setHasRuleOpen(bool value);

signals:
    void requestChanged();
    void halfChanged();
    void hasRuleOpenChanged();

private:
    std::optional<Request> request_;
    Half half_ = Half::rules;
    bool hasRuleOpen_ = false;
};

}  // namespace kestrova::app
