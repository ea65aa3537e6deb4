/*
 * Builds a throwaway certificate pair with OpenSSL: a self-signed authority, then a server
 * certificate signed with the authority's key. Check turns a failed step into an exception, and
 * the Ptr owners free whatever exists by then. The results leave as PEM text; the authority's
 * private key is not among them and is gone when MakeTestIdentity returns.
 */
#include "tools/responders/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace responders {

namespace {

struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
template <class T>
using Ptr = std::unique_ptr<T, Free>;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Ptr<EVP_PKEY> NewKey()
{
    Ptr<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    Ptr<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext stores a copy, so ext still owns and frees its own object.
    Check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

Ptr<X509> NewCertificate(const char* commonName, long serial, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                         bool authority)
{
    Ptr<X509> cert(X509_new());
    Check(cert != nullptr, "certificate");
    // The field counts from 0, so 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starts an hour in the past, so a clock slightly behind still accepts it; with the day ahead
    // the window is 25 hours.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // The issuer name must equal the authority's subject for a client to link the two; with no
    // issuer the certificate names itself.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    if (authority) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    // X509_sign returns the signature's length, hence the test for above 0.
    Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

QByteArray Pem(X509* cert)
{
    Ptr<BIO> bio(BIO_new(BIO_s_mem()));
    Check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, which is freed on return, so they are copied out here.
    return QByteArray(data, qsizetype(n));
}

QByteArray Pem(EVP_PKEY* key)
{
    Ptr<BIO> bio(BIO_new(BIO_s_mem()));
    // With no cipher given the key is written unencrypted.
    Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(n));
}

} // namespace

TestIdentity MakeTestIdentity()
{
    Ptr<EVP_PKEY> authorityKey = NewKey();
    Ptr<X509> authority = NewCertificate("Test Authority", 1, authorityKey.get(), nullptr, authorityKey.get(), true);
    Ptr<EVP_PKEY> serverKey = NewKey();
    Ptr<X509> server = NewCertificate("127.0.0.1", 2, serverKey.get(), authority.get(), authorityKey.get(), false);
    TestIdentity id;
    id.authorityPem = Pem(authority.get());
    id.certificatePem = Pem(server.get());
    id.privateKeyPem = Pem(serverKey.get());
    return id;
}

} // namespace responders
