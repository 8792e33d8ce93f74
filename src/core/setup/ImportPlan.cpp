/*
 * Answers questions about a finished ImportPlan and words it for the user. The filters added(),
 * immediate(), queued() and skipped() copy matching items out of one list, and sentence() turns
 * the first three counts into prose. headline() speaks before the import and confirmation() after
 * it, each with its own wording table. Both look at the edits first and the items second, because
 * an edit can exist without an item.
 */
#include "core/setup/ImportPlan.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "foundation/Calendar.h"
#include "core/policy/TimeFormat.h"
#include "core/model/UtilityText.h"

namespace kestrova {

namespace {

using Item = ImportPlan::Item;

std::vector<Item> itemsWhere(const std::vector<Item>& items, auto keep) {
    std::vector<Item> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), keep);
    return kept;
}

bool isNow(const Item& item) {
    return item.outcome.as<ImportPlan::Outcome::Now>() != nullptr;
}

// `many` follows directly after the number, so it starts with a space; `one` is a complete phrase
// with its own "1".
struct Wording {
    const char* one;
    const char* many;
};

std::string part(std::size_t count, Wording wording) {
    return count == 1 ? std::string(wording.one) : std::to_string(count) + wording.many;
}

// The parts with a count above zero, joined as prose, first letter upper case.
std::string sentence(const ImportPlan& plan, const Wording (&wordings)[3]) {
    const std::size_t counts[3] = {plan.added().size(), plan.immediate().size(),
                                   plan.queued().size()};
    std::vector<std::string> parts;
    for (int i = 0; i < 3; ++i) {
        if (counts[i] > 0) {
            parts.push_back(part(counts[i], wordings[i]));
        }
    }
    if (parts.empty()) {
        return {};
    }
    auto text = UtilityText::list(parts);
    // Every part begins with a digit or an ASCII letter.
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

constexpr Wording headlineWords[3] = {
    {"1 app or website is new", " apps and websites are new"},
    {"1 change applies now", " changes apply now"},
    {"1 loosens your rules, so it waits out the delay",
     " loosen your rules, so they wait out the delay"},
};

constexpr Wording confirmationWords[3] = {
    {"1 app or website is now managed", " apps and websites are now managed"},
    {"1 change is in force", " changes are in force"},
    {"1 loosening is waiting out the delay", " loosenings are waiting out the delay"},
};

}  // namespace

// Only new targets that take effect at once. Skipped entries can carry the target subject too, so
// the subject alone does not decide.
std::vector<Item> ImportPlan::added() const {
    return itemsWhere(items,
                      [](const Item& i) { return isNow(i) && i.subject == Subject::target; });
}

std::vector<Item> ImportPlan::immediate() const {
    return itemsWhere(items,
                      [](const Item& i) { return isNow(i) && i.subject != Subject::target; });
}

// Looks at the outcome alone. A new target whose rule has to wait therefore counts once here for
// the rule and once in added() for the target.
std::vector<Item> ImportPlan::queued() const {
    return itemsWhere(items, [](const Item& i) { return i.outcome.as<Outcome::Queued>(); });
}

std::vector<Item> ImportPlan::skipped() const {
    return itemsWhere(items, [](const Item& i) { return i.outcome.as<Outcome::Skipped>(); });
}

std::optional<Date> ImportPlan::lastEffectiveAt() const {
    std::optional<Date> latest;
    for (const auto& item : items) {
        if (const auto* queuedAt = item.outcome.as<Outcome::Queued>()) {
            // The first queued item sets the value and later ones can only raise it; with nothing
            // queued the result stays empty.
            latest = latest ? std::max(*latest, queuedAt->effectiveAt) : queuedAt->effectiveAt;
        }
    }
    return latest;
}

std::string ImportPlan::headline() const {
    if (edits.empty()) {
        return "There is nothing in this file that is not already set up here.";
    }
    const auto text = sentence(*this, headlineWords);
    // Only nicknames change: they have edits but no lines.
    return text.empty() ? "Only nicknames change." : text;
}

std::string ImportPlan::confirmation(const Calendar& calendar) const {
    if (edits.empty()) {
        return "There was nothing in that file that was not already set up here, so nothing "
               "changed.";
    }
    auto text = sentence(*this, confirmationWords);
    if (text.empty()) {
        return "Nicknames are set; nothing else changed.";
    }
    if (const auto last = lastEffectiveAt()) {
        // The queued part comes last in the sentence, so "It" refers to the single loosening. With
        // two or more, the moment given is the latest landing, when all of them have taken effect.
        text += queued().size() == 1 ? " It takes effect " : " The last of them takes effect ";
        text += TimeFormat::dateAndTime(*last, calendar) + ".";
    }
    return text;
}

}  // namespace kestrova
