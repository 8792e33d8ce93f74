/*
 * Builds the sheet that gives one rule to several targets, and the checkable rows it lists. The
 * set `ticked_` decides everything shown: a row's click, the toggle button and `setTicked` change
 * it and then run `follow()`, which brings the row marks, the titles, the summary and the apply
 * button into line. Rows take that update with their signals blocked, so it does not come back to
 * the sheet as a new tick. Confirming works out the chosen targets from the set again, hands their
 * identifiers to the callback and closes the sheet.
 */
#include "app/views/applyrule/ApplyRuleSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/views/applyrule/ApplyRuleText.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "core/policy/TimeFormat.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/ElidedLabel.h"
#include "ui/EmberGlass.h"
#include "ui/FocusRing.h"
#include "ui/Footnote.h"
#include "ui/KindTile.h"
#include "ui/ProminentButton.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QString qs(std::string_view text) {
    // A view need not end in a null byte, so its length goes along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QWidget* expandingContent() {
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return content;
}

}  // namespace

ApplyRuleRow::ApplyRuleRow(const Target& target, const Calendar& calendar, AppLookup lookup,
                           QWidget* parent)
    : QAbstractButton(parent), id_(target.id), mark_(new QLabel), content_(new QWidget(this)) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // A button takes its size hint as its least width: a row takes its list's width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QString shown = qs(target.displayName());
    setText(menuText(shown));  // an '&' in a name makes no shortcut
    setAccessibleName(shown);
    auto* line = new QHBoxLayout(content_);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    line->addWidget(new KindTile(target.kind, 30, std::move(lookup)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new ElidedLabel;
    name->setFont(EmberFont::font(EmberFont::plain("Onest-Medium", 13)));
    setLabelColor(*name, Ember::cream());
    name->setName(shown);
    // The tip belongs to the row because the content is transparent to the mouse, so a label
    // inside it would get no hover of its own.
    name->setTipOn(this);
    texts->addWidget(name);
    auto* detail = sheetLabel(qs(TimeFormat::rule(target.rule, calendar)),
                              EmberFont::plain("Onest-Regular", 11), Ember::muted(), true);
    // Caps the rule at two lines however long it is: with a line spacing of 15 the label stops at
    // 30.
    detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    mark_->setFixedSize(20, 20);
    mark_->setAlignment(Qt::AlignCenter);
    line->addWidget(mark_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_);
    // The row's children let clicks through to the row itself.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::toggled, this, [this] { follow(); });
    // A new row has not toggled yet, so the empty circle has to be drawn by hand.
    follow();
}

QSize ApplyRuleRow::sizeHint() const {
    // The vertical policy is Fixed, so the height given here is the height the row gets.
    return content_->sizeHint();
}

// Blocking the signals keeps `toggled` from reaching the sheet, whose `setTicked` would start
// another `follow()` in the middle of its loop over the rows. It silences the row's own connection
// too, hence the direct call to `follow()`. A row already in the wanted state is left alone, which
// is what happens to a row the user has just clicked.
void ApplyRuleRow::setTicked(bool on) {
    if (isChecked() != on) {
        const QSignalBlocker quiet(this);
        setChecked(on);
        follow();
    }
}

void ApplyRuleRow::follow() {
    const bool on = isChecked();
    // The image is made for the pixel ratio at the time of the call and changes only with the next
    // tick.
    mark_->setPixmap(QPixmap::fromImage(Symbols::image(
        on ? "checkmark.circle.fill" : "circle", 17, on ? Ember::amber() : Ember::faint(),
        Symbols::Weight::medium, devicePixelRatioF())));
}

void ApplyRuleRow::paintEvent(QPaintEvent*) {
    if (FocusRing::showsOn(*this)) {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 8);
    }
}

