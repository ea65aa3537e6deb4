#pragma once
// The feedback form's request and reply: the user's message with a block
// describing the terminal and the computer, posted as a URL-encoded form to
// the slot's "Feedback" address, and the XML answer that says whether the
// service took it. The dialog holds the fields and shows the status text.
#include "platform/Internet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Names this program to the feedback service: the form's application field
// and the start of the hashed text.
inline constexpr char kFeedbackApplicationCode[] = "vl";

// String ids of the form's status texts.
inline constexpr int IDS_FEEDBACK_SENDING = 2319;
inline constexpr int IDS_FEEDBACK_SENT = 4361;
inline constexpr int IDS_FEEDBACK_FAILED = 4362;

struct FeedbackFields {
    QString firstName;
    QString lastName;
    QString email;
    QString message;
};

// What the description tells of the terminal and the computer; empty texts
// leave their lines out (the version is always there).
struct FeedbackEnvironment {
    QString versionCaption;
    QString login;         // the slot's Login setting
    QString remoteServer;  // the slot's RemoteServer setting
    QString os;
    QString cpu;
    QString ram;
};
// The computer's part filled in from the system.
FeedbackEnvironment SystemFeedbackEnvironment(const QString& versionCaption, const QString& login,
                                              const QString& remoteServer);

// Send is possible while nothing was accepted since the last edit and no
// field is empty.
bool FeedbackSendEnabled(const FeedbackFields& fields, bool sent);

QString FeedbackDescription(const FeedbackEnvironment& environment, const QString& message);
// 32 lower-case hexadecimal digits: MD5 of the code page 1251 bytes of the
// application code followed by the description.
QString FeedbackHash(const QString& description);
QString FeedbackFormData(const FeedbackFields& fields, const QString& description);

struct FeedbackAddress {
    HttpScheme scheme = HttpScheme::Http;
    QString server;
    uint16_t port = 80;
    QString object;
};
// The trimmed address with "/" appended unless it ends with one; an address
// without a scheme is read as http. Nothing for an empty address or one that
// is not an http or https address with a host.
std::optional<FeedbackAddress> SplitFeedbackAddress(const QString& address);

// Whether the reply accepts the message: its first "data" element and the
// sibling elements after it are read in order, up to the first element that
// has no child element; the message counts as accepted when one of them has
// a child "result" whose text is exactly "ok". Anything else (no XML, a
// reply that is not UTF-8 or holds a zero byte, no "data", no such result)
// is a refusal.
bool FeedbackReplyAccepted(const QByteArray& reply);

enum class FeedbackOutcome {
    NotSent,           // no slot, no address, or one that cannot be split: nothing visible
    ConnectionFailed,  // the request failed; the status shows "Connection Failed."
    Accepted,
    Refused,
};

struct FeedbackSlot {
    bool exists = false;
    QString feedbackAddress;
    QString login;
    QString remoteServer;
};

// Posts the form (blocking); the description takes the slot's login and
// server in place of the environment's. The status text goes to `status` as it changes:
// "Sending Message...", then "Connection Failed.", "Message has been
// successfully sent." or "Message sending failed.".
FeedbackOutcome SendFeedback(const FeedbackSlot& slot, const FeedbackFields& fields,
                             const FeedbackEnvironment& environment, const std::function<void(const QString&)>& status);
