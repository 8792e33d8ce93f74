/*
 * Runs the web filter service through a manager that installs, asks and saves, and a link that
 * reports when the service comes, goes or blocks a host, and publishes one status from the
 * answers. Questions take a generation number from begin(), and apply() drops an answer older than
 * the one already shown. Switching on runs from install or repair through activate, activated,
 * enableFilter and ensureRules to switchedOn. Rules go from sync through push and save to write,
 * one write at a time, and lastPushed_ changes to new rules only once they are accepted. At
 * launch, start waits for refresh before repair decides anything.
 */
#include "app/filtercontrol/WebFilter.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "app/filtercontrol/OneShot.h"
#include "foundation/Calendar.h"
#include "core/policy/TimeFormat.h"
#include "core/store/DiagnosticLog.h"

namespace kestrova::app {

namespace {

const char* const unansweredMessage = WebFilterTexts::unanswered;

// Null on success. The pointer aims into `result`, so it must not be used after that result is
// moved from or destroyed.
template <typename T>
const FilterError* failure(const FilterResult<T>& result) {
    return std::get_if<FilterError>(&result);
}

// `call`, run only while the object still exists: answers may come after it is gone.
template <typename Call>
auto alive(WebFilter* self, Call call) {
    // QPointer notices that the object was destroyed but does not keep it alive, so the check
    // holds only where the answer and the destruction cannot overlap. When the object is gone the
    // call is dropped whole, including whatever `done` it would have run.
    return [object = QPointer<WebFilter>(self), call = std::move(call)](auto&&... args) mutable {
        if (object) {
            call(std::forward<decltype(args)>(args)...);
        }
    };
}

// Callers may pass no callback; calling an empty std::function would throw.
void finish(const std::function<void()>& done) {
    if (done) {
        done();
    }
}

}  // namespace

// The status starts as notInstalled before anything has been asked, so it means nothing about the
// system until the first refresh has answered.
WebFilter::WebFilter(FilterManager& manager, FilterLink& link, const SharedStore& store,
                     const SystemClock& clock, WebFilterSettings settings, QObject* parent)
    : QObject(parent),
      manager_(manager),
      link_(link),
      store_(store),
      clock_(clock),
      settings_(settings),
      status_(Status::of(Status::Kind::notInstalled)),
      retryWait_(settings.firstRetryAfterFailedWriteSeconds, settings.retryAfterFailedWriteSeconds) {
    // A service that answers again may have restarted without the rules: the next pass
    // writes them again. One found gone meanwhile is running again: ask what it says.
    link_.setOnUp([object = QPointer<WebFilter>(this)] {
        if (!object) {
            return;
        }
        // With nothing recorded as pushed, sync cannot find the rules unchanged and so sends them
        // even when hosts and end time are the same.
        object->setLastPushed(std::nullopt);
        if (object->status_.kind == Status::Kind::filterOff) {
            object->refresh();
        }
    });
    // A service that goes away (stopped, or its package removed) is asked about at once,
    // so what is shown follows it within a moment rather than at the next question. One
    // still there but not answering (restarting, stopped by hand) is waited for: the link
    // keeps trying, and its return is asked about when it answers.
    link_.setOnDown([object = QPointer<WebFilter>(this)] {
        if (!object) {
            return;
        }
        // Only while what it found is still what is shown: a removal meanwhile wants no link.
        const auto asked = object->generation_ + 1;  // the refresh's own, taken as it begins
        // refresh disconnects the link when it finds filterOff, and this connects it again to wait
        // for the service. If generation_ is 7, the refresh takes 8; a remove() meanwhile raises
        // it to 9, the numbers differ and the link stays down. applied_ must match too, or the
        // status shown came from another answer.
        object->refresh([object, asked](std::optional<std::string>) {
            if (object && object->generation_ == asked && object->applied_ == asked &&
                object->status_.kind == Status::Kind::filterOff) {
                object->link_.connect();
            }
        });
    });
}

// The link is held by reference and can outlive this object, so it must not keep handlers that
// belong to it.
WebFilter::~WebFilter() {
    link_.setOnBlocked(nullptr);
    link_.setOnUp(nullptr);
    link_.setOnDown(nullptr);
}

// --- observable fields

bool WebFilter::apply(std::uint64_t generation, const Status& status) {
    // Equal numbers pass, because one operation may apply more than once and save() reuses the
    // current number without taking a new one. With applied_ at 5, an answer numbered 4 is dropped
    // and one numbered 5 is shown.
    if (generation < applied_) {
        return false;
    }
    applied_ = generation;
    setStatus(status);
    return true;
}

void WebFilter::setStatus(const Status& status) {
    if (status_ == status) {
        return;
    }
    // Stored before the signal, so a slot that reads the status sees the new one.
    status_ = status;
    emit statusChanged();
}

void WebFilter::setOnBlocked(BlockedHandler handler) {
    // std::function has no equality between two handlers, so the signal goes out on every call.
    // The link's own handler looks onBlocked_ up at each block, so a handler set after start()
    // takes effect.
    onBlocked_ = std::move(handler);
    emit onBlockedChanged();
}

void WebFilter::setQueryWentUnanswered(bool value) {
    if (queryWentUnanswered_ != value) {
        queryWentUnanswered_ = value;
        emit queryWentUnansweredChanged();
    }
}

void WebFilter::setLastPushed(std::optional<FilterRules> rules) {
    if (lastPushed_ != rules) {
        lastPushed_ = std::move(rules);
        emit lastPushedChanged();
    }
}

void WebFilter::setPushing(bool value) {
    if (pushing_ != value) {
        pushing_ = value;
        emit pushingChanged();
    }
}

void WebFilter::setPushAgain(std::optional<FilterRules> rules) {
    if (pushAgain_ != rules) {
        pushAgain_ = std::move(rules);
        emit pushAgainChanged();
    }
}

// --- stored flags

bool WebFilter::wanted() const {
    return defaults().boolean(wantedKey).value_or(false);
}

std::optional<std::string> WebFilter::stored(std::string_view key) const {
    return defaults().string(key);
}

// No identity removes the key rather than storing an empty text. stored() then gives an empty
// optional, which equals an unknown identity when the launch check compares them.
void WebFilter::storeIdentity(std::string_view key, const std::optional<std::string>& identity) {
    if (identity) {
        defaults().set(key, *identity);
    } else {
        defaults().remove(key);
    }
}

// --- status and activation

void WebFilter::install() {
    // One password prompt at a time: a second installer would put up a second one.
    if (status_.kind == Status::Kind::installing ||
        status_.kind == Status::Kind::awaitingApproval) {
        return;
    }
    // Taken before installing is shown: if the installer never runs, notInstalled() needs the
    // earlier status to go back to.
    const Status before = status_;
    const auto generation = begin();
    if (!manager_.runsFromInstalledPlace()) {
        apply(generation, Status::of(Status::Kind::notInApplications));
        return;
    }
    // Set only once the place check has passed. notInstalled() clears it again if the prompt is
    // closed and nothing had been there before.
    defaults().set(wantedKey, true);
    apply(generation, Status::of(Status::Kind::installing));
    activate(before, {});
}

void WebFilter::activate(const Status& before, std::function<void()> done) {
    const auto approval = [this] {
        // A fresh number at the moment the prompt goes up: the answer to a question asked earlier
        // carries a lower one and can no longer replace awaitingApproval.
        apply(begin(), Status::of(Status::Kind::awaitingApproval));
        log("web filter: waiting for your password to install the service");
    };
    // `before` is captured as a copy, and it has to be: repair() passes status_ itself by
    // reference, and the approval callback changes that while the prompt is open. The first three
    // errors mean the installer did not run; everything else goes on to activated().
    const auto answered = [this, before, done](FilterResult<FilterActivation> result) {
        const auto* error = failure(result);
        if (error && error->kind == FilterError::Kind::dismissed) {
            notInstalled(before, "The password prompt was closed, so nothing was installed.");
            log("web filter: the password prompt was closed; nothing was installed");
            finish(done);
            return;
        }
        if (error && error->kind == FilterError::Kind::refused) {
            // The system would not run the installer: nothing was installed, so nothing
            // here is the filter's permission.
            notInstalled(before,
                         "The system refused to run the installer (“" + error->message +
                             "”), so nothing was installed.",
                         Status::Cause::refused);
            log("web filter: the installer was not allowed to run: " + error->message);
            // `done` is handed over and runs after the report has been logged, so it must not be
            // finished here as well.
            logDiagnostics("the installer was not allowed to run", done);
            return;
        }
        if (error && error->kind == FilterError::Kind::noPrompt) {
            notInstalled(before, WebFilterTexts::noPrompt, Status::Cause::noPrompt);
            log("web filter: no password prompt can be shown in this session: " + error->message);
            logDiagnostics("no password prompt could be shown", done);
            return;
        }
        activated(std::move(result), done);
    };
    manager_.activate(alive(this, approval), alive(this, answered));
}

// The installer never ran: the status goes back to what it was, and where nothing had been
// installed it says why nothing is.
void WebFilter::notInstalled(const Status& before, const std::string& why, Status::Cause cause) {
    // Clearing the wanted flag makes the launch check leave the filter alone next time. Example:
    // repair finds notInstalled, the prompt is closed, wanted becomes false and the next launch
    // does not ask again. A status such as filterOff or disabledInSettings is put back as it was
    // and the flag stays.
    const bool nothingThere = before.kind == Status::Kind::notInstalled ||
                              before.kind == Status::Kind::failed ||
                              before.kind == Status::Kind::notInApplications;
    if (nothingThere) {
        defaults().set(wantedKey, false);
        apply(begin(), Status::notInstalled(why, cause));
    } else {
        apply(begin(), before);
    }
}

// True means the error was handled and `done` has been taken over, so the caller must return
// without running it. On false nothing was applied or logged, and the caller still holds its own
// copy of `done`.
bool WebFilter::systemFailure(const FilterError& error, std::uint64_t generation,
                              std::function<void()> done) {
    // The report's heading names what happened: nothing was started in either case.
    if (error.kind == FilterError::Kind::noServiceManager) {
        apply(generation, Status::failed(WebFilterTexts::noServiceManager));
        log("web filter: there is no service manager to ask: " + error.message);
        logDiagnostics("there is no service manager to ask", std::move(done));
    } else if (error.kind == FilterError::Kind::timedOut) {
        apply(generation, Status::failed(WebFilterTexts::unanswered));
        log("web filter: systemd did not answer in time: " + error.message);
        logDiagnostics("systemd did not answer in time", std::move(done));
    } else {
        return false;
    }
    return true;
}

void WebFilter::activated(FilterResult<FilterActivation> result, std::function<void()> done) {
    // The system's answer is news of its own: it outranks any question asked before it.
    const auto generation = begin();
    if (const auto* error = failure(result)) {
        if (systemFailure(*error, generation, done)) {
            return;
        }
        apply(generation, Status::failed(error->message));
        log("web filter: " + error->message);
        logDiagnostics("the service would not start", done);
        return;
    }
    if (std::get<FilterActivation>(result) == FilterActivation::afterReboot) {
        // Returns before installedKey is written, so the stored identity stays what it was until
        // an activation reports the service active.
        apply(generation,
              Status::failed("Restart the computer to finish installing the web filter."));
        log("web filter: the system wants a restart before the service can run");
        finish(done);
        return;
    }
    log("web filter service is active");
    // Recorded as soon as the service is active, before filtering is permitted. If the permission
    // is then refused, the launch check still knows that this build installed the service and does
    // not take it for another copy's.
    storeIdentity(installedKey, manager_.bundledIdentity());
    enableFilter(done);
}

void WebFilter::enableFilter(std::function<void()> done) {
    // This one number is carried through ensureRules() to switchedOn() or refused(). A remove() or
    // a later question that has applied its answer in between therefore outranks the whole chain.
    const auto generation = begin();
    // The start of the wait: refused() tells from the elapsed time whether somebody was asked.
    const double since = clock_.uptime();
    manager_.switchOn(alive(this, [this, generation, since, done](FilterResult<std::monostate> on) {
        if (const auto* error = failure(on)) {
            if (error->kind == FilterError::Kind::noServiceManager ||
                error->kind == FilterError::Kind::timedOut) {
                // The return value is not needed, since the kind was checked just above; the call
                // has taken `done` with it.
                systemFailure(*error, generation, done);
            } else {
                // systemd's own prompt could not be put up: no question was asked.
                refused(generation, since,
                        error->kind == FilterError::Kind::noPrompt ? WebFilterTexts::noPromptHere
                                                                   : error->message,
                        done);
            }
            return;
        }
        ensureRules(generation, done);
    }));
}

void WebFilter::ensureRules(std::uint64_t generation, std::function<void()> done) {
    // Measured anew, so that time spent on the prompt in switchOn() does not count as a prompt for
    // this step.
    const double since = clock_.uptime();
    manager_.loadConfiguration(
        alive(this, [this, generation, since, done](FilterResult<FilterConfiguration> loaded) {
            if (const auto* error = failure(loaded)) {
                refused(generation, since, error->message, done);
                return;
            }
            const auto& configuration = std::get<FilterConfiguration>(loaded);
            if (!configuration.hasConfiguration) {
                refused(generation, since, "The filter service did not answer.", done);
                return;
            }
            // Rules stored with version 12 are left alone here, and the next save goes out as 13.
            if (configuration.rules) {
                switchedOn(generation, done);
                return;
            }
            // Readable rules stay, so switching on again never lowers the version; anything
            // else starts again from the empty rules.
            const double saving = clock_.uptime();
            manager_.saveRules(
                FilterRules::empty(),
                alive(this, [this, generation, saving, done](FilterResult<std::monostate> saved) {
                    if (const auto* error = failure(saved)) {
                        refused(generation, saving, error->message, done);
                        return;
                    }
                    switchedOn(generation, done);
                }));
        }));
}

void WebFilter::switchedOn(std::uint64_t generation, std::function<void()> done) {
    // When something newer has been applied, the link, the retry state and lastPushed_ are left to
    // it, but `done` still runs.
    if (apply(generation, Status::of(Status::Kind::on))) {
        // Forces the next sync to write: the service may hold empty or older rules. Clearing the
        // failure state below lets that write go at once instead of sitting out an earlier wait.
        setLastPushed(std::nullopt);
        writeFailing_ = false;
        retryAt_ = 0;
        retryWait_.succeeded();
        link_.connect();
    }
    log("web filter on");
    finish(done);
}

void WebFilter::refused(std::uint64_t generation, double since, const std::string& message,
                        std::function<void()> done) {
    // Nothing reports whether a prompt was shown, so a slow refusal is taken for a person's. With
    // a threshold of 2 seconds, a call begun at 100 and refused at 104 counts as prompted, and one
    // refused at 100.1 does not. LaunchRepair::presence() turns this into refusedAsked or
    // refusedUnasked, and only the latter may be tried again.
    const bool prompted = clock_.uptime() - since >= settings_.promptedAfterSeconds;
    apply(generation, Status::filterDenied(message, prompted));
    log("web filter: not allowed to filter: " + message + " (the system " +
        (prompted ? "asked and was refused" : "refused without asking") + ")");
    logDiagnostics("the filter permission was refused", std::move(done));
}

void WebFilter::queryVersions(std::function<void(Versions)> done) {
    // The manager's reply holds `answer` alone and not this object, so it may come late: OneShot
    // then ignores it. The time limit arrives as an ordinary timedOut error, so callers handle one
    // kind of result.
    firstOf<Versions>(
        this, settings_.extensionQuerySeconds,
        [this](std::function<void(Versions)> answer) {
            manager_.properties([answer](FilterResult<std::vector<FilterServiceVersion>> result) {
                const auto* error = failure(result);
                if (error && error->kind == FilterError::Kind::notFound) {
                    // A unit that is not found is an answer, not a failure. The empty list leads
                    // refresh() to notInstalled.
                    answer(std::vector<FilterServiceVersion>{});
                    return;
                }
                answer(std::move(result));
            });
        },
        Versions(FilterError{FilterError::Kind::timedOut, "no answer in time"}), std::move(done));
}

void WebFilter::queryConfiguration(std::function<void(ConfigurationReport)> done) {
    firstOf<ConfigurationReport>(
        this, settings_.configurationQuerySeconds,
        [this](std::function<void(ConfigurationReport)> answer) {
            manager_.loadConfiguration([answer](FilterResult<FilterConfiguration> result) {
                ConfigurationReport report;
                // Set before the result is looked at, so an error still counts as an answer.
                // Running out of time delivers the default report instead, which carries no error
                // text.
                report.answered = true;
                if (const auto* error = failure(result)) {
                    report.error = error->message;
                } else {
                    const auto& configuration = std::get<FilterConfiguration>(result);
                    report.isEnabled = configuration.isEnabled;
                    report.hasConfiguration = configuration.hasConfiguration;
                    if (configuration.hasConfiguration) {
                        // These describe a configuration, so they are filled in only when there is
                        // one.
                        report.provider = configuration.provider;
                        report.filtersSockets = configuration.filtersSockets;
                        report.rulesReadable = configuration.rules.has_value();
                    }
                }
                answer(report);
            });
        },
        ConfigurationReport{}, std::move(done));
}

void WebFilter::refresh(std::function<void(std::optional<std::string>)> done) {
    const auto respond = [done](std::optional<std::string> version) {
        if (done) {
            done(std::move(version));
        }
    };
    // This must stay the first step that takes a number: the link's down handler predicts it as
    // generation_ + 1 just before calling.
    const auto generation = begin();
    if (!manager_.runsFromInstalledPlace()) {
        apply(generation, Status::of(Status::Kind::notInApplications));
        respond(std::nullopt);
        return;
    }
    if (generation >= applied_) {
        // Cleared before asking, so the flag speaks of this question and not of an earlier one
        // that timed out.
        setQueryWentUnanswered(false);
    }
    queryVersions(alive(this, [this, generation, respond](Versions answer) {
        if (const auto* error = failure(answer)) {
            // Nobody to ask is an answer, and a lasting one: nothing failed, since nothing
            // was tried. Anything else is a question that went unanswered.
            const bool nobody = error->kind == FilterError::Kind::noServiceManager;
            if (apply(generation, nobody ? Status::of(Status::Kind::unavailable)
                                         : Status::failed(unansweredMessage))) {
                // With the failed status, this flag is what makes LaunchRepair::presence() say
                // unanswered rather than refusedUnasked. Having no service manager leaves it false
                // and gives unavailable, for which the launch check does nothing.
                setQueryWentUnanswered(!nobody);
                link_.disconnect();
            }
            respond(std::nullopt);
            return;
        }
        // Points into `answer`, which ends with this callback. The version needed after the second
        // question is therefore copied into the inner callback.
        const auto* versions = &std::get<std::vector<FilterServiceVersion>>(answer);
        const auto enabled = std::find_if(versions->begin(), versions->end(),
                                          [](const auto& version) { return version.isEnabled; });
        if (enabled != versions->end()) {
            queryConfiguration(
                alive(this, [this, generation, respond,
                             version = enabled->bundleVersion](ConfigurationReport report) {
                    // All three must hold. If the versions come but the configuration query runs
                    // out of time, the status is filterOff and not failed, and
                    // queryWentUnanswered_ stays false.
                    const bool on = report.answered && report.isEnabled && report.hasConfiguration;
                    if (apply(generation,
                              Status::of(on ? Status::Kind::on : Status::Kind::filterOff))) {
                        on ? link_.connect() : link_.disconnect();
                    }
                    // Runs even when apply() dropped the answer, so a caller that cares must check
                    // the generation itself, as the down handler does.
                    respond(version);
                }));
            return;
        }
        const bool awaiting = std::any_of(versions->begin(), versions->end(),
                                          [](const auto& v) { return v.isAwaitingUserApproval; });
        // The order matters: one version awaiting approval decides it even beside others that are
        // merely off. Versions that are neither enabled nor awaiting give disabledInSettings, and
        // an empty list gives notInstalled.
        const auto kind = awaiting             ? Status::Kind::awaitingApproval
                          : !versions->empty() ? Status::Kind::disabledInSettings
                                               : Status::Kind::notInstalled;
        if (apply(generation, Status::of(kind))) {
            link_.disconnect();
        }
        respond(std::nullopt);
    }));
}

void WebFilter::remove() {
    // Cleared before the removal is asked for, so a launch that finds the service gone does not
    // install it again.
    defaults().set(wantedKey, false);
    defaults().remove(installedKey);
    defaults().remove(attemptedKey);
    // Whatever was asked before now answers for a filter that is being taken away.
    applied_ = begin();
    link_.disconnect();
    setLastPushed(std::nullopt);
    // The installer's removal stops the service too, so one password prompt does both.
    manager_.deactivate(alive(this, [this](FilterResult<FilterActivation> result) {
        if (const auto* error = failure(result)) {
            log("web filter: could not remove the extension: " + error->message);
        }
        log("web filter removed");
        // Asked after a failed removal too, so the status shown follows what the system reports
        // and not what was requested.
        refresh();
    }));
}

// --- publishing the rules

void WebFilter::sync(const TextSet& hosts, Date until) {
    if (status_.kind != Status::Kind::on) {
        return;
    }
    // Only names the service takes go out: one odd entry must not cost every other block.
    FilterRules rules{{}, until, 0};
    // The comparison below uses this filtered list, so a set that differs only by a name left out
    // here causes no write.
    std::copy_if(hosts.begin(), hosts.end(), std::back_inserter(rules.hosts),
                 [](const std::string& host) { return FilterRules::isNormalHost(host); });
    // The rules carry whole seconds; while the clock is off, `until` carries a drift read
    // anew each pass that wanders by microseconds, which is no change worth a write.
    const bool sameUntil = std::abs(lastPushed_ ? lastPushed_->until.secondsSince1970 -
                                                      until.secondsSince1970
                                                : 0.0) < 1.0;
    // Without hosts the end time blocks nothing, so its change alone is not written. With hosts,
    // an end of 1000.0004 against 1000 counts as the same, while 1001 is a full second off and is
    // sent. When nothing was pushed sameUntil is true, but the first test already fails and the
    // rules go out.
    if (lastPushed_ && lastPushed_->hosts == rules.hosts && (rules.hosts.empty() || sameUntil)) {
        return;
    }
    // The wait applies to changed rules as well as to the same ones tried again. retryAt_ is
    // ignored once a write has succeeded.
    if (writeFailing_ && clock_.uptime() < retryAt_) {
        return;
    }
    push(rules);
}

void WebFilter::push(const FilterRules& rules) {
    if (pushing_) {
        // One slot, holding the newest rules. If A is being written while B and then C arrive, C
        // replaces B and is the only one to follow A.
        setPushAgain(rules);
        return;
    }
    setPushing(true);
    // save() and write() must run this callback on each way out. A path that forgot it would leave
    // pushing_ true, and later rules would only be parked.
    save(rules, [this] {
        setPushing(false);
        if (pushAgain_) {
            // Copied out before the slot is cleared. pushing_ is already false by now, or push()
            // would park these rules again instead of sending them.
            const FilterRules next = *pushAgain_;
            setPushAgain(std::nullopt);
            push(next);
        }
    });
}

void WebFilter::save(const FilterRules& rules, std::function<void()> done) {
    using Loaded = std::optional<FilterResult<FilterConfiguration>>;
    // The current number, not a new one: a save must not outrank a question already under way. If
    // remove() raises applied_ while the configuration loads, the filterOff below is dropped.
    const auto generation = generation_;
    // The stored rules are read first because the new version has to follow theirs. The optional
    // around the result is empty when time ran out, which sets that apart from an error the
    // manager reported.
    firstOf<Loaded>(
        this, settings_.configurationQuerySeconds,
        [this](std::function<void(Loaded)> answer) {
            manager_.loadConfiguration(
                [answer](FilterResult<FilterConfiguration> result) { answer(std::move(result)); });
        },
        Loaded(), alive(this, [this, rules, generation, done](Loaded loaded) {
            if (!loaded || failure(*loaded)) {
                saveFailed(loaded ? failure(*loaded)->message
                                  : "the filter service did not answer");
                done();
                return;
            }
            const auto& configuration = std::get<FilterConfiguration>(*loaded);
            if (!configuration.hasConfiguration || !configuration.isEnabled) {
                // Not counted as a failed save, so no retry wait starts. Once the status is
                // filterOff, sync() returns early until the filter is on again.
                apply(generation, Status::of(Status::Kind::filterOff));
                log("web filter: the configuration is gone; Settings > Web can turn it on again");
                done();
                return;
            }
            FilterRules written = rules;
            // A stored version no publication can follow (the daemon refuses such) starts
            // the count again rather than overflow.
            constexpr std::int64_t highest =
                std::numeric_limits<std::int64_t>::max() - FilterRules::maxVersionStep;
            const std::int64_t stored = configuration.rules ? configuration.rules->version : 0;
            // A stored 7 becomes 8. No readable rules count as 0 and give 1, and a negative
            // version or one above `highest` also gives 1.
            written.version = stored >= 0 && stored <= highest ? stored + 1 : 1;
            write(written, done);
        }));
}

void WebFilter::write(const FilterRules& rules, std::function<void()> done) {
    using Saved = std::optional<FilterResult<std::monostate>>;
    firstOf<Saved>(
        this, settings_.configurationQuerySeconds,
        [this, rules](std::function<void(Saved)> answer) {
            manager_.saveRules(rules, [answer](FilterResult<std::monostate> result) {
                answer(std::move(result));
            });
        },
        Saved(), alive(this, [this, rules, done](Saved saved) {
            // A write that ran out of time may still have reached the service. lastPushed_ does
            // not record it, so the rules are sent again later, with a version read afresh by
            // save().
            if (!saved || failure(*saved)) {
                saveFailed(saved ? failure(*saved)->message : "the filter service did not answer");
                done();
                return;
            }
            writeFailing_ = false;
            retryWait_.succeeded();
            // Recorded only after the service accepted the rules, since sync() skips whatever
            // equals this. The version inside plays no part in that comparison.
            setLastPushed(rules);
            const Calendar calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier());
            log("web filter: " + std::to_string(rules.hosts.size()) + " host(s) blocked until " +
                TimeFormat::clock(rules.until, calendar));
            done();
        }));
}