// `calendar` serves only to word the rows' rules while they are built and is not kept, whereas
// `config` stays because the summary is worked out again at every tick.
ApplyRuleSheet::ApplyRuleSheet(std::vector<Target> candidates, Rule rule, Config config,
                               Calendar calendar, OnApply onApply, AppLookup lookup,
                               QWidget* parent)
    : SheetFrame(qs(ApplyRuleText::title), ApplyRuleText::width, ApplyRuleText::height,
                 expandingContent(), parent),
      candidates_(std::move(candidates)),
      rule_(std::move(rule)),
      config_(std::move(config)),
      onApply_(std::move(onApply)) {
    setObjectName(QStringLiteral("applyRuleSheet"));
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);

    toggle_ = new EmberGlassButton({}, false, Ember::cream());
    toggle_->setControlSize(ControlSize::small);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { toggleAll(); });
    column->addWidget(toggle_, 0, Qt::AlignRight);
    column->addSpacing(8);

    QVBoxLayout* list = nullptr;
    QScrollArea* scroll = sheetScroll(list);
    // The list scrolls inside the sheet's height rather than asking for its own.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* card = new EmberCard;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        auto* row = new ApplyRuleRow(candidates_[i], calendar, lookup);
        // The lambda holds its own copy of the identifier, so the connection depends neither on
        // the loop index nor on the candidate's place in memory.
        const Uuid id = candidates_[i].id;
        connect(row, &QAbstractButton::toggled, this, [this, id](bool on) { setTicked(id, on); });
        rows_.push_back(row);
        rows->addWidget(row);
        // Dividers go between rows only: three candidates get two.
        if (i + 1 < candidates_.size()) {
            rows->addWidget(new CardDivider);
        }
    }
    list->addWidget(card);
    list->addStretch(1);
    if (candidates_.empty()) {
        card->hide();
    }
    column->addWidget(scroll, 1);

    column->addSpacing(10);
    // The holder keeps the summary's place in the column, as `follow()` deletes the footnote and
    // makes another when the text changes.
    summaryHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(summaryHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(summaryHolder_);
    column->addSpacing(12);
    apply_ = new ProminentButton({}, [this] { confirm(); });
    column->addWidget(apply_);
    // Has to come last, since it uses the toggle, the summary holder and the apply button without
    // checking for null.
    follow();
}

void ApplyRuleSheet::toggleAll() {
    // Comparing sizes stands in for comparing sets, which relies on distinct candidate identifiers
    // and on `ticked_` holding no others. With two of three ticked, 2 differs from 3 and the third
    // is added; the next press clears all three.
    if (ticked_.size() == candidates_.size()) {
        ticked_.clear();
    } else {
        for (const Target& target : candidates_) {
            ticked_.insert(target.id);
        }
    }
    follow();
}

void ApplyRuleSheet::setTicked(const Uuid& id, bool on) {
    if (on) {
        ticked_.insert(id);
    } else {
        ticked_.erase(id);
    }
    follow();
}

void ApplyRuleSheet::follow() {
    for (ApplyRuleRow* row : rows_) {
        row->setTicked(ticked_.contains(row->id()));
    }
    const auto chosen = ApplyRuleText::chosen(candidates_, ticked_);
    toggle_->setText(qs(ApplyRuleText::toggleTitle(ticked_.size(), candidates_.size())));
    toggle_->updateGeometry();
    const QString summary = qs(ApplyRuleText::summary(rule_, chosen, config_));
    // The footnote is replaced, not edited, so a pointer taken from `summary()` lasts only until
    // the text changes. On the first run `summary_` is null and deleting it does nothing; later, a
    // deleted widget leaves its layout by itself.
    if (summary_ == nullptr || summary_->text() != summary) {
        delete summary_;
        summary_ = new Footnote(summary);
        summaryHolder_->layout()->addWidget(summary_);
    }
    apply_->setText(qs(ApplyRuleText::buttonTitle(chosen)));
    apply_->setEnabled(!chosen.empty());
}

void ApplyRuleSheet::confirm() {
    const auto chosen = ApplyRuleText::chosen(candidates_, ticked_);
    // Enter gets here without passing through the button, so disabling the button is not enough to
    // stop an empty choice.
    if (chosen.empty()) {
        return;
    }
    // Calling an empty `std::function` throws, so a sheet without a callback just closes. The
    // callback runs before `done()`, while the sheet is still open.
    if (onApply_) {
        onApply_(ApplyRuleText::ids(chosen));
    }
    done(QDialog::Accepted);
}

void ApplyRuleSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A plain Enter is used up here even when nothing is ticked, and then the sheet stays open.
    // Other keys go on to the frame.
    if (enter && event->modifiers() == Qt::NoModifier) {
        confirm();
        return;
    }
    SheetFrame::keyPressEvent(event);
}

}  // namespace kestrova::app
