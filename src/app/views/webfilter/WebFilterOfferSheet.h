#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "app/views/webfilter/OfferRows.h"
#include "ui/SheetFrame.h"

class QLabel;

namespace kestrova {
class EmberGlassButton;
class Eyebrow;
class Footnote;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class FilterDirections;
class WebFilter;

// Offers the web filter right after a website was added: what the browser add-on
// covers and what only the filter covers, the filter's status, the directions for that
// status and the buttons to install or close. It follows the filter's status as it
// moves, so one open sheet carries the user from the offer through the password prompt
// to the filter being on. Closing it in any status but "needs an installed copy"
// records the offer through the model, so it is not made again.
class WebFilterOfferSheet : public SheetFrame {
public:
    WebFilterOfferSheet(std::string host, WebFilter& filter, AppModel& model,
                        QWidget* parent = nullptr);

    const OfferRows::Offer& offer() const { return offer_; }
    // The button of a role, or null when this status shows none.
    EmberGlassButton* button(OfferRows::Button::Role role) const;

    Eyebrow* eyebrow() const { return eyebrow_; }
    QLabel* headline() const { return headline_; }
    const std::vector<QLabel*>& paragraphs() const { return paragraphs_; }
    QLabel* statusLine() const { return status_; }
    FilterDirections* directions() const { return directions_; }
    Footnote* footnote() const { return footnote_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildColumn();
    void follow();
    OfferRows::Reach reach() const;
    void press(OfferRows::Button::Role role);

    std::string host_;
    QPointer<WebFilter> filter_;
    QPointer<AppModel> model_;
    BrowserReach::Found found_;  // read once: what the sheet says stays put once it is known
    OfferRows::Offer offer_;
    bool refreshed_ = false;

    Eyebrow* eyebrow_ = nullptr;
    QLabel* headline_ = nullptr;
    std::vector<QLabel*> paragraphs_;
    QLabel* status_ = nullptr;
    FilterDirections* directions_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    std::vector<EmberGlassButton*> buttons_;  // this status's, left to right
    Footnote* footnote_ = nullptr;
};

}  // namespace kestrova::app
