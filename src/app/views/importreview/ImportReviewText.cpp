/*
 * Turns an import plan into the words and rows the review shows, without touching any widget.
 * sections() takes the plan's four groups of items and passes each through addSection(), which
 * makes a Row of every item; the other functions each give one sentence, label or button state.
 * Optional results mean that there is nothing to show, and the caller leaves that part out. All of
 * it is computed from the arguments, with no state kept between calls.
 */
#include "app/views/importreview/ImportReviewText.h"

#include "core/model/UtilityText.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::ImportReviewText {

namespace {

// Only queued and skipped items get an outcome text. For any other outcome it stays empty and
// waits stays false, as the section's caption already says what happens.
Row row(const ImportPlan::Item& item, const Calendar& calendar) {
    Row made{item.name, subjectLabel(item.subject), item.delta, std::nullopt, false};
    if (const auto* queued = item.outcome.as<ImportPlan::Outcome::Queued>()) {
        made.outcome = "Takes effect " + TimeFormat::dateAndTime(queued->effectiveAt, calendar);
        made.waits = true;
    } else if (const auto* skipped = item.outcome.as<ImportPlan::Outcome::Skipped>()) {
        made.outcome = skipped->reason;
    }
    return made;
}

void addSection(std::vector<Section>& sections, std::string title,
                const std::vector<ImportPlan::Item>& items, std::string caption,
                const Calendar& calendar) {
    // An empty group adds no section at all, so each section in the result has at least one row.
    if (items.empty()) {
        return;
    }
    Section section{std::move(title), {}, std::move(caption)};
    for (const ImportPlan::Item& item : items) {
        section.rows.push_back(row(item, calendar));
    }
    sections.push_back(std::move(section));
}

}  // namespace

std::optional<std::string> provenance(const ImportPlan& plan, const Calendar& calendar) {
    if (!plan.exportedAt) {
        return std::nullopt;
    }
    const std::string date = TimeFormat::dateAndTime(*plan.exportedAt, calendar);
    // An empty version counts as none; otherwise the sentence would end in "by Kestrova .".
    if (plan.appVersion && !plan.appVersion->empty()) {
        return "This file was saved " + date + ", by Kestrova " + *plan.appVersion + ".";
    }
    return "This file was saved " + date + ".";
}

std::optional<std::string> subjectLabel(ImportPlan::Subject subject) {
    switch (subject) {
        case ImportPlan::Subject::rule: return "Rule";
        case ImportPlan::Subject::tier: return "Tier";
        case ImportPlan::Subject::name: return "Name";
        case ImportPlan::Subject::half: return "Also blocks";
        // These two have no label, so their row shows the name alone. With no default case, a
        // compiler that checks switches over enums can point out a subject missing here.
        case ImportPlan::Subject::target:
        case ImportPlan::Subject::delay: return std::nullopt;
    }
    return std::nullopt;
}

// The order of the calls is the order on the page.
std::vector<Section> sections(const ImportPlan& plan, const Calendar& calendar) {
    std::vector<Section> result;
    addSection(result, "New here", plan.added(),
               "Added as soon as you apply this. Nothing was managing them before, so their first "
               "rule is in force at once.",
               calendar);
    addSection(result, "Applies now", plan.immediate(),
               "These tighten your rules, so they take effect immediately.", calendar);
    addSection(result, "Waits out the delay", plan.queued(),
               "These loosen your rules. They are queued, and you can cancel any of them from "
               "Pending before they land.",
               calendar);
    addSection(result, "Not used", plan.skipped(),
               "In the file, and left out. Kestrova will not guess at what these were meant to say.",
               calendar);
    return result;
}

std::optional<std::string> leftAlone(const std::vector<std::string>& untouched) {
    if (untouched.empty()) {
        return std::nullopt;
    }
    // Number has to agree in three places: one target gives "is managed here", "it stays" and "it
    // is", two or more give "are managed here", "they stay" and "they are".
    const bool one = untouched.size() == 1;
    return UtilityText::list(untouched) + (one ? " is" : " are") +
           " managed here and not in the file. An import only ever adds, so " +
           (one ? "it stays" : "they stay") + " exactly as " + (one ? "it is" : "they are") + ".";
}

// Looks at the edits only. A plan held back by its limit reason keeps the normal title, and
// canApply() disables the button.
std::string applyTitle(const ImportPlan& plan) {
    return plan.edits.empty() ? "Nothing to apply" : "Apply this setup";
}

bool canApply(const ImportPlan& plan) {
    // A reason to refuse the whole file holds the button too.
    return !plan.edits.empty() && !plan.limitReason;
}

}  // namespace kestrova::app::ImportReviewText
