#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/SheetFrame.h"

class QLabel;
class QLineEdit;

namespace kestrova {
class Footnote;
class ProminentButton;
}  // namespace kestrova

namespace kestrova::app {

// One website to add, typed or pasted. The sheet adds nothing itself: it hands the
// text exactly as typed to `onAdd`, closes when that answers nothing and otherwise
// shows the answer under the footnote and stays open.
class AddWebsiteSheet : public SheetFrame {
public:
    using OnAdd = std::function<std::optional<std::string>(const std::string& text)>;

    // `browsers`: what holds a site in the browsers found here (BrowserReach).
    explicit AddWebsiteSheet(OnAdd onAdd, std::string browsers = {}, QWidget* parent = nullptr);

    // The footnote's words about browsers, once they are known.
    void setBrowsers(const std::string& browsers);
    // The "Add" button's and Return's action.
    void add();

    QLineEdit* field() const { return field_; }
    QLabel* message() const { return message_; }
    ProminentButton* addButton() const { return addButton_; }
    Footnote* footnote() const { return footnote_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    OnAdd onAdd_;
    QLineEdit* field_ = nullptr;
    Footnote* footnote_ = nullptr;
    QLabel* message_ = nullptr;
    ProminentButton* addButton_ = nullptr;
};

}  // namespace kestrova::app
