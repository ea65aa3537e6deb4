#pragma once
// The blocking HTTP request of the feedback form and the web-resources menu:
// a GET, or a POST of a form already encoded by the caller, whose reply body
// is copied into the caller's file object.
#include "platform/Internet.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QIODevice;

// Receives the text a failure shows (a dialog's status line).
using HttpStatusText = std::function<void(const QString&)>;

// Sends the request to server:port for `object`, with "?" and the encoded
// query appended when the query is not empty; a non-empty form makes it a
// POST of the form's code page 1251 bytes. Every "%20" of the object name
// and the form goes out as "+". The reply body is written to `output` from
// position 0; the result is the reply's status code (0 when the reply had
// none).
//
// A request that fails (no connection, a transfer that breaks off, a
// time-out, a bad certificate) returns 0 and leaves `output` untouched; it
// logs "<slot>: Connection to <server><object> failed: <reason>" (slot "*"
// when negative) when the Events switches ask for it, and sets the status
// text to "Connection Failed.". A request may run on any thread; once
// `cancel` is set it fails within about a second.
int HttpCall(const QString& server, uint16_t port, const QString& object, const QString& query,
             const QString& formData, QIODevice& output, int slot, const HttpStatusText& status = {},
             HttpScheme scheme = HttpScheme::Http, const std::atomic<bool>* cancel = nullptr);

// Message string of a failed request.
inline constexpr int IDS_CONNECTION_FAILED = 4360;
