/*
 * Signs byte strings into DER-encoded PKCS#7 messages with OpenSSL. SetupOrderSigning loads the
 * certificate, publishes it under m_lock and signs a test message. Later calls go from the free
 * SignWithOrderCertificate through the registered COrderSigning to SignData, which works on a
 * shared copy of the context, so a new set-up can replace the certificate while a signature is
 * under way. Until SetOrderSigning and a successful SetupOrderSigning have run, signing returns
 * -1.
 */
#include "session/OrderSigning.h"

#include "core/LogTrace.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr qint64 kMaxCertificateFile = 4096;
std::atomic<COrderSigning*> g_signing{nullptr};

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, decltype(&PKCS7_free)>;

} // namespace

CCertificateContext::~CCertificateContext()
{
    // Both free functions accept null, which m_pKey still is when no key was loaded.
    X509_free(m_pCertificate);
    EVP_PKEY_free(m_pKey);
}

QString CCertificateContext::KeyFileName() const
{
    const QFileInfo info(m_fileName);
    // completeBaseName() drops only the last extension, so "user.v2.cer" gives "user.v2.key". For
    // a name such as ".cer" it is empty, and the whole name is kept: ".cer.key".
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QStringLiteral(".key"));
}

void SigningTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

std::shared_ptr<CCertificateContext> LoadCertificate(const QString& fileName)
{
    const QByteArray name = fileName.toLocal8Bit();
    QFile file(fileName);
    QByteArray bytes;
    bool read = false;
    // A file of exactly 4096 bytes still passes; the size is tested before reading, so a longer
    // one is refused, not cut.
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly) && file.size() <= kMaxCertificateFile) {
        bytes = file.read(kMaxCertificateFile);
        read = true;
    }
    X509* certificate = nullptr;
    if (read && !bytes.isEmpty()) {
        const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.constData());
        certificate = d2i_X509(nullptr, &cursor, long(bytes.size()));
        // Trailing bytes after the certificate make it no DER certificate.
        if (certificate && cursor != reinterpret_cast<const unsigned char*>(bytes.constData()) + bytes.size()) {
            X509_free(certificate);
            certificate = nullptr;
        }
    }
    // OpenSSL queues errors per thread; a failed parse would otherwise leave entries for a later,
    // unrelated call to find.
    ERR_clear_error();
    if (!certificate) {
        SigningTrace("The certificate context creation from %s was failed.", name.constData());
        return nullptr;
    }
    std::shared_ptr<CCertificateContext> context(new CCertificateContext());
    context->m_fileName = fileName;
    context->m_pCertificate = certificate;
    SigningTrace("The certificate context was created from %s.", name.constData());
    return context;
}

