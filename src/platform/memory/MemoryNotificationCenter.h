#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/NotificationCenter.h"

namespace kestrova {

// Keeps requests in lists and answers every completion at once, on the caller's thread.
class MemoryNotificationCenter final : public NotificationCenter {
public:
    void add(const NotificationRequest& request, AddCompletion completion) override;
    void pendingIdentifiers(PendingCompletion completion) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;
    void setCategories(const std::vector<NotificationCategory>& categories) override;
    NotificationAuthorization authorization() const override;
    // Answers with the authorisation set; notDetermined becomes authorized, as a user
    // who allows notifications when asked.
    void requestAuthorization(AuthorizationCompletion completion) override;
    std::vector<NotificationResponse> takeResponses() override;

    // While set, every add fails with this description and keeps nothing.
    void failAdds(std::optional<std::string> error);
    void setAuthorization(NotificationAuthorization authorization);
    // The user chose an action; kept until taken.
    void respond(NotificationResponse response);

    std::vector<NotificationRequest> pending() const;    // triggered, in order added
    std::vector<NotificationRequest> delivered() const;  // immediate, in order added
    std::vector<NotificationCategory> categories() const;
    int removeCalls() const;

private:
    mutable std::mutex mutex_;
    std::vector<NotificationRequest> pending_;
    std::vector<NotificationRequest> delivered_;
    std::vector<NotificationCategory> categories_;
    std::vector<NotificationResponse> responses_;
    std::optional<std::string> failure_;
    NotificationAuthorization authorization_ = NotificationAuthorization::authorized;
    int removeCalls_ = 0;
};

}  // namespace kestrova
