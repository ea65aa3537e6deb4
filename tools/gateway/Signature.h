#pragma once
// Checks the PKCS#7 signature of a signed transaction: SignedData with the
// signed bytes inside, made with the key of the trusted certificate.
#include <QByteArray>
#include <QString>

namespace gateway {

// True when the DER PKCS#7 message holds exactly the expected bytes and its
// signature verifies with the PEM certificate's key; false with the reason.
bool VerifySignature(const QByteArray& pkcs7Der, const QByteArray& expectedContent, const QByteArray& certificatePem,
                     QString& error);

} // namespace gateway
