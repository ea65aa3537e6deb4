#pragma once
// The prepared orders of a slot outlive the window that shows them, but not
// the session: before the session frees them it tells every window that
// watches them (event 1290, sent on the user-interface thread), so that the
// window drops its rows while the items are still there.
#include <QObject>

class CRequestSocket;

// The window event that says the session is about to free its prepared orders.
constexpr int kPreparedOrdersFreeingEvent = 1290;

// The window hears about this session's prepared orders until it stops
// watching (its destructor must).
void WatchPreparedOrders(const CRequestSocket& session, QObject* window);
void UnwatchPreparedOrders(QObject* window);
// Sends the event to every window that watches the session (user-interface
// thread; the windows act before this returns).
void NotifyPreparedOrdersFreeing(const CRequestSocket& session);
