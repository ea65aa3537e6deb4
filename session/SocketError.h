#pragma once
// The error the wire client's send and receive paths raise; caught inside
// those paths, logged, and turned into their failure result.
#include "platform/Exceptions.h"

class CSocketError : public CException {
public:
    explicit CSocketError(QString text) : CException(std::move(text)) {}
};
