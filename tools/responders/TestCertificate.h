#pragma once
// Certificates a test makes for itself: an authority and a server
// certificate it signed for 127.0.0.1 and localhost, valid for a day. The
// client trusts the authority; the responder serves the server certificate.
#include <QByteArray>

namespace responders {

struct TestIdentity {
    QByteArray authorityPem;    // what the client trusts
    QByteArray certificatePem;  // what the server presents
    QByteArray privateKeyPem;   // the server certificate's key
};

// Throws std::runtime_error when OpenSSL cannot make them.
TestIdentity MakeTestIdentity();

} // namespace responders
