#pragma once

namespace kestrova {

// Reloads of the desktop widget's timeline. The application asks after every change
// of the stored state; the widget waits on the descriptor and computes its timeline
// again from the store when a request came in. Both sides are one process each.
class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;

    // Asks every widget on the desktop to compute its timeline again. Never fails to
    // the caller: a widget that missed a request catches up at its next entry.
    virtual void reloadAllTimelines() = 0;

    // The widget's side. Readable when a request may have come in; -1 when there is
    // nothing to wait on.
    virtual int reloadDescriptor() const = 0;
    // Drains the descriptor; true when a request came in since the last call.
    virtual bool takeReload() = 0;
};

}  // namespace kestrova