void WebFilter::saveFailed(const std::string& message) {
    // lastPushed stays as it was, so the rules are tried again, but not before the wait.
    retryAt_ = clock_.uptime() + retryWait_.failed();
    // Only the first failure of a row is logged; writeFailing_ stays set until a write succeeds or
    // the filter is switched on anew.
    if (!writeFailing_) {
        log("web filter: could not save the rules: " + message);
    }
    writeFailing_ = true;
}

// --- guidance actions and diagnostics

void WebFilter::perform(GuidanceAction action) {
    switch (action) {
        case GuidanceAction::installService:
            install();
            return;
        case GuidanceAction::checkAgain:
            refresh();
            return;
        case GuidanceAction::turnFilterOn:
            // Goes straight to switching on without running the installer, so neither the wanted
            // flag nor the stored identities change.
            enableFilter();
            return;
    }
}

void WebFilter::diagnostics(std::function<void(std::string)> done) {
    // The questions run one after the other, so the report can take both time limits together. No
    // generation is taken and nothing is applied: asking for a report does not change the status.
    queryVersions(alive(this, [this, done](Versions answer) {
        queryConfiguration(alive(this, [this, done, answer](ConfigurationReport configuration) {
            DiagnosticsFacts facts;
            // Read after both answers are in, so the report shows the status of that moment and
            // not of the time it was requested.
            facts.status = status_;
            facts.wanted = wanted();
            facts.applicationPath = manager_.applicationPath();
            facts.inApplications = manager_.runsFromInstalledPlace();
            facts.bundledVersion = manager_.bundledVersion();
            facts.bundledIdentity = manager_.bundledIdentity();
            facts.installed = stored(installedKey);
            facts.attempted = stored(attemptedKey);
            facts.extensionIdentifier = manager_.serviceIdentifier();
            if (const auto* error = failure(answer)) {
                // Other errors, such as a time-out, leave both the versions and noServiceManager
                // unset.
                if (error->kind == FilterError::Kind::noServiceManager) {
                    facts.noServiceManager = error->message;
                }
            } else {
                facts.versions = std::get<std::vector<FilterServiceVersion>>(answer);
            }
            facts.configuration = configuration;
            facts.entitlement = manager_.permission();
            facts.readAt = DiagnosticLog::timestamp(clock_.now(), clock_.timeZoneIdentifier(),
                                                    clock_.localeIdentifier());
            done(diagnosticsReport(facts));
        }));
    }));
}

