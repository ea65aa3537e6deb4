/*
 * Checks one signed transaction in a single pass and stops at the first failed step, leaving the
 * reason in the error text. The certificate is read from PEM, the message is decoded from DER, and
 * only SignedData that carries its own content goes on to the signature check. The check writes
 * the signed bytes to a memory buffer, which must then equal the expected transaction. OpenSSL
 * objects sit in smart pointers, so an early return frees them.
 */
#include "tools/gateway/Signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

namespace gateway {
namespace {

QString OpenSslError()
{
    // Takes the oldest entry of the thread's OpenSSL error queue and drops the rest, so a later
    // failure does not report leftovers from this one.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown OpenSSL error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace

bool VerifySignature(const QByteArray& pkcs7Der, const QByteArray& expectedContent, const QByteArray& certificatePem,
                     QString& error)
{
    if (certificatePem.isEmpty()) {
        error = QStringLiteral("no trusted certificate");
        return false;
    }
    if (pkcs7Der.isEmpty()) {
        error = QStringLiteral("no signature");
        return false;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    if (!cert) {
        error = QStringLiteral("trusted certificate: %1").arg(OpenSslError());
        return false;
    }
    // d2i_PKCS7 moves the pointer it is given past the bytes it has read, so it gets this local
    // one.
    const auto* der = reinterpret_cast<const unsigned char*>(pkcs7Der.constData());
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(d2i_PKCS7(nullptr, &der, long(pkcs7Der.size())), PKCS7_free);
    if (!p7) {
        error = QStringLiteral("not a PKCS#7 message: %1").arg(OpenSslError());
        return false;
    }
    if (!PKCS7_type_is_signed(p7.get()) || PKCS7_get_detached(p7.get())) {
        error = QStringLiteral("not a SignedData message with its content inside");
        return false;
    }
    // Frees the stack but not its elements: cert still owns the certificate, and sk_X509_pop_free
    // here would free it twice.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> signers(sk_X509_new_null(),
                                                                       [](STACK_OF(X509)* s) { sk_X509_free(s); });
    sk_X509_push(signers.get(), cert.get());
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    // The message carries no certificates: the signer is the trusted one,
    // and no chain is built for a test certificate.
    if (PKCS7_verify(p7.get(), signers.get(), nullptr, nullptr, out.get(), PKCS7_NOINTERN | PKCS7_NOVERIFY) != 1) {
        error = QStringLiteral("signature does not verify: %1").arg(OpenSslError());
        return false;
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    // A valid signature only proves that the key signed some content. This comparison ties it to
    // this transaction, so a signature made for another one is refused.
    if (QByteArray(data, int(size)) != expectedContent) {
        error = QStringLiteral("the signed bytes differ from the transaction");
        return false;
    }
    return true;
}

} // namespace gateway
