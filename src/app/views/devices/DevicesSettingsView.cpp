/*
 * Builds a settings page from a back button above one scrolling column, in which a short lead text
 * sits over a DevicesScreen. Only the lead is managed here: two model signals run refreshLead(),
 * which asks DevicesRows for the text that fits the cloud and enrolment state. The constructor
 * also calls it once, since the lead starts out empty.
 */
#include "app/views/devices/DevicesSettingsView.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/devices/DevicesRows.h"
#include "app/views/devices/DevicesScreen.h"
#include "app/views/help/HelpText.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::app {

DevicesSettingsView::DevicesSettingsView(AppModel& model, std::function<void()> onBack,
                                         QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* back = pageBackButton(QString::fromUtf8(DevicesRows::settingsBackTitle.data(),
                                                  qsizetype(DevicesRows::settingsBackTitle.size())),
                                std::move(onBack));
    back_ = back;
    auto* backRow = new QWidget(this);
    auto* backLayout = new QVBoxLayout(backRow);
    backLayout->setContentsMargins(20, 0, 20, 8);
    backLayout->addWidget(back, 0, Qt::AlignLeft);
    outer->addWidget(backRow);

    // sheetScroll() fills in column, so the call has to come before anything is added to it.
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = sheetScroll(column);
    column->setContentsMargins(20, 0, 20, 24);
    lead_ = new HelpText({}, EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular),
                         Ember::muted());
    column->addWidget(lead_);
    column->addSpacing(leadGap);
    devices_ = new DevicesScreen(model_);
    column->addWidget(devices_);
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    // Both signals share one member pointer type, which lets a single loop connect them; a signal
    // with other parameters would need its own connect.
    for (auto changed : {&AppModel::cloudAvailableChanged, &AppModel::isEnrolledChanged}) {
        connect(&model_, changed, this, &DevicesSettingsView::refreshLead);
    }
    refreshLead();
}

QString DevicesSettingsView::lead() const { return lead_->text(); }

void DevicesSettingsView::refreshLead() {
    const QString lead = QString::fromStdString(
        DevicesRows::settingsLead(model_.cloudAvailable(), model_.isEnrolled()));
    // A signal may leave the sentence as it was, and then the label is not touched.
    if (lead != lead_->text()) {
        lead_->setText(lead);
    }
}

}  // namespace kestrova::app
