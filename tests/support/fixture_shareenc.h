// Encrypted shares (tests/support/fixture_shareenc.cpp): the key-wrapping
// salt setting, Debian's eCryptfs wrapping tools at the appliance's paths,
// and recording stand-ins for the eCryptfs mount tool (it keeps what
// arrived on its standard input and lists its mount in the emulated mount
// table), the key-ring tool and umount.
#pragma once

#include <string>

namespace fixture
{

// The salt every share encryption test wraps under.
extern const char kShareEncSalt[];
// Where the mount stand-in keeps its standard input of the last run.
extern const char kMountEcryptfsInput[];
// The key signatures the mount stand-in's mounts carry.
extern const char kMountEcryptfsSig[];
extern const char kMountEcryptfsFnekSig[];

void LayOutShareEncryption();
// md5-crypt of the text under the salt, as crypt(3) makes it.
std::string Md5Crypt(const std::string &text, const std::string &salt = kShareEncSalt);
// Wraps the text into `path` with Debian's tool; the file's size.
long WrapKey(const std::string &path, const std::string &text, const std::string &wrapPass);
// The text the key file unwraps to ("" when the tool prints none).
std::string UnwrapKey(const std::string &path, const std::string &wrapPass);

} // namespace fixture
