#pragma once
// The password digest that stands for a password everywhere (login, re-login,
// password change, automation connects, the terminal lock, user
// registration): no password is ever stored or compared in clear. Also the
// plain MD5 of a text that the feedback form sends. Any thread; no state.
#include <QByteArray>
#include <QString>

// MD5 of a zero-filled 64-byte block holding the code page 1251 bytes of the
// text after its leading at-signs are removed (only the first 64 bytes of a
// longer text enter). `digest` becomes the 16 bytes. Always true.
bool HashString(const QString& text, QByteArray& digest);
// The 32-character upper-case hexadecimal form of HashString. `hex` may be
// the same object as `text`. Always true.
bool HashStringHex(const QString& text, QString& hex);
// MD5 of exactly the text's code page 1251 bytes (no block, no at-sign
// removal). Always true.
bool Md5Digest(const QString& text, QByteArray& digest);
// The 32-character upper-case hexadecimal form of Md5Digest. Always true.
bool Md5Hex(const QString& text, QString& hex);