int SignData(const CCertificateContext* context, const QByteArray& data, QByteArray& signature)
{
    if (!context || !context->m_pCertificate) {
        SigningTrace("SignData: CryptAcquireCertificatePrivateKey() failed");
        return -1;
    }
    EVP_PKEY* key = nullptr;
    {
        // The key is read once and kept with the certificate.
        std::lock_guard guard(context->m_keyLock);
        // A failed attempt is not remembered: m_pKey stays null and the next signing reads the
        // file again, so a key file added later is picked up without a new set-up.
        if (!context->m_pKey) {
            QFile file(context->KeyFileName());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray pem = file.readAll();
                BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
                EVP_PKEY* loaded = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
                if (loaded && X509_check_private_key(context->m_pCertificate, loaded) == 1)
                    context->m_pKey = loaded;
                else
                    EVP_PKEY_free(loaded);
            }
        }
        // Once set, m_pKey stays unchanged until the context is destroyed, so the pointer can be
        // used after the lock is released while the caller holds the context.
        key = context->m_pKey;
    }
    if (!key) {
        ERR_clear_error();
        SigningTrace("SignData: CryptAcquireCertificatePrivateKey() failed");
        return -1;
    }

    // PKCS7_PARTIAL leaves the message open, so that a signer with a chosen digest can be added
    // before PKCS7_final. PKCS7_BINARY keeps the bytes from being converted as text.
    // PKCS7_DETACHED is absent, hence the data travels inside the message.
    const int flags = PKCS7_BINARY | PKCS7_NOCERTS | PKCS7_NOATTR | PKCS7_PARTIAL;
    BioPtr content(BIO_new_mem_buf(data.constData(), int(data.size())), BIO_free);
    Pkcs7Ptr message(content ? PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags) : nullptr, PKCS7_free);
    if (!message || !PKCS7_sign_add_signer(message.get(), context->m_pCertificate, key, EVP_sha1(), flags)) {
        ERR_clear_error();
        SigningTrace("SignData: CryptMsgOpenToEncode() failed");
        return -1;
    }
    if (PKCS7_final(message.get(), content.get(), flags) != 1) {
        ERR_clear_error();
        SigningTrace("SignData: CryptMsgUpdate() failed");
        return -1;
    }
    const int size = i2d_PKCS7(message.get(), nullptr);
    if (size <= 0) {
        ERR_clear_error();
        SigningTrace("SignData: CryptMsgGetParam() failed");
        return -1;
    }
    // The incoming size of the array is the caller's limit: given 4096 bytes, a 1500-byte message
    // shrinks it to 1500, while a 5000-byte one fails.
    if (size > signature.size()) {
        SigningTrace("SignData: Output buffer needs more size");
        return -1;
    }
    QByteArray encoded(size, '\0');
    // The encoder advances the pointer it is given, so it gets a separate one and encoded keeps
    // its start.
    auto* out = reinterpret_cast<unsigned char*>(encoded.data());
    if (i2d_PKCS7(message.get(), &out) != size) {
        ERR_clear_error();
        SigningTrace("CryptMsgGetParam() failed");
        return -1;
    }
    signature = encoded;
    return 0;
}

void COrderSigning::SetupOrderSigning()
{
    if (!m_bSignOrders) {
        LogTrace(QStringLiteral("Cryptographic signature for orders is disabled."));
        std::lock_guard guard(m_lock);
        m_context.reset();
        return;
    }
    // The file is read outside m_lock, which then guards only the swap. A failed load also
    // replaces the earlier certificate, by null.
    std::shared_ptr<CCertificateContext> context = LoadCertificate(m_strCertificateFile);
    {
        std::lock_guard guard(m_lock);
        m_context = context;
    }
    if (!context) {
        const int error = QFile::exists(m_strCertificateFile) ? 0x0D : 0x02;   // data invalid / file not found
        LogTrace("Certificate context initialization from '%s' failed. Error 0x%0X.", m_strCertificateFile, error);
        return;
    }
    CDataArray test;
    test.AddString(QStringLiteral("TEST 0"));
    test.AddByte(0);
    QByteArray signature(test.GetSize() + 4096, '\0');
    // The first signing reads the private key, so a missing or mismatched key shows up here and
    // not at the first order. The certificate stays loaded even then.
    const int result = SignWithOrderCertificate(test, signature, 0);
    if (result != 0)
        LogTrace("Certificate context initialization failed. Error 0x%0X.", static_cast<unsigned>(result));
    else
        LogTrace(QStringLiteral("Cryptographic signature for orders is enabled."));
}

int COrderSigning::SignWithOrderCertificate(const CDataArray& data, QByteArray& signature, int flags) const
{
    (void)flags;
    const std::shared_ptr<CCertificateContext> context = Context();
    return SignData(context.get(), QByteArray(data.GetData(), data.GetSize()), signature);
}

std::shared_ptr<CCertificateContext> COrderSigning::Context() const
{
    std::lock_guard guard(m_lock);
    return m_context;
}

void SetOrderSigning(COrderSigning* signing)
{
    // Only the pointer is kept, so the object must outlive the calls made through it.
    g_signing = signing;
}

COrderSigning* GetOrderSigning()
{
    return g_signing.load();
}

int SignWithOrderCertificate(const CDataArray& data, QByteArray& signature, int flags)
{
    const COrderSigning* signing = g_signing.load();
    if (!signing) {
        SigningTrace("SignData: CryptAcquireCertificatePrivateKey() failed");
        return -1;
    }
    return signing->SignWithOrderCertificate(data, signature, flags);
}
