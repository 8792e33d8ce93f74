#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"

namespace kestrova {

struct NotificationAction {
    std::string identifier;
    std::string title;

    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

struct NotificationCategory {
    std::string identifier;
    std::vector<NotificationAction> actions;

    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

// One request. Without a trigger it is delivered at once; with one, when the wall
// clock first reads those fields (year ... second; the weekday is ignored).
struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    std::string categoryIdentifier;  // empty: no category
    bool defaultSound = true;
    std::optional<DateComponents> trigger;
    // Stays on screen until dismissed, for what the user must see now.
    bool critical = false;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

enum class NotificationAuthorization { notDetermined, denied, authorized };

// The user chose one of the actions a shown request offered.
struct NotificationResponse {
    std::string requestIdentifier;
    std::string actionIdentifier;

    friend bool operator==(const NotificationResponse&, const NotificationResponse&) = default;
};

// The desktop's notification service. Completions may run on another thread.
class NotificationCenter {
public:
    // An error's description, or none on success.
    using AddCompletion = std::function<void(std::optional<std::string> error)>;
    using PendingCompletion = std::function<void(std::vector<std::string> identifiers)>;
    using AuthorizationCompletion = std::function<void(bool granted)>;

    virtual ~NotificationCenter() = default;

    virtual void add(const NotificationRequest& request, AddCompletion completion) = 0;
    // The identifiers of requests whose trigger has not fired yet.
    virtual void pendingIdentifiers(PendingCompletion completion) = 0;
    // Drops requests not shown yet; notices already shown stay.
    virtual void removePending(const std::vector<std::string>& identifiers) = 0;
    // Takes shown notices with these identifiers off the screen; pending ones stay.
    virtual void removeDelivered(const std::vector<std::string>& identifiers) = 0;
    // Replaces every registered category.
    virtual void setCategories(const std::vector<NotificationCategory>& categories) = 0;
    // The answer last known; notDetermined until the service was asked.
    virtual NotificationAuthorization authorization() const = 0;
    // Asks the service whether it will show notices; a failure is a refusal.
    virtual void requestAuthorization(AuthorizationCompletion completion) = 0;
    // Actions chosen since the last call, oldest first. A backend says when some
    // arrive in its own way; polling works too.
    virtual std::vector<NotificationResponse> takeResponses() = 0;
};

}  // namespace kestrova
