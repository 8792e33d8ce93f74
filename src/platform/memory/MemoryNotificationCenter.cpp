/*
 * Stands in for a notification service by sorting requests into two lists: those with a trigger
 * wait as pending, those without count as delivered at once. Nothing moves a pending request to
 * delivered, since no trigger is ever evaluated here. One mutex guards all state, and completions
 * are called after it is released, on the caller's thread, so they may call back into the centre.
 * User responses are queued by respond() and drained by takeResponses().
 */
#include "platform/memory/MemoryNotificationCenter.h"

#include <algorithm>
#include <utility>

namespace kestrova {

void MemoryNotificationCenter::add(const NotificationRequest& request, AddCompletion completion) {
    std::optional<std::string> error;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock so that the completion can report it after the lock is gone.
        error = failure_;
        if (!error) {
            // The reference names a vector, not an element, so erasing from pending_ below does
            // not invalidate it. An immediate request also cancels a pending one with its
            // identifier, while delivered requests may share an identifier.
            auto& list = request.trigger ? pending_ : delivered_;
            // A new request replaces a pending one with the same identifier.
            std::erase_if(pending_,
                          [&](const auto& held) { return held.identifier == request.identifier; });
            list.push_back(request);
        }
    }
    if (completion)
        completion(error);
}

void MemoryNotificationCenter::pendingIdentifiers(PendingCompletion completion) {
    std::vector<std::string> identifiers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& request : pending_)
            identifiers.push_back(request.identifier);
    }
    // Called without a null check, unlike the completions of add() and requestAuthorization(), so
    // the caller must pass a callable one.
    completion(std::move(identifiers));
}

void MemoryNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    // Counts calls, not removals: an empty list or unknown identifiers still add one.
    ++removeCalls_;
    std::erase_if(pending_, [&](const auto& held) {
        return std::ranges::find(identifiers, held.identifier) != identifiers.end();
    });
}

void MemoryNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    std::erase_if(delivered_, [&](const auto& shown) {
        return std::ranges::find(identifiers, shown.identifier) != identifiers.end();
    });
}

void MemoryNotificationCenter::setCategories(const std::vector<NotificationCategory>& categories) {
    std::lock_guard lock(mutex_);
    categories_ = categories;
}

NotificationAuthorization MemoryNotificationCenter::authorization() const {
    std::lock_guard lock(mutex_);
    return authorization_;
}

void MemoryNotificationCenter::requestAuthorization(AuthorizationCompletion completion) {
    bool granted = false;
    {
        std::lock_guard lock(mutex_);
        // Just the undecided state changes; an earlier refusal stands and answers false.
        if (authorization_ == NotificationAuthorization::notDetermined)
            authorization_ = NotificationAuthorization::authorized;
        granted = authorization_ == NotificationAuthorization::authorized;
    }
    if (completion)
        completion(granted);
}

std::vector<NotificationResponse> MemoryNotificationCenter::takeResponses() {
    std::lock_guard lock(mutex_);
    // The exchange leaves the queue empty, so a response is handed over once.
    return std::exchange(responses_, {});
}

void MemoryNotificationCenter::failAdds(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

void MemoryNotificationCenter::setAuthorization(NotificationAuthorization authorization) {
    std::lock_guard lock(mutex_);
    authorization_ = authorization;
}

void MemoryNotificationCenter::respond(NotificationResponse response) {
    std::lock_guard lock(mutex_);
    responses_.push_back(std::move(response));
}

std::vector<NotificationRequest> MemoryNotificationCenter::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::vector<NotificationRequest> MemoryNotificationCenter::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::vector<NotificationCategory> MemoryNotificationCenter::categories() const {
    std::lock_guard lock(mutex_);
    return categories_;
}

int MemoryNotificationCenter::removeCalls() const {
    std::lock_guard lock(mutex_);
    return removeCalls_;
}

}  // namespace kestrova