void WebFilter::logDiagnostics(const std::string& because, std::function<void()> done) {
    // diagnostics() runs this from within alive(), so a bare `this` is enough here.
    diagnostics([this, because, done](std::string report) {
        log("web filter diagnostics (" + because + "):");
        std::size_t start = 0;
        while (start <= report.size()) {
            // find() gives npos on the last line, which min() turns into the size; start then
            // passes the size and the loop ends. "a\n\nb" logs "a" and "b": the empty line between
            // has end equal to start and is skipped.
            const std::size_t end = std::min(report.find('\n', start), report.size());
            if (end > start) {
                log("  " + report.substr(start, end - start));
            }
            start = end + 1;
        }
        finish(done);
    });
}

// --- launch check and repair

void WebFilter::start() {
    link_.setOnBlocked(
        [object = QPointer<WebFilter>(this)](const std::string& host, const std::string& app) {
            if (object && object->onBlocked_) {
                object->onBlocked_(host, app);
            }
        });
    log("web filter: asking systemd for its state");
    refresh([this, object = QPointer<WebFilter>(this)](std::optional<std::string>) {
        if (!object) {
            return;
        }
        // Where no service manager answers, systemd said nothing.
        log(status_.kind == Status::Kind::unavailable
                ? "web filter: there is no service manager to ask (" + status_.label() + ")"
                : "web filter: systemd says " + status_.label());
        if (wanted() && status_.kind == Status::Kind::awaitingApproval) {
            log("web filter: still waiting for your password");
        }
        if (wanted() && status_.kind == Status::Kind::disabledInSettings) {
            log("web filter service is switched off; sites are enforced by the tab reader alone");
        }
        // Must wait for the refresh. Before it, the status is still the constructor's
        // notInstalled, which the launch check would read as absent and answer with another
        // install.
        repair([this, object] {
            // Runs after the activation has ended, or at once when there was nothing to repair, so
            // the status is the outcome of the whole launch check.
            if (object && wanted() && status_.kind != Status::Kind::on) {
                logDiagnostics("the filter is asked for and is not running");
            }
        });
    });
}

void WebFilter::repair(std::function<void()> done) {
    // The values follow the field order of Inputs. The last two have the same type, so swapping
    // them would compile and quietly compare the wrong records.
    const LaunchRepair::Inputs inputs{manager_.bundledIdentity(), wanted(),
                                      LaunchRepair::presence(status_, queryWentUnanswered_),
                                      stored(installedKey), stored(attemptedKey)};
    const auto reason = LaunchRepair::reason(inputs);
    if (!reason) {
        finish(done);
        return;
    }
    log("web filter: " + *reason);
    // Stored before the activation begins, so an attempt that is closed, refused or cut short
    // still counts. Stored afterwards, such a launch could repeat the same prompt for the same
    // build.
    storeIdentity(attemptedKey, inputs.identity);
    activate(status_, std::move(done));
}

}  // namespace kestrova::app
