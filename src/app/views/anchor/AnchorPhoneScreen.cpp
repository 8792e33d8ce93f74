/*
 * Sets the shared devices screen and a help card inside the pane's sub-screen frame, and keeps the
 * lead above them in step with the model. The page is built complete before the frame takes it,
 * and the constructor then looks up the two widgets it hands out. After that only the lead is
 * rewritten here, when the model signals a change of cloud availability or enrolment.
 */
#include "app/views/anchor/AnchorPhoneScreen.h"

#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/devices/DevicesRows.h"
#include "app/views/devices/DevicesScreen.h"
#include "app/views/help/HelpRow.h"
#include "core/help/HelpTopic.h"
#include "ui/EmberCard.h"

namespace kestrova::app {

// makeContent runs as an argument to the base constructor, before devices_ and help_ are set, so
// it is static and cannot store what it builds. findChild gets the two widgets back afterwards.
AnchorPhoneScreen::AnchorPhoneScreen(AppModel& model, std::function<void()> onBack,
                                     std::function<void()> onExplainDevices, QWidget* parent)
    : AnchorScreen(QString::fromUtf8(DevicesRows::phoneTitle.data(),
                                     qsizetype(DevicesRows::phoneTitle.size())),
                   {}, std::move(onBack), makeContent(model, std::move(onExplainDevices)), parent),
      model_(model),
      devices_(content()->findChild<DevicesScreen*>()),
      help_(content()->findChild<HelpRow*>()) {
    for (auto changed : {&AppModel::cloudAvailableChanged, &AppModel::isEnrolledChanged}) {
        connect(&model_, changed, this, &AnchorPhoneScreen::refreshLead);
    }
    // The signals report later changes only, so the first lead is set here.
    refreshLead();
}

QWidget* AnchorPhoneScreen::makeContent(AppModel& model, std::function<void()> onExplainDevices) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DevicesScreen(model, page));
    column->addSpacing(helpGap);
    auto* card = new EmberCard(page);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* help = new HelpRow(HelpTopic::devices,
                             HelpTopics::detail(HelpTopic::devices, std::nullopt), card);
    QObject::connect(help, &QAbstractButton::clicked, help,
                     [explain = std::move(onExplainDevices)] {
                         // Calling an empty std::function throws, so a screen made without a
                         // callback ignores the click.
                         if (explain) {
                             explain();
                         }
                     });
    inside->addWidget(help);
    column->addWidget(card);
    return page;
}

void AnchorPhoneScreen::refreshLead() {
    setLead(QString::fromStdString(
        DevicesRows::phoneLead(model_.cloudAvailable(), model_.isEnrolled())));
}

}  // namespace kestrova::app
