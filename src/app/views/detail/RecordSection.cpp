/*
 * Draws the record as a titled card of label and value rows with a footnote under it. A model
 * signal goes through ShownRefresh to refresh(), which computes the content afresh and hands it to
 * show(). There it is compared with the content last drawn, and only a difference reaches the
 * widgets. Rows are made on demand and then reused, while the footnote is replaced when its text
 * changes.
 */
#include "app/views/detail/RecordSection.h"
#include "app/views/sheetkit/ShownRefresh.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "foundation/Calendar.h"
#include "core/policy/Record.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {

namespace {

// A label that keeps the font it was dressed in. The style sheet's polish, run again
// when the label's window takes it over, puts back the font the label had when it was
// first polished: before its first paint, the numbers lost their numerals face.
class DressedLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void dress(const QFont& font, const QColor& color) {
        // Stored before setFont(), which sends FontChange at once: with the old font still in
        // dressed_, changeEvent() would put that one back.
        dressed_ = font;
        setFont(font);
        QPalette shade = palette();
        shade.setColor(QPalette::WindowText, color);
        setPalette(shade);
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The font comparison keeps this from looping: setFont() can raise FontChange again, and a
        // label already in its font is left alone.
        if (event->type() == QEvent::FontChange && dressed_ && font() != *dressed_) {
            setFont(*dressed_);
        }
    }

private:
    std::optional<QFont> dressed_;
};

QLabel* label(QWidget* parent) {
    auto* made = new DressedLabel(parent);
    made->setTextFormat(Qt::PlainText);
    return made;
}

void dress(QLabel* label, const EmberFont::TextStyle& style, const QColor& color) {
    // The cast is unchecked, so pass only labels made by label() above.
    static_cast<DressedLabel*>(label)->dress(EmberFont::font(style), color);
}

}  // namespace

RecordSection::RecordSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new SectionLabel(QStringLiteral("The record"), this);
    column->addWidget(title);
    auto* card = new EmberCard(this);
    cardLayout_ = new QVBoxLayout(card);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(0);
    column->addWidget(card);
    footHolder_ = new QVBoxLayout;
    footHolder_->setContentsMargins(0, 6, 0, 0);
    column->addLayout(footHolder_);

    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    refresh();
}

void RecordSection::refresh() {
    // Built on each refresh, so a new time zone or locale in the model's clock takes effect with
    // the next one.
    const Calendar calendar(model_.clock().timeZoneIdentifier(), model_.clock().localeIdentifier());
    show(RecordRows::content(Record::card(model_.state(), model_.now(), calendar)));
}

RecordSection::Row RecordSection::makeRow(QWidget* parent) {
    Row row{new CardDivider(parent), new QWidget(parent), nullptr, nullptr};
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(12, 9, 12, 9);
    line->setSpacing(10);
    row.label = label(row.box);
    dress(row.label, EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::cream());
    row.value = label(row.box);
    row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(row.label, 0, Qt::AlignBaseline);
    line->addSpacing(8);
    line->addStretch(1);
    line->addWidget(row.value, 0, Qt::AlignBaseline);
    return row;
}

void RecordSection::show(const std::optional<RecordRows::Content>& content) {
    // content_ starts empty, so without shown_ a first call with nothing to say would look
    // unchanged and return before hiding the section, leaving its title above a bare card.
    if (shown_ && content == content_) {
        return;
    }
    shown_ = true;
    content_ = content;
    setVisible(content.has_value());
    if (!content) {
        return;
    }
    QWidget* card = cardLayout_->parentWidget();
    // rows_ only grows. If five lines become four when "Anchored" drops out, the fifth row is
    // hidden below and waits for reuse.
    while (rows_.size() < content->lines.size()) {
        Row row = makeRow(card);
        cardLayout_->addWidget(row.divider);
        cardLayout_->addWidget(row.box);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool used = i < content->lines.size();
        rows_[i].divider->setVisible(used && i > 0);
        rows_[i].box->setVisible(used);
        if (!used) {
            continue;
        }
        const RecordRows::Line& line = content->lines[i];
        rows_[i].label->setText(QString::fromStdString(line.label));
        rows_[i].value->setText(QString::fromStdString(line.value));
        // Dressed on every redraw because a row can change its line: the third holds "Anchored"
        // one time and "Loosenings" another.
        if (line.numeric) {
            dress(rows_[i].value, EmberFont::emberNumerals(12), Ember::cream());
        } else {
            dress(rows_[i].value, EmberFont::emberBody(12, EmberFont::BodyWeight::regular),
                  Ember::muted());
        }
    }
    const QString footnote = QString::fromStdString(content->footnote);
    // On the first call footnote_ is null and the delete does nothing; later the deleted widget
    // leaves footHolder_ by itself.
    if (footnote_ == nullptr || footnote_->text() != footnote) {
        // The kit's footnote takes its text once; a new range makes a new one.
        delete footnote_;
        footnote_ = new Footnote(footnote, Footnote::Alignment::leading, this);
        footHolder_->addWidget(footnote_);
    }
}

std::vector<QLabel*> RecordSection::values() const {
    std::vector<QLabel*> shown;
    // Bounded by the content, not by rows_, which may hold hidden spares; show() guarantees at
    // least one row per line.
    for (std::size_t i = 0; content_ && i < content_->lines.size(); ++i) {
        shown.push_back(rows_[i].value);
    }
    return shown;
}

}  // namespace kestrova::app
