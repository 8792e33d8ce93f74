/*
 * Turns the waiting additions into a column of nudges and sends each press to the matching
 * closure. setTraffic stores both lists, derives the wanted nudges from them and matches these by
 * id against the widgets on show, reusing, creating or retiring widgets as needed. A press finds
 * its addition by the nudge's index in one of the stored lists, so the lists and the closures that
 * hold the nudge must be renewed together.
 */
#include "ui/LinkTrafficCard.h"

#include <QVBoxLayout>
#include <algorithm>

#include "ui/LinkNudge.h"

namespace kestrova {

LinkTrafficCard::LinkTrafficCard(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), column_(new QVBoxLayout(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    setVisible(false);
}

void LinkTrafficCard::setTraffic(std::vector<SharedAddition> outgoing,
                                 std::vector<SharedAdditions::Landing> arrivals,
                                 const std::string& othersDescription, const NameOf& nameOf) {
    outgoing_ = std::move(outgoing);
    arrivals_ = std::move(arrivals);
    const std::vector<LinkTraffic::Nudge> wanted =
        LinkTraffic::nudges(outgoing_, arrivals_, othersDescription, nameOf);

    std::vector<std::pair<Uuid, LinkNudge*>> kept;
    for (const LinkTraffic::Nudge& nudge : wanted) {
        const auto found = std::find_if(shown_.begin(), shown_.end(),
                                        [&](const auto& entry) { return entry.first == nudge.id; });
        LinkNudge* widget = nullptr;
        const QString symbol = QString::fromStdString(nudge.symbol);
        const QString text = QString::fromStdString(nudge.text);
        const QString title = QString::fromStdString(nudge.primaryTitle);
        if (found != shown_.end()) {
            widget = found->second;
            // What stays in shown_ after the loop has no nudge any more and is removed below;
            // taking the entry out also keeps a repeated id from claiming one widget twice.
            shown_.erase(found);
            widget->setContent(symbol, text, title);
        } else {
            widget = new LinkNudge(symbol, text, title, {}, {}, this);
        }
        // Kept widgets need this too: an addition at index 2 may be at index 1 in the new lists.
        widget->setActions([this, nudge] { press(nudge, true); },
                           [this, nudge] { press(nudge, false); });
        kept.emplace_back(nudge.id, widget);
    }
    for (const auto& gone : shown_) {
        // Deleted later, since this call may come from a press on that very widget.
        gone.second->deleteLater();
        column_->removeWidget(gone.second);
        gone.second->hide();
    }
    shown_ = std::move(kept);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        // Inserting a widget the layout already holds moves it, so the order follows the new
        // nudges.
        column_->insertWidget(int(i), shown_[i].second);
    }
    setVisible(!shown_.empty());
}

std::vector<LinkNudge*> LinkTrafficCard::nudges() const {
    std::vector<LinkNudge*> result;
    for (const auto& entry : shown_) {
        result.push_back(entry.second);
    }
    return result;
}

void LinkTrafficCard::press(const LinkTraffic::Nudge& nudge, bool primary) const {
    if (nudge.source == LinkTraffic::Nudge::Source::arrival) {
        // An index past the end of the current list is dropped without a call.
        if (nudge.index >= arrivals_.size()) {
            return;
        }
        const auto& action = primary ? actions_.onAccept : actions_.onDeclineArrival;
        if (action) {
            // A copy: the screen may hand over new lists before the call returns.
            const SharedAdditions::Landing arrival = arrivals_[nudge.index];
            action(arrival);
        }
        return;
    }
    if (nudge.index >= outgoing_.size()) {
        return;
    }
    const auto& action = primary ? actions_.onSend : actions_.onDeclineSend;
    if (action) {
        const SharedAddition addition = outgoing_[nudge.index];
        action(addition);
    }
}

}  // namespace kestrova
