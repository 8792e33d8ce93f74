/*
 * Builds an AppModel over in-memory backends and fills it with fixed data. The constructor sets up
 * the backends, installs the applications, stores the settings and the state, lets the caller
 * adjust the hooks and makes the model last. The destructor takes the model down first and then
 * waits for the thread pool. The sample states are static and use fixed ids and dates, so each
 * call gives the same values, and other previews change a copy of them.
 */
#include "app/views/preview/PreviewModel.h"

#include <QThreadPool>
#include <utility>

#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"

namespace kestrova::app {
namespace {

// Targets take 1 to 12 and the waiting change 100. The cast keeps the low eight bits, so 256 would
// repeat the id of 0.
Uuid previewID(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x5A;
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

Target target(int n, TargetKind kind, std::string nickname, std::optional<Rule> rule) {
    Target made;
    made.id = previewID(n);
    made.kind = std::move(kind);
    made.nickname = std::move(nickname);
    made.rule = std::move(rule);
    made.addedAt = PreviewModel::local(12, 1, 9, 0);
    return made;
}

// The default budget of 1440 minutes is a whole day, so a rule made without one is limited by its
// window alone. The last field, the budget per weekday, stays unset.
Rule windows(std::int64_t start, std::int64_t end, Weekdays days, std::int64_t budget = 1440) {
    return Rule{{TimeWindow{start, end, days}}, budget, std::nullopt};
}

// The id is used three times and therefore copied, while the name and icon are moved.
// "org.example.Chat" gives the path /usr/share/applications/org.example.Chat.desktop.
CatalogueEntry entry(std::string id, std::string name, std::string icon) {
    return CatalogueEntry{id, std::move(name), "/usr/share/applications/" + id + ".desktop",
                          std::move(icon), {id}};
}

}  // namespace

// Ignores both arguments and returns a default Decision. The handler is checked because it is
// empty until setOnChange is called.
Decision PreviewModel::QuietEnforcer::reconcile(std::optional<Date>, const std::string&) {
    if (onChange_) {
        onChange_();
    }
    return {};
}

// Enrolls through a second handle on the same cloud, with the same defaults and the same "desk" id
// that link_ uses, so the model finds itself enrolled. The check comes last because both this
// computer and the phone must be on record by then.
void PreviewModel::linkPhone() {
    const std::unique_ptr<CloudKeyValueStore> cloud = cloud_.device();
    LinkContext link{defaults_, *cloud, [](std::string_view) {}, "desk"};
    const Date now = clock_.now();
    DeviceLink::enroll(link, "desk", now);
    AnchorCloud::write(*cloud, "kestrova.device.PHONE",
                       LinkedDevice{"PHONE", "Phone", AnchorRecord::Platform::phone, now, now,
                                    true});
    model_->checkLink();
}

// The year is fixed at 2026, and the parts must form a real date because the result is
// dereferenced unchecked. It makes its own Calendar since a static method has no calendar_.
Date PreviewModel::local(int month, int day, int hour, int minute) {
    return *Calendar(zone).date({2026, month, day, hour, minute, 0, 0});
}

SharedState PreviewModel::sampleAnchorUp() {
    SharedState state = sample();
    state.config.anchor.isAnchored = false;
    state.config.anchor.anchoredAt.reset();
    return state;
}

SharedState PreviewModel::sample() {
    SharedState state;
    auto& targets = state.config.targets;
    // At the preview's 10:00 on a Monday, minute 600, Chat's window of 540 to 1020 is open, Mail's
    // of 480 to 540 is over and the first target's of 1080 to 1320 is still to come. Game has a
    // rule with no windows and a zero budget, which differs from Shop and Photos, with no rule at
    // all.
    targets = {
        // A long name and a long host, which every screen shortens with "…".
        target(1, TargetKind::macApp("org.example.Videos"),
               "Evening videos I should really stop watching at night",
               windows(18 * 60, 22 * 60, Weekdays::everyDay, 60)),
        target(2, TargetKind::macApp("org.example.Chat"), "Chat",
               windows(9 * 60, 17 * 60, Weekdays::workdays, 45)),
        target(3, TargetKind::host("news.example.com"), "",
               windows(12 * 60, 13 * 60, Weekdays::everyDay)),
        target(4, TargetKind::host("social.example.net"), "Social feed",
               windows(9 * 60, 11 * 60, Weekdays::weekend, 30)),
        target(5, TargetKind::macApp("org.example.Game"), "Game", Rule{{}, 0, std::nullopt}),
        target(6, TargetKind::macApp("org.example.Mail"), "Mail",
               windows(8 * 60, 9 * 60, Weekdays::everyDay)),
        target(7, TargetKind::macApp("org.example.Shop"), "Shop", std::nullopt),
        target(8,
               TargetKind::host(
                   "a-remarkably-long-subdomain-for-testing.news.example-publishing-group.com"),
               "",
               windows(20 * 60, 21 * 60, Weekdays::workdays, 20)),
        target(9, TargetKind::macApp("org.example.Reader"), "Reader",
               windows(7 * 60, 23 * 60, Weekdays::everyDay, 90)),
        target(10, TargetKind::macApp("org.example.Music"), "Music", Rule::unrestricted),
        target(11, TargetKind::host("forum.example.com"), "Forum",
               windows(19 * 60, 20 * 60, Weekdays::friday)),
        target(12, TargetKind::macApp("org.example.Photos"), "Photos", std::nullopt),
    };
    targets[3].also = std::vector<TargetKind>{TargetKind::host("m.social.example.net")};
    // Indexes run one below the numbers above, so 4 and 7 are Game and the long host. Other
    // previews also pick targets by position, so reordering the list changes what they show.
    state.config.anchor.kinds = {targets[4].kind, targets[7].kind};
    state.config.anchor.isAnchored = true;
    state.config.anchor.anchoredAt = local(12, 14, 9, 5);
    // Widens Chat from 9:00 to 17:00 into 8:00 to 18:00 and doubles its budget from 45 to 90
    // minutes. Queued at 9:30 today and due at 9:30 tomorrow, it is still waiting at 10:00.
    state.pending.push_back(PendingChange{
        previewID(100), PendingKind::setRule(targets[1].id, windows(8 * 60, 18 * 60,
                                                                    Weekdays::workdays, 90)),
        local(12, 14, 9, 30), local(12, 15, 9, 30)});
    return state;
}

PreviewModel::PreviewModel(bool onboarded) : PreviewModel(sample(), onboarded) {}

// Members are initialised in the order the header declares them, so each backend exists before
// what is built on it: the clock and defaults before the store, the store before the watchdog and
// the link. Keep that order when adding one. The watchdog's first hook runs its work at once on
// the calling thread, and the second does nothing.
PreviewModel::PreviewModel(const SharedState& state, bool onboarded, const HooksAdjustment& adjust,
                           const Naming& name)
    : calendar_(zone, "en_US"),
      clock_(local(12, 14, 10, 0), 50000, zone, "en_US"),
      store_(defaults_, clock_, systemLog_, SharedStore::applicationIdentifier()),
      cloudDevice_(cloud_.device()),
      watchdog_(loginItems_, store_,
                Watchdog::Hooks{[](std::function<void()> work) { work(); }, [](double) {}}),
      link_(defaults_, *cloudDevice_, [this](std::string_view line) { store_.log(line); },
            "desk"),
      catalog_(catalogue_, workspace_, clock_),
      appInfo_(catalogue_) {
    // Terminal is installed but has no target in the sample.
    std::vector<CatalogueEntry> applications{entry("org.example.Videos", "Videos", "video-x-generic"),
                                entry("org.example.Chat", "Chat", "internet-chat"),
                                entry("org.example.Game", "Game", "applications-games"),
                                entry("org.example.Mail", "Mail", "mail-client"),
                                entry("org.example.Shop", "Shop", "applications-other"),
                                entry("org.example.Reader", "Reader", "accessories-text-editor"),
                                entry("org.example.Music", "Music", "audio-x-generic"),
                                entry("org.example.Photos", "Photos", "image-x-generic"),
                                entry("org.example.Terminal", "Terminal", "utilities-terminal")};
    if (name) {
        for (CatalogueEntry& application : applications) {
            application.name = name(application.name);
        }
    }
    // The list is moved away here, so renaming has to be finished, and the refresh below reads
    // from what was set.
    catalogue_.setApplications(std::move(applications));
    // A sample is drawn as it stands: its catalogue is read before anything asks.
    appInfo_.refresh();
    appInfo_.settle();
    defaults_.set(AppModel::onboardedKey, onboarded);
    // A user who has met the guides: none finished yet, and nothing for a start-up to seed.
    defaults_.set(AppModel::finishedGuidesKey, std::vector<std::string>{});
    // Saved before the model is made, so the model starts over a store that already holds the
    // state.
    store_.save(state);
    AppModelHooks hooks{[] { return true; }, [] {}, [] { return std::vector<BrowserAccess>{}; }};
    // Reads the member on each call, so a status assigned through filterStatus() later is the one
    // returned.
    hooks.webFilterStatus = [this] { return filterStatus_; };
    // The devices screens offer the folder chooser; a preview moves nothing.
    hooks.moveCloudFolder = [](const std::string&) { return false; };
    // Runs after the hooks above are set, so it can replace them, and after the state is saved, so
    // the store it receives is already filled.
    if (adjust)
        adjust(hooks, store_, clock_);
    model_ = std::make_unique<AppModel>(
        AppModelPorts{store_, clock_, *cloudDevice_, notifications_, loginItems_, watchdog_,
                      link_, enforcer_, catalog_, appInfo_, files_},
        std::move(hooks));
}

PreviewModel::~PreviewModel() {
    // The model goes before the wait, so it cannot hand the pool more work once the pool has been
    // drained.
    model_.reset();
    // The login items' statuses are read on the pool; let it finish before the
    // memory backends go.
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace kestrova::app
