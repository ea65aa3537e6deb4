#pragma once
// Rows that carry text for people: messages between users and firms, news
// items and the broker server's event records. None keeps a change map, and
// only THREADID, REVID and REVID2 move a change sequence: a second read of a
// row replaces its values quietly.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// MESSAGES, BCMESSAGES.
class CLMessage : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLMessage)
    static constexpr uint8_t kKind = 9;
    CLMessage() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int32_t MESSAGENO = 0;
    QString FROMUSER;
    QString TOUSER;
    QString URGENCY;
    TimeValue MSGTIME = 0;
    QString MSGTEXT;
    int32_t CLIENTIDFROM = 0;
    int32_t CLIENTIDTO = 0;
    int32_t FIRMIDFROM = 0;
    int32_t FIRMIDTO = 0;
    int32_t REPLYTO = 0;
};

// NEWS.
class CLNews : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLNews)
    static constexpr uint8_t kKind = 15;
    CLNews() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int32_t NEWSNO = 0;
    TimeValue TIME = 0;
    QString CONTENTTYPE;
    QString SOURCE;
    QString SUBJECT;
    QString BODY;
};

// SVR_EVENTS.
class CLEvent : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLEvent)
    static constexpr uint8_t kKind = 240;
    // THREADID is the constructing thread.
    CLEvent();

    // The same tree in both modes.
    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t ID = 0;
    TimeValue TIME = 0;
    int32_t TIME2 = 0;
    int32_t THREADID = 0;
    QString SOURCE;
    QString CATEGORY;
    QString LOGIN;
    QString EVENT;
};
