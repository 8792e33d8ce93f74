/*
 * Ties one half's traffic card to the model in both directions. The card's answers run as lambdas
 * that call the model, and the model's change signals come back to refresh, which filters both
 * lists afresh and hands them to the card whole. Accepting an arrival also yields a sentence,
 * which accepted puts in a window-modal alert, one at a time.
 */
#include "app/views/sheetkit/LinkTrafficView.h"

#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/sheetkit/LinkTrafficRows.h"
#include "ui/LinkTrafficCard.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

LinkTrafficView::LinkTrafficView(AppModel& model, Half half, QWidget* parent)
    : QWidget(parent), model_(model), half_(half) {
    LinkTrafficCard::Actions actions;
    actions.onSend = [this](const SharedAddition& addition) { model_.sendOutgoing(addition); };
    actions.onDeclineSend = [this](const SharedAddition& addition) {
        model_.declineOutgoing(addition);
    };
    actions.onAccept = [this](const SharedAdditions::Landing& landing) {
        accepted(model_.acceptArrival(landing));
    };
    actions.onDeclineArrival = [this](const SharedAdditions::Landing& landing) {
        model_.declineArrival(landing);
    };
    card_ = new LinkTrafficCard(std::move(actions), this);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(card_);
    // A device change can alter the names the card shows while both lists stay the same, so it
    // refreshes the card too.
    for (auto changed :
         {&AppModel::outgoingChanged, &AppModel::arrivalsChanged, &AppModel::devicesChanged}) {
        connect(&model_, changed, this, &LinkTrafficView::refresh);
    }
    // The signals report only later changes, so what already waits is drawn here.
    refresh();
}

void LinkTrafficView::refresh() {
    auto traffic = LinkTrafficRows::traffic(half_, model_.outgoing(), model_.arrivals());
    // One reading of the roster names the devices and describes the others.
    const DeviceLink::Roster& roster = model_.roster();
    card_->setTraffic(std::move(traffic.outgoing), std::move(traffic.arrivals),
                      roster.othersDescription(model_.deviceID()),
                      [&roster](const std::string& id) {
                          return LinkTrafficRows::nameOf(roster, id);
                      });
    // The gap to what follows comes and goes with the card; the view itself stays, so
    // the alert it owns outlives the last nudge.
    layout_->setContentsMargins(0, 0, 0, card_->isVisibleTo(this) ? gap : 0);
}

void LinkTrafficView::accepted(const std::string& sentence) {
    // An alert still open from an earlier arrival is closed first; the pointer is null when that
    // one has already been deleted.
    if (alert_) {
        alert_->close();
    }
    auto* alert = new QMessageBox(QMessageBox::NoIcon,
                                  QString::fromUtf8(LinkTrafficRows::alertTitle.data(),
                                                    qsizetype(LinkTrafficRows::alertTitle.size())),
                                  QString::fromStdString(sentence), QMessageBox::Ok, this);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert deletes itself on close, and the QPointer then turns null instead of dangling.
    alert_ = alert;
    SheetQueue::alert(alert);
}

}  // namespace kestrova::app
