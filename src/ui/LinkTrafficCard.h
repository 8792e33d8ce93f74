#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/kit/LinkTraffic.h"
#include "core/link/SharedAddition.h"
#include "core/link/SharedAdditionLanding.h"

class QVBoxLayout;

namespace kestrova {

class LinkNudge;

// One nudge per addition waiting for the user's word: arrivals first, then this
// device's own additions. Hidden, taking no space, while nothing waits. Every press
// goes to the screen's closures.
class LinkTrafficCard : public QWidget {
public:
    static constexpr int spacing = 8;

    struct Actions {
        std::function<void(const SharedAddition&)> onSend;
        std::function<void(const SharedAddition&)> onDeclineSend;
        std::function<void(const SharedAdditions::Landing&)> onAccept;
        std::function<void(const SharedAdditions::Landing&)> onDeclineArrival;
    };
    using NameOf = std::function<std::string(const std::string&)>;

    explicit LinkTrafficCard(Actions actions, QWidget* parent = nullptr);

    // Nudges of additions still waiting keep their widgets; answered ones go.
    void setTraffic(std::vector<SharedAddition> outgoing,
                    std::vector<SharedAdditions::Landing> arrivals,
                    const std::string& othersDescription, const NameOf& nameOf);

    // The nudges shown, top to bottom.
    std::vector<LinkNudge*> nudges() const;

private:
    void press(const LinkTraffic::Nudge& nudge, bool primary) const;

    Actions actions_;
    std::vector<SharedAddition> outgoing_;
    std::vector<SharedAdditions::Landing> arrivals_;
    std::vector<std::pair<Uuid, LinkNudge*>> shown_;
    QVBoxLayout* column_;
};

}  // namespace kestrova
