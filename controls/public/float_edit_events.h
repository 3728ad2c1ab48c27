#ifndef TQ735_CONTROLS_FLOAT_EDIT_EVENTS_H
#define TQ735_CONTROLS_FLOAT_EDIT_EVENTS_H

// The events of TFloatEdit as the control's properties, read and assigned
// on the rules it owns. Both toolkits' controls derive from this; OnError is
// each control's own, since the Qt one hands its handler a QString.

#include <utility>

template <typename Rules> class TFloatEditEvents {
public:
    using TNotifyEvent = typename Rules::TNotifyEvent;
    using TValidateValueEvent = typename Rules::TValidateValueEvent;
    using TKeyEvent = typename Rules::TKeyEvent;

    TNotifyEvent OnChanged() const { return events_of_.OnChanged; }
    TValidateValueEvent OnValidateValue() const { return events_of_.OnValidateValue; }
    TNotifyEvent OnOutOfBounds() const { return events_of_.OnOutOfBounds; }
    TNotifyEvent OnEnterPress() const { return events_of_.OnEnterPress; }
    TNotifyEvent OnExit() const { return events_of_.OnExit; }
    TNotifyEvent OnEnter() const { return events_of_.OnEnter; }
    TKeyEvent OnKeyDown() const { return events_of_.OnKeyDown; }
    void SetOnChanged(TNotifyEvent handler) { events_of_.OnChanged = std::move(handler); }
    void SetOnValidateValue(TValidateValueEvent handler)
    {
        events_of_.OnValidateValue = std::move(handler);
    }
    void SetOnOutOfBounds(TNotifyEvent handler) { events_of_.OnOutOfBounds = std::move(handler); }
    void SetOnEnterPress(TNotifyEvent handler) { events_of_.OnEnterPress = std::move(handler); }
    void SetOnExit(TNotifyEvent handler) { events_of_.OnExit = std::move(handler); }
    void SetOnEnter(TNotifyEvent handler) { events_of_.OnEnter = std::move(handler); }
    void SetOnKeyDown(TKeyEvent handler) { events_of_.OnKeyDown = std::move(handler); }

protected:
    // The control's rules, which need not be built yet: only their place is kept.
    explicit TFloatEditEvents(Rules &rules)
        : events_of_(rules)
    {
    }
    ~TFloatEditEvents() = default;
    TFloatEditEvents(const TFloatEditEvents &) = delete;
    TFloatEditEvents &operator=(const TFloatEditEvents &) = delete;

private:
    Rules &events_of_;
};

#endif
