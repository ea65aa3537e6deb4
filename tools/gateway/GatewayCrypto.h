#pragma once
// Keys and digests of the local gateway: its RSA key pair (the private key
// for itself, the public key in the terminal's key-file form), OAEP-SHA-1
// decryption of what a login encrypted, and the password digests. The
// encryption helper plays the terminal's side in tests.
#include <QByteArray>
#include <QString>

namespace gateway {

// An RSA key pair; the texts are hexadecimal DER.
struct KeyPair {
    QString privateKeyHex;  // PKCS#8 PrivateKeyInfo
    QString publicKeyHex;   // PKCS#1 RSAPublicKey (modulus, public exponent): the key-file form
};

// A fresh key pair from the operating system's random source.
KeyPair GenerateKeyPair(int bits = 1024);
// The public key (key-file form) of a private key; empty when the text is no key.
QString PublicKeyOf(const QString& privateKeyHex);
// Writes the private key to one file and the public key, in the key-file
// form, to another. False with the reason when a file cannot be written.
bool WriteKeyFiles(const KeyPair& keys, const QString& privatePath, const QString& publicPath, QString& error);
// Reads a private key file written by WriteKeyFiles.
bool ReadPrivateKeyFile(const QString& path, QString& privateKeyHex, QString& error);

// RSA-OAEP (SHA-1, MGF1 SHA-1) with the private key; false when the input is
// no ciphertext of this key.
bool DecryptOaep(const QString& privateKeyHex, const QByteArray& cipher, QByteArray& plain);
// The same encryption the terminal does with the key file's text.
bool EncryptOaep(const QString& publicKeyHex, const QByteArray& plain, QByteArray& cipher);

// The password digest the terminal sends (HashString).
QByteArray PasswordDigest(const QString& password);
// Upper-case hexadecimal text of bytes.
QString HexUpper(const QByteArray& bytes);
// Bytes of a hexadecimal text; empty on a bad digit or an odd length.
QByteArray FromHex(const QString& text);

} // namespace gateway
