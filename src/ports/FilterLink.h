#pragma once

#include <functional>
#include <string>

namespace kestrova {

// The application's end of the message link to the filter service: while wanted it stays
// connected (reconnecting after a drop) and hands each refused connection the service
// reports to `onBlocked`, on the thread that owns the link.
class FilterLink {
public:
    using Blocked = std::function<void(const std::string& host, const std::string& app)>;

    virtual ~FilterLink() = default;

    virtual void setOnBlocked(Blocked handler) = 0;
    // Runs each time the service answers a greeting: after a connect, and after every
    // reconnection, when the service may have restarted without the rules.
    virtual void setOnUp(std::function<void()> handler) = 0;
    // Runs when a connection the service had answered goes away while wanted: the service
    // stopped, or was taken away.
    virtual void setOnDown(std::function<void()> handler) = 0;
    // Marks the link wanted and opens a connection when there is none.
    virtual void connect() = 0;
    // Marks the link unwanted and closes the connection.
    virtual void disconnect() = 0;
    virtual bool wanted() const = 0;
};

}  // namespace kestrova
