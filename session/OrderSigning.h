#pragma once
// Signing of transactions with the user's certificate: PKCS#7 SignedData with
// the signed bytes inside, SHA-1 with RSA, no certificates and no attributes.
// The certificate is a DER file of at most 4096 bytes; its private key is a
// PEM file beside it with the same name and the extension ".key".
#include "core/DataArray.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// A loaded certificate; its private key is read when it first signs.
class CCertificateContext {
public:
    ~CCertificateContext();
    CCertificateContext(const CCertificateContext&) = delete;
    CCertificateContext& operator=(const CCertificateContext&) = delete;

    const QString& FileName() const { return m_fileName; }
    // The private key file read for this certificate.
    QString KeyFileName() const;

private:
    friend std::shared_ptr<CCertificateContext> LoadCertificate(const QString& fileName);
    friend int SignData(const CCertificateContext* context, const QByteArray& data, QByteArray& signature);
    CCertificateContext() = default;

    QString m_fileName;
    struct x509_st* m_pCertificate = nullptr;
    mutable std::mutex m_keyLock;
    mutable struct evp_pkey_st* m_pKey = nullptr;
};

// The certificate of the file, or none when it cannot be opened or read, is
// longer than 4096 bytes or is no DER certificate.
std::shared_ptr<CCertificateContext> LoadCertificate(const QString& fileName);
// Signs the data: 0 with the signature resized to the message, -1 on failure
// (no context, no usable private key, or a signature array shorter than the
// message, which is then left as it was).
int SignData(const CCertificateContext* context, const QByteArray& data, QByteArray& signature);
// A diagnostic line of the signing on standard output.
void SigningTrace(const char* format, ...);

// The application's order signing: the settings, the loaded certificate and
// its set-up. The application owns one; every transaction that is signed
// signs through it. Set up on the user interface thread, read by any.
class COrderSigning {
public:
    int m_bSignOrders = 0;          // "SignOrders"
    QString m_strCertificateFile;   // "CertificateFileName"

    // Loads the certificate the settings name (or none when signing is off),
    // tests it by signing "TEST 0" and logs the outcome.
    void SetupOrderSigning();
    // SignData with the loaded certificate: 0, or -1 (all bits set).
    int SignWithOrderCertificate(const CDataArray& data, QByteArray& signature, int flags = 0) const;
    std::shared_ptr<CCertificateContext> Context() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<CCertificateContext> m_context;
};

// The application's order signing; null until the application sets it.
void SetOrderSigning(COrderSigning* signing);
COrderSigning* GetOrderSigning();
// SignWithOrderCertificate of the application's order signing; -1 without one.
int SignWithOrderCertificate(const CDataArray& data, QByteArray& signature, int flags = 0);
